#pragma once

#include "applicationcontext.h"
#include "downloadmanager.h"
#include "settings.h"

#include <QDir>

#include <memory>

// The application object as folder-scan and migration tests need it: a real
// Settings whose library folder lies in the given (temporary) folder, a real
// download manager and an application-data folder beside the library. Unlike the fuller test context it makes no network
// access manager, whose network-state watcher starts a D-Bus thread that
// ThreadSanitizer cannot follow. Registers itself for its lifetime.
class ScanTestContext final : public ApplicationContext
{
public:
    explicit ScanTestContext(const QString& folder)
        : m_settings(std::make_unique<Settings>())
        , m_downloadManager(std::make_unique<DownloadManager>())
        , m_appDataFolder(folder + QStringLiteral("/AppData"))
    {
        QDir().mkpath(m_appDataFolder);
        QDir().mkpath(folder + QStringLiteral("/Library"));
        m_settings->setLibraryDirectory(folder + QStringLiteral("/Library"));
        ApplicationContext::setInstance(this);
    }
    ~ScanTestContext() override { ApplicationContext::setInstance(nullptr); }
    Q_DISABLE_COPY_MOVE(ScanTestContext)

    QNetworkAccessManager* networkAccessManager() const override { return nullptr; }
    RemoteAPI* remoteAPI() const override { return nullptr; }
    DownloadManager* downloadManager() const override { return m_downloadManager.get(); }
    OnlineLibrary* onlineLibrary() const override { return nullptr; }
    Settings* settings() const override { return m_settings.get(); }
    bool isSyncing() const override { return false; }
    QString appDataFolder() const override { return m_appDataFolder; }
    void notifyError(int, const QString&, qlonglong) override {}
    void askActionOnUpdateFile(LibraryFile*) override {}
    void askDeleteConfirmation(LibraryFile*) override {}
    void askTheViewerPreference() override {}
    void showDocumentInTheInternalViewer(const QString&) override {}

private:
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<DownloadManager> m_downloadManager;
    QString m_appDataFolder;
};
