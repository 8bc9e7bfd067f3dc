#pragma once

#include "englishtexts.h"
#include "libraryfoldercontext.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QStringList>

class LibraryFile;

// The application object as library and store tests need it: a real Settings
// whose library folder lies in the given (temporary) folder, a real download
// manager, an application-data folder beside it, and stand-ins for the error
// list and the dialog requests that record each call. Registers itself for
// its lifetime.
class TestApplicationContext final : public LibraryFolderContext
{
public:
    struct ErrorReport
    {
        int type = 0;
        QString message;
        qlonglong index = -1;
    };

    explicit TestApplicationContext(const QString& folder) : LibraryFolderContext(folder)
    {
        ApplicationContext::setInstance(this);
    }
    ~TestApplicationContext() override = default;

    void setRemoteAPI(RemoteAPI* api) { m_api = api; }
    void setOnlineLibrary(OnlineLibrary* library) { m_library = library; }
    void setSyncing(bool syncing) { m_syncing = syncing; }
    void setAppDataFolder(const QString& folder) { m_appDataFolder = folder; }
    // Without a download manager, files take the states they are asked for
    // directly (for measuring the library model on its own).
    void dropDownloadManager() { m_downloadManager.reset(); }

    QNetworkAccessManager* networkAccessManager() const override { return &m_network; }
    RemoteAPI* remoteAPI() const override { return m_api; }
    OnlineLibrary* onlineLibrary() const override { return m_library; }
    bool isSyncing() const override { return m_syncing; }

    void notifyError(int errorType, const QString& message, qlonglong index) override
    {
        errors.append({errorType, message, index});
    }
    void askActionOnUpdateFile(LibraryFile* file) override { updateQuestions.append(file); }
    void askDeleteConfirmation(LibraryFile* file) override { deleteQuestions.append(file); }
    void askTheViewerPreference() override { ++viewerQuestions; }
    void showDocumentInTheInternalViewer(const QString& path) override { internalViewerPaths.append(path); }
    // Tests that answer the application's signals give the object emitting them.
    QObject* applicationObject() override { return m_applicationObject; }
    void setApplicationObject(QObject* object) { m_applicationObject = object; }

    QList<ErrorReport> errors;
    QList<QPointer<LibraryFile>> updateQuestions;
    QList<QPointer<LibraryFile>> deleteQuestions;
    int viewerQuestions = 0;
    QStringList internalViewerPaths;

private:
    mutable QNetworkAccessManager m_network;
    RemoteAPI* m_api = nullptr;
    OnlineLibrary* m_library = nullptr;
    QObject* m_applicationObject = nullptr;
    bool m_syncing = false;
};
