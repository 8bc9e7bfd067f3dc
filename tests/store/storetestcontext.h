#pragma once

#include "englishtexts.h"
#include "stubapplicationcontext.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QUrl>

class RemoteAPI;

// The application object as the store client's tests need it: a network
// access manager and the store client under test. Registers itself for its
// lifetime.
class StoreTestContext final : public StubApplicationContext
{
public:
    StoreTestContext() { ApplicationContext::setInstance(this); }
    ~StoreTestContext() override = default;

    void setRemoteAPI(RemoteAPI* api) { m_api = api; }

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

private:
    mutable QNetworkAccessManager m_manager;
    RemoteAPI* m_api = nullptr;
};
