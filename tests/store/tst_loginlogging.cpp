// A sign-in, a few requests, a token renewal and a sign-out with logging on,
// through the program's own message handler: no e-mail address, key, token,
// password or Authorization header reaches the log file, standard output or
// the settings.

#include "logger.h"
#include "memorycredentialstore.h"
#include "networkreplywrapper.h"
#include "remoteapi.h"
#include "storesimulator.h"
#include "storetestcontext.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

class tst_LoginLogging : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void noSecretIsLogged();

private:
    void run(RemoteAPI* api, MemoryCredentialStore* credentials, QStringList* secrets);
    // Builds a request for path, adds the client's authorization header and sends it through a new
    // wrapper; logHeaders is passed on so that some requests also log their headers.
    NetworkReplyWrapper* send(RemoteAPI* api, RemoteAPIType type, const QString& path,
                              RemoteAPI::ContentTypeHeader contentType, HTTP::RequestMethod method,
                              const QByteArray& body, bool logHeaders);

    QTemporaryDir m_dir;
    StoreSimulator m_store;
};

void tst_LoginLogging::initTestCase()
{
    QVERIFY(m_dir.isValid());
    StoreTestContext::useOwnSettings(m_dir.filePath(QStringLiteral("settings")));
    QVERIFY(installEnglishTexts());
    // The day log goes into the application-data folder of this test.
    qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toLocal8Bit());
    Logger::setLoggingEnabled(true);
    // The gate lets the logger write only while logging is enabled.
    Logger::instance().setGate([]() { return Logger::loggingEnabled(); });
    // The application object makes the folder at start.
    QVERIFY(QDir().mkpath(QFileInfo(Logger::instance().logFilePath()).path()));
    QVERIFY(m_store.start());
    StoreTestContext::useStoreAt(m_store.baseUrl());
}

void tst_LoginLogging::cleanupTestCase()
{
    m_store.stop();
}

NetworkReplyWrapper* tst_LoginLogging::send(RemoteAPI* api, RemoteAPIType type, const QString& path,
                                            RemoteAPI::ContentTypeHeader contentType, HTTP::RequestMethod method,
                                            const QByteArray& body, bool logHeaders)
{
    QNetworkRequest request = RemoteAPI::createRequest(type, QStringLiteral("-"), path, contentType);
    api->setAuthorizationHeader(type, request);
    return new NetworkReplyWrapper(type, request, method, body, QStringLiteral("Logged"), true, logHeaders);
}

void tst_LoginLogging::run(RemoteAPI* api, MemoryCredentialStore* credentials, QStringList* secrets)
{
    const StoreAccount account = m_store.demoAccount();
    *secrets << account.email << account.password << account.applicationKey;

    // A refused key first.
    const QString wrongKey = QStringLiteral("f00dfeedf00dfeedf00dfeedf00dfeed");
    *secrets << wrongKey;
    // The refused key emits loginFailed and leaves the "Login failed" line checked at the end.
    QSignalSpy failed(api, &RemoteAPI::loginFailed);
    api->doLogin(wrongKey);
    QTRY_COMPARE(failed.count(), 1);

    // Then the road of the sign-in scene with e-mail and password.
    QSignalSpy succeeded(api, &RemoteAPI::loginSucceeded);
    // Chains the steps: a validated login asks for the key with e-mail and password, and the key
    // received is passed to doLogin, which emits loginSucceeded.
    connect(api, &RemoteAPI::validationLoginSucceeded, api, [api, &account]() {
        api->doGetKey(account.email, account.password);
    });
    connect(api, &RemoteAPI::getKeySucceeded, api, &RemoteAPI::doLogin);
    api->validateLogin(account.email, account.password);
    QTRY_COMPARE(succeeded.count(), 1);
    // The store's entries now hold the first generation of tokens.
    for (const QString& value : credentials->entries())
        *secrets << value;

    const SampleProduct product = m_store.products().first();
    int round = 0;
    const auto sendAll = [&]() {
        // Each round posts a list under a new name, "Logged 1" and then "Logged 2".
        const QByteArray name = R"({"name":"Logged )" + QByteArray::number(++round) + R"("})";
        const QByteArray body = "products_id=" + product.productId.toLatin1()
                                + "&bundle_id=" + QByteArray::number(product.files.first().bundleId);
        // All four requests are in flight before any is awaited; the spies sit behind shared
        // pointers because a QSignalSpy cannot be copied into the list.
        QList<QSharedPointer<QSignalSpy>> spies;
        for (NetworkReplyWrapper* wrapper :
             {send(api, OldApi, QStringLiteral("/products/") + product.productId, RemoteAPI::Json, HTTP::GET, {}, false),
              send(api, OldApi, QStringLiteral("/file_tasks?fields=last_modified,download_url,file_tasks_id,progress,checksums"),
                   RemoteAPI::FormUrlEncoded, HTTP::POST, body, true),
              send(api, NewApi, QStringLiteral("product_lists?page=1&pageSize=65536"), RemoteAPI::Json, HTTP::GET, {},
                   true),
              send(api, NewApi, QStringLiteral("product_lists"), RemoteAPI::Json, HTTP::POST,
                   name, true)}) {
            spies << QSharedPointer<QSignalSpy>::create(wrapper, &NetworkReplyWrapper::replyFinished);
        }
        for (const auto& spy : spies)
            QTRY_COMPARE(spy->count(), 1);
        for (const auto& spy : spies)
            QVERIFY(spy->at(0).at(0).toBool());
    };
    sendAll();

    // Expired tokens: the same requests renew them once.
    m_store.expireAccessTokens();
    m_store.expireJwts();
    m_store.clearRequestLog();
    sendAll();
    QCOMPARE(succeeded.count(), 2);
    QCOMPARE(m_store.requests(QStringLiteral("/api/v1/token")).size(), 1);
    // Adds the renewed tokens, the second generation.
    for (const QString& value : credentials->entries())
        *secrets << value;

    api->doLogout();
}

