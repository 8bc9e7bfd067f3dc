// The login kept in the system's keyring (Secret Service). Runs inside the
// private D-Bus session with an unlocked keyring that the test command
// provides; skips elsewhere, so it never touches a developer's own keyring.

#include "keychaincredentialstore.h"
#include "networkreplywrapper.h"
#include "remoteapi.h"
#include "storesimulator.h"
#include "storetestcontext.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

// Checks that a login is kept in the Secret Service keyring under a service name of this run only,
// and that a fresh client reads it back. initTestCase points the settings and the simulated store
// at private places, then looks for a keyring on the session bus. The tests build clients through
// startClient, which hands a KeychainCredentialStore to a RemoteAPI and registers that client with
// the shared context. Keyring writes finish asynchronously, so every step that relies on them
// waits for the pending jobs before a new store object or client reads. cleanupTestCase removes
// the three login entries, whatever a test left.
class tst_KeychainLogin : public QObject
{
    Q_OBJECT

private slots:
    // A QSKIP here skips every test of the class.
    void initTestCase();
    void entriesSurviveTheStoreObject_data();
    void entriesSurviveTheStoreObject();
    void loginIsRestoredAfterARestart();
    void signOutLeavesNoEntry();
    void cleanupTestCase();

private:
    // A client as the program makes it at start, on this run's keyring entries.
    std::unique_ptr<RemoteAPI> startClient(KeychainCredentialStore** credentials = nullptr);
    void signIn(RemoteAPI* api);

    // Stays false when initTestCase skips, so cleanupTestCase then leaves the keyring alone.
    bool m_keyring = false;
    QTemporaryDir m_settingsDir;
    StoreSimulator m_store;
    std::unique_ptr<StoreTestContext> m_context;
    // A service name of this run only: nothing of a real login is read,
    // overwritten or removed.
    const QString m_service = QStringLiteral("Tamarindhall-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
};

void tst_KeychainLogin::initTestCase()
{
    QVERIFY(m_settingsDir.isValid());
    StoreTestContext::useOwnSettings(m_settingsDir.path());
    QVERIFY(m_store.start());
    StoreTestContext::useStoreAt(m_store.baseUrl());
    m_context = std::make_unique<StoreTestContext>();

    QDBusConnection bus = QDBusConnection::sessionBus();
    // A keyring counts as present only if the session bus is connected and the secrets service
    // name is registered on it; isConnected is tested first, so interface() is never asked of a
    // dead connection.
    m_keyring = bus.isConnected() && bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"));
    if (!m_keyring)
        QSKIP("No Secret Service answers on the session bus; scripts/run-tests.sh runs this test inside a "
              "D-Bus session with an unlocked gnome-keyring");
}

void tst_KeychainLogin::entriesSurviveTheStoreObject_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("ascii") << QStringLiteral("k3y-0123456789abcdef");
    QTest::newRow("non-latin") << QStringLiteral("ключ-鍵-ø");
}

// Each block's store object is destroyed before the next is made, so the value read back must come
// from the keyring and not from the object that wrote it; waitForPendingJobs makes sure the write
// or the removal has ended before the block closes.
void tst_KeychainLogin::entriesSurviveTheStoreObject()
{
    QFETCH(QString, value);
    const QString name = QStringLiteral("login/appKey");
    {
        KeychainCredentialStore store(m_service);
        store.write(name, value);
        store.waitForPendingJobs();
    }
    {
        KeychainCredentialStore store(m_service);
        QCOMPARE(store.read(name), value);
        store.remove(name);
        store.waitForPendingJobs();
    }
    KeychainCredentialStore store(m_service);
    // After the removal, a new store reads an empty string for the entry.
    QCOMPARE(store.read(name), QString());
}

void tst_KeychainLogin::cleanupTestCase()
{
    m_context.reset();
    m_store.stop();
    if (!m_keyring)
        return;
    // Whatever a failed check left behind goes.
    KeychainCredentialStore store(m_service);
    // Removes each entry a RemoteAPI keeps, in case a failed check returned before signing out.
    for (const QString& name : {RemoteAPI::appKeyEntry, RemoteAPI::accessTokenEntry, RemoteAPI::jwtEntry})
        store.remove(name);
    store.waitForPendingJobs();
}

