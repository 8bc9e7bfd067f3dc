// Sign-in when no keyring answers: the login lasts for the run, a warning is
// logged, and nothing of it is written anywhere in clear. The test runs with
// a session bus address that leads nowhere.

#include "keychaincredentialstore.h"
#include "messagecapture.h"
#include "networkreplywrapper.h"
#include "remoteapi.h"
#include "storesimulator.h"
#include "storetestcontext.h"

#include <QDirIterator>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Signs in with a KeychainCredentialStore that reaches no keyring and checks what follows. The
// client stays logged in for the run and logs exactly three storage warnings, and its tokens held
// in memory serve a request to the new API. Once that client is gone, every readable file under
// the settings folder, and under a test root taken from the environment when one is set, is
// searched for the key and tokens, and so is the captured log. A client started afterwards must be
// signed out.
class tst_KeychainUnavailable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void signInLastsForTheRunOnly();

private:
    QTemporaryDir m_settingsDir;
    StoreSimulator m_store;
    std::unique_ptr<StoreTestContext> m_context;
};

void tst_KeychainUnavailable::initTestCase()
{
    QVERIFY(m_settingsDir.isValid());
    StoreTestContext::useOwnSettings(m_settingsDir.path());
    QVERIFY(m_store.start());
    StoreTestContext::useStoreAt(m_store.baseUrl());
    m_context = std::make_unique<StoreTestContext>();
}

void tst_KeychainUnavailable::cleanupTestCase()
{
    m_context.reset();
    m_store.stop();
}

void tst_KeychainUnavailable::signInLastsForTheRunOnly()
{
    const StoreAccount account = m_store.demoAccount();
    // Captures messages for the rest of the test, so warnings can be counted and the log searched.
    MessageCapture log;
    // Every value that must appear neither on disk nor in the log; the header values are added as
    // the client produces them.
    QStringList secrets{account.applicationKey};
    {
        auto credentials = std::make_unique<KeychainCredentialStore>();
        KeychainCredentialStore* store = credentials.get();
        RemoteAPI api(m_context->networkAccessManager(), std::move(credentials));
        m_context->setRemoteAPI(&api);
        QVERIFY(!api.loggedIn());

        QSignalSpy succeeded(&api, &RemoteAPI::loginSucceeded);
        api.doLogin(account.applicationKey);
        QTRY_COMPARE(succeeded.count(), 1);
        store->waitForPendingJobs();
        QVERIFY(api.loggedIn());
        // Checked only after the pending jobs have ended, so every failed write has had its
        // warning logged.
        QCOMPARE(log.count(QStringLiteral("WARNING: Credential storage: cannot store")), 3);

        // The tokens in memory serve the run.
        QNetworkRequest request = RemoteAPI::createRequest(
            NewApi, QStringLiteral("-"), QStringLiteral("product_lists?page=1&pageSize=65536"), RemoteAPI::Json);
        QVERIFY(api.setAuthorizationHeader(NewApi, request));
        // The new API's whole Authorization header counts as a secret.
        secrets << QString::fromLatin1(request.rawHeader("Authorization"));
        QNetworkRequest older;
        QVERIFY(api.setAuthorizationHeader(OldApi, older));
        // mid(7) drops the header's first seven characters, so the search looks for the token on
        // its own wherever it could be written.
        secrets << QString::fromLatin1(older.rawHeader("Authorization")).mid(7);
        auto* wrapper = new NetworkReplyWrapper(NewApi, request, HTTP::GET, QString(), true, false);
        QSignalSpy finished(wrapper, &NetworkReplyWrapper::replyFinished);
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(finished.at(0).at(0).toBool());
        // Exactly one request reached the product lists endpoint, answered with the tokens held in
        // memory.
        QCOMPARE(m_store.requests(QStringLiteral("/api/vBeta/product_lists")).size(), 1);
        m_context->setRemoteAPI(nullptr);
    }

    // Nothing of key or tokens in any file of this test: settings, home,
    // data, cache, temporary folders.
    QSettings().sync();
    // sync first writes pending settings to disk, so the search sees them.
    QStringList roots{m_settingsDir.path()};
    const QString testRoot = qEnvironmentVariable("TAMARINDHALL_TEST_ROOT");
    if (!testRoot.isEmpty())
        roots << testRoot;
    int filesRead = 0;
    for (const QString& root : qAsConst(roots)) {
        // Hidden and system files are included and subfolders searched; files that cannot be
        // opened are passed over.
        QDirIterator files(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            ++filesRead;
            const QByteArray content = file.readAll();
            for (const QString& secret : qAsConst(secrets))
                QVERIFY2(!content.contains(secret.toUtf8()), qPrintable(file.fileName()));
        }
    }
    // Makes sure the search did not pass merely because it read nothing.
    QVERIFY(filesRead > 0); // the settings file at least
    for (const QString& secret : qAsConst(secrets))
        QVERIFY(!log.contains(secret));

    // The next start is signed out.
    RemoteAPI restarted(m_context->networkAccessManager(), std::make_unique<KeychainCredentialStore>());
    // Nothing was stored, so a fresh client has no login to restore.
    QVERIFY(!restarted.loggedIn());
}

QTEST_GUILESS_MAIN(tst_KeychainUnavailable)
#include "tst_keychainunavailable.moc"