void tst_LoginLogging::noSecretIsLogged()
{
    const QString stdoutPath = m_dir.filePath(QStringLiteral("stdout.txt"));
    QStringList secrets;
    {
        StoreTestContext context;
        auto credentials = std::make_unique<MemoryCredentialStore>();
        MemoryCredentialStore* store = credentials.get();
        RemoteAPI api(context.networkAccessManager(), std::move(credentials));
        context.setRemoteAPI(&api);

        // Standard output into a file while the program's handler prints.
        fflush(stdout);
        // saved keeps the original standard output for restoring; the file is truncated and
        // readable by its owner only.
        const int saved = dup(STDOUT_FILENO);
        const int captured = open(QFile::encodeName(stdoutPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QVERIFY(saved >= 0 && captured >= 0);
        dup2(captured, STDOUT_FILENO);
        close(captured);
        // The previous handler is reinstalled before standard output is restored.
        const QtMessageHandler previous = qInstallMessageHandler(qtLogMessageHandler);

        run(&api, store, &secrets);

        qInstallMessageHandler(previous);
        fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
        // A failed check in run wrote its message into the captured file, so the file is copied to
        // standard error and the search is skipped.
        if (QTest::currentTestFailed()) {
            // The failure was reported into the captured output.
            QFile output(stdoutPath);
            if (output.open(QIODevice::ReadOnly))
                fputs(output.readAll().constData(), stderr);
            return;
        }
    }
    secrets.removeDuplicates();
    // An empty entry would match any content, so it is dropped along with duplicates.
    secrets.removeAll(QString());
    // At least seven distinct values: password, two keys and two generations of two tokens.
    QVERIFY(secrets.size() >= 7); // password, two keys, two generations of two tokens

    QSettings().sync();
    // Both are flushed so that the files on disk are complete before they are read.
    Logger::instance().flush();
    const QStringList paths{Logger::instance().logFilePath(), stdoutPath, QSettings().fileName()};
    for (const QString& path : paths) {
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QByteArray content = file.readAll();
        for (const QString& secret : qAsConst(secrets))
            QVERIFY2(!content.contains(secret.toUtf8()), qPrintable(path));
        QVERIFY2(!content.contains("Authorization"), qPrintable(path));
        QVERIFY2(!content.contains("Bearer"), qPrintable(path));
    }
    // The log did record the traffic.
    QFile log(Logger::instance().logFilePath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray content = log.readAll();
    // Counter-checks that the log holds the login request, the renewal warning, a raw header line
    // and the failed login.
    QVERIFY(content.contains("INFO: WebAPI: Login request: "));
    QVERIFY(content.contains("WARNING: Network: Unauthorized request! Renovate token"));
    QVERIFY(content.contains("INFO: RawHeader \"Content-Type\""));
    QVERIFY(content.contains("ERROR: WebAPI: Login failed! Message: "));
}

QTEST_GUILESS_MAIN(tst_LoginLogging)
#include "tst_loginlogging.moc"
