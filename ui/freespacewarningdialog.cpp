/*
 * Wraps the free-space warning dialog, a QML item: the required and available byte counts become
 * its rounded text properties, open() shows it, and its cancel and tryAgain signals come back as
 * this object's signals of the same names, the dialog being closed on either. With no dialog
 * given, every call does nothing.
 */
#include "freespacewarningdialog.h"

#include <QMetaObject>
#include <QVariant>

FreeSpaceWarningDialog::FreeSpaceWarningDialog(QObject* dialog, QObject* parent)
    : QObject(parent)
    , m_dialog(dialog)
{
    if (!dialog)
        return;
    // The dialog is a QML item: its signals are reached by signature.
    connect(dialog, SIGNAL(cancel()), this, SLOT(onCancel()));
    connect(dialog, SIGNAL(tryAgain()), this, SLOT(onTryAgain()));
}

FreeSpaceWarningDialog::~FreeSpaceWarningDialog() = default;

QString FreeSpaceWarningDialog::sizeText(qint64 bytes)
{
    // A negative count is no size: nothing.
    const quint64 count = bytes < 0 ? 0 : static_cast<quint64>(bytes);
    constexpr quint64 kilo = 1024;
    constexpr quint64 mega = kilo * 1024;
    constexpr quint64 giga = mega * 1024;
    // Half away from zero; the count is at most 2^63 - 1, so the sum cannot overflow.
    const auto rounded = [count](quint64 unit) { return (count + unit / 2) / unit; };
    // Each unit rounds to the nearest whole; for example, 1536 bytes gives (1536 + 512) / 1024 =
    // 2, so "2 kB".
    if (count < kilo)
        return QStringLiteral("%1 B").arg(count);
    if (count < mega)
        return QStringLiteral("%1 kB").arg(rounded(kilo));
    if (count < giga)
        return QStringLiteral("%1 MB").arg(rounded(mega));
    return QStringLiteral("%1 GB").arg(rounded(giga));
}

void FreeSpaceWarningDialog::setSpaceRequired(qint64 bytes)
{
    if (m_dialog)
        m_dialog->setProperty("requiredSpace", sizeText(bytes));
}

void FreeSpaceWarningDialog::setSpaceAvailable(qint64 bytes)
{
    if (m_dialog)
        m_dialog->setProperty("availableSpace", sizeText(bytes));
}

void FreeSpaceWarningDialog::open()
{
    if (m_dialog)
        QMetaObject::invokeMethod(m_dialog, "open");
}

void FreeSpaceWarningDialog::onCancel()
{
    emit cancel();
    closeDialog();
}

void FreeSpaceWarningDialog::onTryAgain()
{
    // Closed before tryAgain is emitted, so a handler that calls open() again finds the dialog
    // closed and shows it anew.
    closeDialog();
    emit tryAgain();
}

void FreeSpaceWarningDialog::closeDialog()
{
    if (m_dialog)
        QMetaObject::invokeMethod(m_dialog, "close");
}
