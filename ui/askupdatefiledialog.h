#pragma once

#include "libraryfile.h"
#include "settings.h"

#include <QList>
#include <QObject>
#include <QPointer>

// Drives the root scene's "askUpdateFileDialog": asks what becomes of the old
// copy of a file whose update is about to be downloaded, one file at a time;
// files that ask meanwhile wait, oldest first.
class AskUpdateFileDialog final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AskUpdateFileDialog)

public:
    explicit AskUpdateFileDialog(QObject* dialog, QObject* parent = nullptr);
    ~AskUpdateFileDialog() override;

    // Asks about the file, or queues it while another file is shown.
    void ask(LibraryFile* file);
    // Writes the question for the current file into the dialog.
    void askCurrentFile();
    // Moves on to the next waiting file, or closes the dialog.
    void takeNextFile();
    // Stores the answer as the update policy and applies it to every waiting file.
    void rememberChoice(Settings::UpdateBookPolicy policy);

    LibraryFile* currentFile() const { return m_currentFile; }
    int waitingCount() const { return m_waitingFiles.size(); }

public slots:
    void onClickReplace();
    void onClickRename();
    void onClickCancel();
    void onClosed();

private:
    void answer(void (LibraryFile::*update)(), Settings::UpdateBookPolicy policy);
    void callDialog(const char* function);

    QPointer<QObject> m_dialog;
    QPointer<LibraryFile> m_currentFile;
    QList<QPointer<LibraryFile>> m_waitingFiles;
};