std::unique_ptr<RemoteAPI> tst_KeychainLogin::startClient(KeychainCredentialStore** credentials)
{
    // The store moves into the RemoteAPI; the raw pointer handed back through credentials stays
    // usable only while the returned client lives.
    auto store = std::make_unique<KeychainCredentialStore>(m_service);
    if (credentials)
        *credentials = store.get();
    auto api = std::make_unique<RemoteAPI>(m_context->networkAccessManager(), std::move(store));
    m_context->setRemoteAPI(api.get());
    return api;
}

void tst_KeychainLogin::signIn(RemoteAPI* api)
{
    // The spy exists before doLogin, so a signal emitted during the call is counted; QTRY_COMPARE
    // runs the event loop until one arrives or the test times out.
    QSignalSpy succeeded(api, &RemoteAPI::loginSucceeded);
    api->doLogin(m_store.demoAccount().applicationKey);
    QTRY_COMPARE(succeeded.count(), 1);
}

void tst_KeychainLogin::loginIsRestoredAfterARestart()
{
    const StoreAccount account = m_store.demoAccount();
    QByteArray authorization;
    {
        KeychainCredentialStore* credentials = nullptr;
        std::unique_ptr<RemoteAPI> api = startClient(&credentials);
        QVERIFY(!api->loggedIn());
        signIn(api.get());
        QNetworkRequest request;
        // Keeps the old API's header, to show later that the restarted client sends the very same
        // one.
        QVERIFY(api->setAuthorizationHeader(OldApi, request));
        authorization = request.rawHeader("Authorization");
        credentials->waitForPendingJobs();
        // Unregisters the client before it is destroyed at the end of the block.
        m_context->setRemoteAPI(nullptr);
    }
    // From here, the token request count covers only the restarted client.
    m_store.clearRequestLog();

    // This client is built with nothing but the keyring entries, yet it is logged in at once with
    // the account's key, customer id and full name.
    std::unique_ptr<RemoteAPI> api = startClient();
    QVERIFY(api->loggedIn());
    QCOMPARE(api->appKey(), account.applicationKey);
    QCOMPARE(api->customerId(), account.customerId);
    QCOMPARE(api->nameSurname(), account.firstName + QLatin1Char(' ') + account.lastName);

    // The stored tokens serve at once: no new sign-in.
    QNetworkRequest request = RemoteAPI::createRequest(OldApi, QStringLiteral("-"),
                                                       QStringLiteral("/products/") + m_store.products().first().productId,
                                                       RemoteAPI::Json);
    QVERIFY(api->setAuthorizationHeader(OldApi, request));
    QCOMPARE(request.rawHeader("Authorization"), authorization);
    auto* wrapper = new NetworkReplyWrapper(OldApi, request, HTTP::GET, QString(), true, false);
    QSignalSpy finished(wrapper, &NetworkReplyWrapper::replyFinished);
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(finished.at(0).at(0).toBool());
    // No request to the token endpoint: the stored token was accepted as it was.
    QCOMPARE(m_store.requests(QStringLiteral("/api/v1/token")).size(), 0);
    m_context->setRemoteAPI(nullptr);
}

void tst_KeychainLogin::signOutLeavesNoEntry()
{
    {
        KeychainCredentialStore* credentials = nullptr;
        std::unique_ptr<RemoteAPI> api = startClient(&credentials);
        // Signs in only when no earlier test left a login in the keyring; the pending writes end
        // before doLogout, so its removals come after them.
        if (!api->loggedIn())
            signIn(api.get());
        credentials->waitForPendingJobs();
        api->doLogout();
        credentials->waitForPendingJobs();
        m_context->setRemoteAPI(nullptr);
    }

    KeychainCredentialStore store(m_service);
    // Every entry reads back empty, the login group and customer id are gone from the settings,
    // and a new client starts signed out.
    for (const QString& name : {RemoteAPI::appKeyEntry, RemoteAPI::accessTokenEntry, RemoteAPI::jwtEntry})
        QVERIFY2(store.read(name).isEmpty(), qPrintable(name));
    QSettings settings;
    QVERIFY(!settings.childGroups().contains(RemoteAPI::loginGroup));
    QVERIFY(settings.value(RemoteAPI::customerIdSetting).isNull());

    std::unique_ptr<RemoteAPI> api = startClient();
    QVERIFY(!api->loggedIn());
    m_context->setRemoteAPI(nullptr);
}

QTEST_GUILESS_MAIN(tst_KeychainLogin)
#include "tst_keychainlogin.moc"
