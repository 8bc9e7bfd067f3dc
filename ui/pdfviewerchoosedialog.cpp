#include "pdfviewerchoosedialog.h"

#include "applicationcontext.h"

#include <QMetaObject>

PdfViewerChooseDialog::PdfViewerChooseDialog(QObject* dialog, QObject* parent)
    : QObject(parent)
    , m_dialog(dialog)
{
    if (!dialog)
        return;
    QMetaObject::invokeMethod(dialog, "open");
    // The dialog is a QML item: its signals are reached by signature.
    connect(dialog, SIGNAL(yes()), this, SLOT(onYesClicked()));
    connect(dialog, SIGNAL(no()), this, SLOT(onNoClicked()));
    connect(dialog, SIGNAL(reject()), this, SLOT(rejected()));
}

PdfViewerChooseDialog::~PdfViewerChooseDialog() = default;

void PdfViewerChooseDialog::onYesClicked()
{
    saveAnswer(Settings::BuiltInViewer);
}

void PdfViewerChooseDialog::onNoClicked()
{
    saveAnswer(Settings::SystemViewer);
}

void PdfViewerChooseDialog::rejected()
{
    saveAnswer(Settings::Dismissed);
}

void PdfViewerChooseDialog::saveAnswer(Settings::PdfViewerOptions option)
{
    if (m_dialog) {
        // One answer per question, even when the dialog is answered again
        // before this object is gone.
        m_dialog->disconnect(this);
        QMetaObject::invokeMethod(m_dialog, "close");
    }
    deleteLater();
    if (option == Settings::Dismissed)
        return;
    ApplicationContext* context = ApplicationContext::instance();
    if (Settings* settings = context ? context->settings() : nullptr) {
        settings->setUseInternalViewer(option == Settings::BuiltInViewer);
        settings->saveUseInternalViewer();
    }
    emit completed();
}
