#pragma once

#include "downloadmanager.h"
#include "settings.h"
#include "stubapplicationcontext.h"

#include <QDir>

#include <memory>

// The part of a test context that library and store code works on: a real
// Settings whose library folder is folder/Library, a real download manager
// and the application-data folder folder/AppData (both folders made here).
// The subclass registers the context once it is complete.
class LibraryFolderContext : public StubApplicationContext
{
public:
    explicit LibraryFolderContext(const QString& folder)
        : m_settings(std::make_unique<Settings>())
        , m_downloadManager(std::make_unique<DownloadManager>())
        , m_appDataFolder(folder + QStringLiteral("/AppData"))
    {
        QDir().mkpath(m_appDataFolder);
        QDir().mkpath(folder + QStringLiteral("/Library"));
        m_settings->setLibraryDirectory(folder + QStringLiteral("/Library"));
    }
    Q_DISABLE_COPY_MOVE(LibraryFolderContext)

    DownloadManager* downloadManager() const override { return m_downloadManager.get(); }
    Settings* settings() const override { return m_settings.get(); }
    QString appDataFolder() const override { return m_appDataFolder; }

protected:
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<DownloadManager> m_downloadManager;
    QString m_appDataFolder;
};
