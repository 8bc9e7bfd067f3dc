#pragma once

#include "applicationcontext.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTranslator>
#include <QUrl>

class RemoteAPI;

// The application object as the store client's tests need it: a network
// access manager and the store client under test. Registers itself for its
// lifetime.
class StoreTestContext final : public ApplicationContext
{
public:
    StoreTestContext() { ApplicationContext::setInstance(this); }
    ~StoreTestContext() override = default;

    void setRemoteAPI(RemoteAPI* api) { m_api = api; }

    // The English texts, so that L10n gives them instead of their ids.
    static bool installEnglishTexts()
    {
        static QTranslator translator;
        return translator.load(QStringLiteral(":/localizations/en_US.qm"))
               && QCoreApplication::installTranslator(&translator);
    }

    // The application's names, and a settings store in the folder for this
    // test alone.
    static void useOwnSettings(const QString& folder)
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Veltranor"));
        QCoreApplication::setApplicationName(QStringLiteral("Tamarindhall"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    }

    // Sends the client's store requests to the simulator at the address.
    static void useStoreAt(const QUrl& baseUrl)
    {
        qputenv("TAMARINDHALL_SITE_URL", baseUrl.toEncoded());
        qputenv("TAMARINDHALL_API_URL", baseUrl.toEncoded());
    }

    QNetworkAccessManager* networkAccessManager() const override { return &m_manager; }
    RemoteAPI* remoteAPI() const override { return m_api; }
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

private:
    mutable QNetworkAccessManager m_manager;
    RemoteAPI* m_api = nullptr;
};
