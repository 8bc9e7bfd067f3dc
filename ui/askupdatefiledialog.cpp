#include "askupdatefiledialog.h"

#include "applicationcontext.h"
#include "l10n.h"
#include "libraryfile.h"

#include <QDebug>
#include <QMetaObject>
#include <QVariant>

AskUpdateFileDialog::AskUpdateFileDialog(QObject* dialog, QObject* parent)
    : QObject(parent)
    , m_dialog(dialog)
{
    if (!dialog)
        return;
    // The dialog is a QML item: its signals are reached by signature.
    connect(dialog, SIGNAL(cancel()), this, SLOT(onClickCancel()));
    connect(dialog, SIGNAL(rename()), this, SLOT(onClickRename()));
    connect(dialog, SIGNAL(replace()), this, SLOT(onClickReplace()));
    connect(dialog, SIGNAL(closed()), this, SLOT(onClosed()));
}

AskUpdateFileDialog::~AskUpdateFileDialog() = default;

void AskUpdateFileDialog::ask(LibraryFile* file)
{
    if (!file)
        return;
    qDebug().nospace() << "INFO: " << "AskUpdateFileDialog: Ask for update of file: " << file->serverFileName();
    if (m_currentFile) {
        // A file asks once however often it does while it waits.
        if (m_currentFile != file && !m_waitingFiles.contains(file))
            m_waitingFiles.append(file);
        return;
    }
    m_waitingFiles.removeAll(file);
    m_currentFile = file;
    callDialog("open");
    askCurrentFile();
}

void AskUpdateFileDialog::askCurrentFile()
{
    if (m_dialog && m_currentFile)
        m_dialog->setProperty("text", L10n().updateFileMessage().arg(m_currentFile->serverFileName()));
}

void AskUpdateFileDialog::takeNextFile()
{
    m_currentFile = nullptr;
    // A waiting file that no longer has an update to ask about does not come
    // back: the next one is asked then.
    while (!m_currentFile && !m_waitingFiles.isEmpty()) {
        const QPointer<LibraryFile> next = m_waitingFiles.takeFirst();
        if (next)
            next->updateDownload();
    }
    if (!m_currentFile)
        callDialog("close");
}

void AskUpdateFileDialog::rememberChoice(Settings::UpdateBookPolicy policy)
{
    ApplicationContext* context = ApplicationContext::instance();
    if (Settings* settings = context ? context->settings() : nullptr) {
        settings->setUpdateBookPolicy(policy);
        settings->save();
    }
    const QList<QPointer<LibraryFile>> waiting = std::exchange(m_waitingFiles, {});
    for (const QPointer<LibraryFile>& file : waiting) {
        if (file)
            file->updateDownload();
    }
    callDialog("close");
}

void AskUpdateFileDialog::answer(void (LibraryFile::*update)(), Settings::UpdateBookPolicy policy)
{
    const QPointer<LibraryFile> file = m_currentFile;
    if (file)
        (file.data()->*update)();
    m_currentFile = nullptr;
    const bool remember = m_dialog && m_dialog->property("remember").toBool();
    if (remember)
        rememberChoice(policy);
    else
        takeNextFile();
}

void AskUpdateFileDialog::onClickReplace()
{
    answer(&LibraryFile::updateReplaceDownload, Settings::ReplaceOldFiles);
}

void AskUpdateFileDialog::onClickRename()
{
    answer(&LibraryFile::updateRenameDownload, Settings::RenameOldFiles);
}

void AskUpdateFileDialog::onClickCancel()
{
    // The file keeps its update; a file that waits must not be left waiting
    // with nothing on screen, so it is asked now.
    takeNextFile();
}

void AskUpdateFileDialog::onClosed()
{
    // Closed by Escape or the close icon while a file was shown: that file is
    // declined as with the button. The next one is asked once the dialog has
    // finished closing.
    if (!m_currentFile)
        return;
    m_currentFile = nullptr;
    if (m_waitingFiles.isEmpty())
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_currentFile)
                takeNextFile();
        },
        Qt::QueuedConnection);
}

void AskUpdateFileDialog::callDialog(const char* function)
{
    if (m_dialog)
        QMetaObject::invokeMethod(m_dialog, function);
}
