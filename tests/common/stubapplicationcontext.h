#pragma once

#include "applicationcontext.h"

#include <QString>

// An application context that has none of the application's objects and
// ignores every request; test contexts override what their tests use.
class StubApplicationContext : public ApplicationContext
{
public:
    QNetworkAccessManager* networkAccessManager() const override { return nullptr; }
    RemoteAPI* remoteAPI() const override { return nullptr; }
    DownloadManager* downloadManager() const override { return nullptr; }
    OnlineLibrary* onlineLibrary() const override { return nullptr; }
    Settings* settings() const override { return nullptr; }
    bool isSyncing() const override { return false; }
    QString appDataFolder() const override { return QString(); }
    void notifyError(int, const QString&, qlonglong) override {}
    void askActionOnUpdateFile(LibraryFile*) override {}
    void askDeleteConfirmation(LibraryFile*) override {}
    void askTheViewerPreference() override {}
    void showDocumentInTheInternalViewer(const QString&) override {}
};
