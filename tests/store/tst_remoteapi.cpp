// The store client's sign-in, sign-out, stored login and token renewal,
// against the store simulator on the loopback address.

#include "memorycredentialstore.h"
#include "messagecapture.h"
#include "networkreplywrapper.h"
#include "remoteapi.h"
#include "storesimulator.h"
#include "storetestcontext.h"

#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Replies pass through the store simulator and, under the sanitizers on a
// busy machine, take seconds; a wait fails only when the reply is really lost.
constexpr int WaitMs = 30000;

// The multipart boundary the tests expect in the client's form posts. Bodies and the Content-Type
// header are compared against it byte for byte, so it has to equal the boundary the client writes.
const QByteArray boundary = "TAMARINDHALL1Q2W8E3R4T5Y";

// Builds the exact multipart body the client should send: the email_address part, then the
// password part, each opened by "--" plus the boundary, with CRLF line ends and a blank line
// before the value, and closed by the boundary followed by "--". The caller picks the encoding by
// passing Latin-1 or UTF-8 bytes, so one helper serves both the validation page and the key page.
QByteArray expectedForm(const QByteArray& email, const QByteArray& password)
{
    return "--" + boundary + "\r\n"
           + "Content-Disposition: form-data; name=\"email_address\"\r\n\r\n" + email + "\r\n"
           + "--" + boundary + "\r\n"
           + "Content-Disposition: form-data; name=\"password\"\r\n\r\n" + password + "\r\n"
           + "--" + boundary + "--\r\n";
}

// The error object a request reports when a 401 ends it without a resend. The tests compare whole
// objects, so an extra or missing key in the client's error object fails them.
QJsonObject unauthorizedError()
{
    return QJsonObject{{QStringLiteral("error"), QJsonObject{{QStringLiteral("status"), 401},
                                                             {QStringLiteral("message"), QStringLiteral("Unauthorized request")},
                                                             {QStringLiteral("code"), 0},
                                                             {QStringLiteral("id"), 0}}}};
}

// The order in which the client's signals arrive.
class SignalRecorder : public QObject
{
public:
    // Every connection uses the recorder as its context, so it ends when the recorder is
    // destroyed. Only signals emitted after construction are recorded, which is why several tests
    // build the recorder after signIn and see only what follows.
    explicit SignalRecorder(RemoteAPI* api)
    {
        connect(api, &RemoteAPI::loginSucceeded, this, [this]() { names << QStringLiteral("loginSucceeded"); });
        connect(api, &RemoteAPI::loginFailed, this, [this]() { names << QStringLiteral("loginFailed"); });
        // The display name is read while the signal is being handled, so signOutRemovesEverything
        // can check that the name was already cleared when each signal fired, not merely
        // afterwards.
        connect(api, &RemoteAPI::nameSurnameChanged, this, [this, api]() {
            names << QStringLiteral("nameSurnameChanged");
            namesSeen << api->nameSurname();
        });
        connect(api, &RemoteAPI::loggedInChanged, this, [this, api]() {
            names << QStringLiteral("loggedInChanged");
            namesSeen << api->nameSurname();
        });
    }
    // Signal names in emission order; tests compare the whole list, so an extra or reordered
    // signal fails them.
    QStringList names;
    QStringList namesSeen; // the display name as each name or login signal found it
};

} // namespace

// Each test function runs between init and cleanup, so every test gets its own simulator, emptied
// settings and a fresh context. The client is built inside each test through makeClient,
// optionally with stored credentials.
class tst_RemoteAPI : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void signInWithKey();
    void signInWithEmailAndPassword_data();
    void signInWithEmailAndPassword();
    void displayNameJoinsFirstAndLastName_data();
    void displayNameJoinsFirstAndLastName();
    void wrongKeyLeavesTheClientSignedOut();
    void keySignInFailureSaysWhatFailed_data();
    void keySignInFailureSaysWhatFailed();
    void wrongPasswordIsRefused();
    void failedValidationRequestIsAnInvalidResponse();
    void storedLoginAtStart_data();
    void storedLoginAtStart();
    void booksPerPage_data();
    void booksPerPage();
    void signOutRemovesEverything();
    void signOutDuringSignInRaisesNothing();

    void unauthorizedRequestIsRenewedOnceAndResentOnce_data();
    void unauthorizedRequestIsRenewedOnceAndResentOnce();
    void secondUnauthorizedReplyIsFinal();
    void failedRenewalFailsTheRequestAndKeepsTheLogin();
    void requestsMeetingUnauthorizedTogetherShareOneRenewal();
    void signOutDuringRenewalFailsTheWaitingRequests();
    void requestFromBeforeSignOutIsNeverRenewed_data();
    void requestFromBeforeSignOutIsNeverRenewed();
    void formPagesNeverCarryAuthorization();
    void abortWhileWaitingForRenewalDoesNothing();

private:
    RemoteAPI* makeClient(QHash<QString, QString> stored = {});
    void signIn(RemoteAPI* api);
    NetworkReplyWrapper* sendAuthorized(RemoteAPI* api, RemoteAPIType type, const QString& path);
    QString oldPath() const;
    QString newPath() const;

    // Created once for the whole run and handed to StoreTestContext::useOwnSettings in
    // initTestCase.
    QTemporaryDir m_settingsDir;
    std::unique_ptr<StoreSimulator> m_store;
    std::unique_ptr<StoreTestContext> m_context;
    std::unique_ptr<RemoteAPI> m_api;
    // Valid only while m_api lives, so cleanup clears it right after destroying the client.
    MemoryCredentialStore* m_credentials = nullptr; // owned by m_api
};

void tst_RemoteAPI::initTestCase()
{
    // The directory must exist before it is handed over for the settings; otherwise the run stops
    // here.
    QVERIFY(m_settingsDir.isValid());
    StoreTestContext::useOwnSettings(m_settingsDir.path());
    // Several tests compare the client's messages with exact English text, so the texts must be
    // installed first.
    QVERIFY(installEnglishTexts());
}

void tst_RemoteAPI::init()
{
    // A new simulator per test keeps request logs, queued faults, held replies and expired tokens
    // from leaking into the next test.
    m_store = std::make_unique<StoreSimulator>();
    QVERIFY(m_store->start());
    StoreTestContext::useStoreAt(m_store->baseUrl());
    // Empties settings left by an earlier test, so a client never starts with a stored customer
    // id, name or login group it did not get in this test.
    QSettings().clear();
    m_context = std::make_unique<StoreTestContext>();
}

void tst_RemoteAPI::cleanup()
{
    // The client goes first: it holds the context's network access manager and owns the credential
    // store that m_credentials points into.
    m_api.reset();
    m_credentials = nullptr;
    m_context.reset();
    if (m_store)
        m_store->stop();
    m_store.reset();
    // Cleared again, so anything the client wrote during the test is removed.
    QSettings().clear();
}

RemoteAPI* tst_RemoteAPI::makeClient(QHash<QString, QString> stored)
{
    // The hash seeds the credential store the way a login kept from an earlier session would, as
    // storedLoginAtStart does.
    auto credentials = std::make_unique<MemoryCredentialStore>(std::move(stored));
    m_credentials = credentials.get();
    // The client takes ownership of the credential store; only the raw pointer kept above stays
    // with the test.
    m_api = std::make_unique<RemoteAPI>(m_context->networkAccessManager(), std::move(credentials));
    m_context->setRemoteAPI(m_api.get());
    return m_api.get();
}

// The spy exists before doLogin is called, so a fast loopback answer cannot be missed. Exactly one
// success is required before the client counts as signed in.
void tst_RemoteAPI::signIn(RemoteAPI* api)
{
    QSignalSpy succeeded(api, &RemoteAPI::loginSucceeded);
    api->doLogin(m_store->demoAccount().applicationKey);
    QTRY_COMPARE_WITH_TIMEOUT(succeeded.count(), 1, WaitMs);
    QVERIFY(api->loggedIn());
}

QString tst_RemoteAPI::oldPath() const
{
    // Path of the first sample product on the older service;
    // unauthorizedRequestIsRenewedOnceAndResentOnce puts "/api/v1" in front of it to find the
    // request in the store's log.
    return QStringLiteral("/products/") + m_store->products().first().productId;
}

QString tst_RemoteAPI::newPath() const
{
    // Relative path with a query. Only its path part, "product_lists", is used when the log prefix
    // "/api/vBeta/product_lists" is built.
    return QStringLiteral("product_lists?page=1&pageSize=65536");
}

// A request as the store operations send it: the current token, renewal on.
NetworkReplyWrapper* tst_RemoteAPI::sendAuthorized(RemoteAPI* api, RemoteAPIType type, const QString& path)
{
    // The header is set from the client's current token at this moment. A request built before a
    // sign-out therefore keeps the old token.
    QNetworkRequest request = RemoteAPI::createRequest(type, QStringLiteral("-"), path, RemoteAPI::Json);
    api->setAuthorizationHeader(type, request);
    // "Test" is the name the log check in unauthorizedRequestIsRenewedOnceAndResentOnce counts in
    // "INFO: WebAPI: Test request: ".
    return new NetworkReplyWrapper(type, request, HTTP::GET, QStringLiteral("Test"), true, false);
}

void tst_RemoteAPI::signInWithKey()
{
    RemoteAPI* api = makeClient();
    QVERIFY(!api->loggedIn());
    SignalRecorder recorder(api);
    const StoreAccount account = m_store->demoAccount();

    // doLogin only sends the token request; the answer is handled later, in the event loop.
    api->doLogin(account.applicationKey);
    // Not signed in before the store has accepted the key.
    QVERIFY(!api->loggedIn());
    // Waits for all three signals, then demands this exact order: success first, then the name,
    // then the login state.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.names.size(), 3, WaitMs);
    QCOMPARE(recorder.names,
             (QStringList{QStringLiteral("loginSucceeded"), QStringLiteral("nameSurnameChanged"),
                          QStringLiteral("loggedInChanged")}));

    // The display name joins first and last name with one space; displayNameJoinsFirstAndLastName
    // covers empty parts.
    const QString name = account.firstName + QLatin1Char(' ') + account.lastName;
    QVERIFY(api->loggedIn());
    QCOMPARE(api->appKey(), account.applicationKey);
    QCOMPARE(api->nameSurname(), name);
    QCOMPARE(api->customerId(), account.customerId);

    // Exactly one token request: a POST with the application key as bearer token, a JSON content
    // type, an empty body, and a query that asks for the name, customer id and JWT.
    const QList<StoreRequest> sent = m_store->requests(QStringLiteral("/api/v1/token"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().method, QByteArray("POST"));
    QCOMPARE(sent.first().query, QByteArray("fields=first_name,last_name,customers_id,jwt"));
    QCOMPARE(sent.first().header("Authorization"), "Bearer " + account.applicationKey.toLatin1());
    QCOMPARE(sent.first().header("Content-Type"), QByteArray("application/json"));
    QVERIFY(sent.first().body.isEmpty());

    // Key and tokens in the credential storage, the rest in the settings.
    QCOMPARE(m_credentials->entries().value(RemoteAPI::appKeyEntry), account.applicationKey);
    // Both tokens must have been stored, not only kept in memory.
    QVERIFY(!m_credentials->entries().value(RemoteAPI::accessTokenEntry).isEmpty());
    QVERIFY(!m_credentials->entries().value(RemoteAPI::jwtEntry).isEmpty());
    QSettings settings;
    QCOMPARE(settings.value(RemoteAPI::customerIdSetting).toString(), account.customerId);
    QCOMPARE(settings.value(RemoteAPI::nameSurnameSetting).toString(), name);
    // Flushes the settings to disk, so the raw file can be searched for every value held in the
    // credential storage; none of them may appear there.
    settings.sync();
    QFile file(settings.fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    for (const QString& secret : m_credentials->entries())
        QVERIFY(!stored.contains(secret.toUtf8()));

    // The tokens serve both services.
    auto* oldRequest = sendAuthorized(api, OldApi, oldPath());
    // Each spy is made right after its wrapper is created, before the event loop can deliver the
    // answer.
    QSignalSpy oldFinished(oldRequest, &NetworkReplyWrapper::replyFinished);
    auto* newRequest = sendAuthorized(api, NewApi, newPath());
    QSignalSpy newFinished(newRequest, &NetworkReplyWrapper::replyFinished);
    // The two services may answer in either order, so the wait is on the sum. The first argument
    // of replyFinished is the success flag.
    QTRY_COMPARE_WITH_TIMEOUT(oldFinished.count() + newFinished.count(), 2, WaitMs);
    QVERIFY(oldFinished.at(0).at(0).toBool());
    QVERIFY(newFinished.at(0).at(0).toBool());
}

void tst_RemoteAPI::signInWithEmailAndPassword_data()
{
    // A password and whether the whole sign-in chain should succeed with it.
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("signsIn");

    QTest::newRow("ascii") << QStringLiteral("s3cret-pass") << true;
    QTest::newRow("latin-1 letters") << QStringLiteral("pässwörd-ñ") << true;
    // The validation page reads Latin-1: a letter outside it arrives as "?".
    QTest::newRow("outside latin-1") << QStringLiteral("пароль-€") << false;
}

// Each row creates its own account with that row's password.
void tst_RemoteAPI::signInWithEmailAndPassword()
{
    QFETCH(QString, password);
    QFETCH(bool, signsIn);

    // The account has to exist in the store before the client validates against it.
    const StoreAccount account = m_store->addAccount(QStringLiteral("reader@example.test"), password,
                                                     QStringLiteral("Ada"), QStringLiteral("Reader"));
    RemoteAPI* api = makeClient();
    SignalRecorder recorder(api);
    QSignalSpy validationFailed(api, &RemoteAPI::validationLoginFailed);
    QSignalSpy keyFailed(api, &RemoteAPI::getKeyFailed);
    // The sign-in scene's road: validate, get the key, sign in with it.
    connect(api, &RemoteAPI::validationLoginSucceeded, api, [api, &account]() {
        // Runs when validation succeeds and asks the key page for the application key with the
        // same email and password.
        api->doGetKey(account.email, account.password);
    });
    // The key from getKeySucceeded is passed straight to doLogin, so a successful chain ends in
    // exactly one token request.
    connect(api, &RemoteAPI::getKeySucceeded, api, &RemoteAPI::doLogin);

    api->validateLogin(account.email, account.password);
    // For the Cyrillic and euro row, QString::toLatin1 turns every letter that Latin-1 cannot hold
    // into "?". The expected body is built the same way, and the store cannot match that password.
    // The key page must then never be asked.
    if (!signsIn) {
        QTRY_COMPARE_WITH_TIMEOUT(validationFailed.count(), 1, WaitMs);
        QCOMPARE(validationFailed.at(0).at(0).toString(),
                 QStringLiteral("No match for email or password. <a href=''><u>Click here</u></a> to create an "
                                "account or reset your password."));
        QCOMPARE(m_store->requests(QStringLiteral("/validate_login_credentials.php")).first().body,
                 expectedForm(account.email.toLatin1(), password.toLatin1()));
        QVERIFY(!api->loggedIn());
        QCOMPARE(m_store->requests(QStringLiteral("/create_account_app.php")).size(), 0);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(recorder.names.contains(QStringLiteral("loggedInChanged")), WaitMs);
    QCOMPARE(validationFailed.count(), 0);
    QCOMPARE(keyFailed.count(), 0);
    QVERIFY(api->loggedIn());
    QCOMPARE(api->appKey(), account.applicationKey);
    QCOMPARE(api->nameSurname(), QStringLiteral("Ada Reader"));

    const QList<StoreRequest> validation = m_store->requests(QStringLiteral("/validate_login_credentials.php"));
    const QList<StoreRequest> key = m_store->requests(QStringLiteral("/create_account_app.php"));
    QCOMPARE(validation.size(), 1);
    QCOMPARE(key.size(), 1);
    // Both pages send this Content-Type with the same boundary.
    const QByteArray contentType = "multipart/form-data; boundary=" + boundary;
    // Validation in Latin-1, the key page in UTF-8.
    const QByteArray latin1 = expectedForm(account.email.toLatin1(), password.toLatin1());
    const QByteArray utf8 = expectedForm(account.email.toUtf8(), password.toUtf8());
    QCOMPARE(validation.first().method, QByteArray("POST"));
    QCOMPARE(validation.first().body, latin1);
    QCOMPARE(validation.first().header("Content-Type"), contentType);
    // Content-Length has to count bytes in the page's own encoding. For "pässwörd-ñ", each of ä, ö
    // and ñ takes 1 byte in Latin-1 and 2 in UTF-8, so the key page body is 3 bytes longer than
    // the validation body.
    QCOMPARE(validation.first().header("Content-Length"), QByteArray::number(latin1.size()));
    QCOMPARE(key.first().method, QByteArray("POST"));
    QCOMPARE(key.first().body, utf8);
    QCOMPARE(key.first().header("Content-Type"), contentType);
    QCOMPARE(key.first().header("Content-Length"), QByteArray::number(utf8.size()));
    // Form pages never carry the bearer token, even while signed in;
    // formPagesNeverCarryAuthorization checks this with a login present.
    QVERIFY(!validation.first().hasHeader("Authorization"));
    QVERIFY(!key.first().hasHeader("Authorization"));
    // Only the final doLogin reaches the token endpoint; validation and the key page use their own
    // pages.
    QCOMPARE(m_store->requests(QStringLiteral("/api/v1/token")).size(), 1);
}

void tst_RemoteAPI::displayNameJoinsFirstAndLastName_data()
{
    // A missing part is an empty string here, not a dropped word.
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("name");
    QTest::newRow("both") << QStringLiteral("Ada") << QStringLiteral("Reader") << QStringLiteral("Ada Reader");
    // Nothing is trimmed: the space is always added, so an empty last name leaves a trailing space
    // and an empty first name a leading one.
    QTest::newRow("no last name") << QStringLiteral("Solo") << QString() << QStringLiteral("Solo ");
    QTest::newRow("no first name") << QString() << QStringLiteral("Reader") << QStringLiteral(" Reader");
}

void tst_RemoteAPI::displayNameJoinsFirstAndLastName()
{
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, name);
    const StoreAccount account =
        m_store->addAccount(QStringLiteral("named@example.test"), QStringLiteral("pw"), first, last);
    RemoteAPI* api = makeClient();
    QSignalSpy succeeded(api, &RemoteAPI::loginSucceeded);
    api->doLogin(account.applicationKey);
    QTRY_COMPARE_WITH_TIMEOUT(succeeded.count(), 1, WaitMs);
    // The same joined name must be shown and stored in the settings.
    QCOMPARE(api->nameSurname(), name);
    QCOMPARE(QSettings().value(RemoteAPI::nameSurnameSetting).toString(), name);
}

void tst_RemoteAPI::wrongKeyLeavesTheClientSignedOut()
{
    RemoteAPI* api = makeClient();
    SignalRecorder recorder(api);
    QSignalSpy failed(api, &RemoteAPI::loginFailed);
    // A key the store does not know: the token request is refused.
    api->doLogin(QStringLiteral("not-a-key"));
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, WaitMs);
    // Only the failure signal arrives: no name or login change.
    QCOMPARE(recorder.names, QStringList{QStringLiteral("loginFailed")});
    QVERIFY(!api->loggedIn());
    QVERIFY(api->appKey().isEmpty());
    // Nothing may be stored after a refused key: no credential entries and no login group in the
    // settings.
    QVERIFY(m_credentials->entries().isEmpty());
    QVERIFY(!QSettings().childGroups().contains(RemoteAPI::loginGroup));

    // The right key afterwards signs in.
    signIn(api);
    // A refusal leaves nothing behind that keeps a correct key from signing in.
    QCOMPARE(api->appKey(), m_store->demoAccount().applicationKey);
}

void tst_RemoteAPI::keySignInFailureSaysWhatFailed_data()
{
    QTest::addColumn<QString>("course");
    // "refused" uses an unknown key; "403" returns that status with a JSON body, and the client
    // treats it the same way, with an empty text. The other rows must show the store's text, a
    // fixed fallback, or some non-empty text.
    QTest::addColumn<QString>("message"); // "": the store refused the key; "*": any text but the refusal's
    QTest::newRow("key refused") << "refused" << "";
    QTest::newRow("key forbidden") << "403" << "";
    QTest::newRow("store failure with its own text") << "503" << "Service Unavailable";
    QTest::newRow("store failure with an error page") << "html" << "*";
    // The wrapper makes an empty object of an array: a failure without any text.
    QTest::newRow("store failure without a text") << "array" << "Invalid server response.";
    QTest::newRow("no network") << "no network" << "*";
}

void tst_RemoteAPI::keySignInFailureSaysWhatFailed()
{
    QFETCH(QString, course);
    QFETCH(QString, message);
    RemoteAPI* api = makeClient();
    QString key = m_store->demoAccount().applicationKey;
    const QString tokenPath = QStringLiteral("/api/v1/token");
    // failNextRequest affects only the next token request, so each row sees exactly one failure.
    if (course == "refused")
        key = QStringLiteral("not-a-key");
    else if (course == "403")
        m_store->failNextRequest(403, ReplyFault::Body::Json, tokenPath);
    else if (course == "503")
        m_store->failNextRequest(503, ReplyFault::Body::Json, tokenPath);
    else if (course == "html")
        m_store->failNextRequest(500, ReplyFault::Body::Html, tokenPath);
    else if (course == "array")
        m_store->failNextRequest(500, ReplyFault::Body::JsonArray, tokenPath);
    else
        m_store->stop(); // nothing listens any more
    QSignalSpy failed(api, &RemoteAPI::loginFailed);
    QSignalSpy succeeded(api, &RemoteAPI::loginSucceeded);
    api->doLogin(key);
    // Waiting on the sum ends the wait quickly even if the client wrongly succeeds; the next line
    // then demands a failure.
    QTRY_COMPARE_WITH_TIMEOUT(failed.count() + succeeded.count(), 1, WaitMs);
    QCOMPARE(failed.count(), 1);
    const QString shown = failed.at(0).at(0).toString();
    // HTML pages and network errors give no fixed text, so those rows only require that some text
    // is shown.
    if (message == "*")
        QVERIFY2(!shown.isEmpty(), "a failure that is no refusal says what failed");
    else
        QCOMPARE(shown, message);
    QVERIFY(!api->loggedIn());
}

void tst_RemoteAPI::wrongPasswordIsRefused()
{
    RemoteAPI* api = makeClient();
    const StoreAccount account = m_store->demoAccount();
    QSignalSpy validationFailed(api, &RemoteAPI::validationLoginFailed);
    QSignalSpy validationSucceeded(api, &RemoteAPI::validationLoginSucceeded);
    QSignalSpy keyFailed(api, &RemoteAPI::getKeyFailed);
    QSignalSpy keySucceeded(api, &RemoteAPI::getKeySucceeded);

    api->validateLogin(account.email, QStringLiteral("wrong"));
    QTRY_COMPARE_WITH_TIMEOUT(validationFailed.count(), 1, WaitMs);
    // Only the start of the text is compared; the rest carries the link markup checked in
    // signInWithEmailAndPassword.
    QVERIFY(validationFailed.at(0).at(0).toString().startsWith(QStringLiteral("No match for email or password.")));
    QCOMPARE(validationSucceeded.count(), 0);

    // The key page refuses it as well, with its own text.
    api->doGetKey(account.email, QStringLiteral("wrong"));
    QTRY_COMPARE_WITH_TIMEOUT(keyFailed.count(), 1, WaitMs);
    QCOMPARE(keyFailed.at(0).at(0).toString(), QStringLiteral("The e-mail address or the password is not correct."));
    QCOMPARE(keySucceeded.count(), 0);
    QVERIFY(!api->loggedIn());
    // A refused password never reaches the token endpoint.
    QCOMPARE(m_store->requests(QStringLiteral("/api/v1/token")).size(), 0);
}

void tst_RemoteAPI::failedValidationRequestIsAnInvalidResponse()
{
    RemoteAPI* api = makeClient();
    QSignalSpy validationFailed(api, &RemoteAPI::validationLoginFailed);
    QSignalSpy keyFailed(api, &RemoteAPI::getKeyFailed);
    // A 500 with an HTML page on the validation page must be reported as an invalid response, not
    // as a wrong password.
    m_store->failNextRequest(500, ReplyFault::Body::Html, QStringLiteral("/validate_login_credentials.php"));
    api->validateLogin(m_store->demoAccount().email, m_store->demoAccount().password);
    QTRY_COMPARE_WITH_TIMEOUT(validationFailed.count(), 1, WaitMs);
    QCOMPARE(validationFailed.at(0).at(0).toString(), QStringLiteral("Invalid server response."));

    // A key page failure with the error object carries no text.
    m_store->failNextRequest(500, ReplyFault::Body::Empty, QStringLiteral("/create_account_app.php"));
    api->doGetKey(m_store->demoAccount().email, m_store->demoAccount().password);
    QTRY_COMPARE_WITH_TIMEOUT(keyFailed.count(), 1, WaitMs);
    // A null QString: the key page failure carries no text at all.
    QCOMPARE(keyFailed.at(0).at(0).toString(), QString());
}

void tst_RemoteAPI::storedLoginAtStart_data()
{
    // Which credentials are stored at start, how many token requests the client should make, and
    // whether it counts as signed in.
    QTest::addColumn<bool>("key");
    QTest::addColumn<bool>("accessToken");
    QTest::addColumn<bool>("jwt");
    QTest::addColumn<int>("tokenRequests");
    QTest::addColumn<bool>("loggedIn");

    // The key alone decides whether the client is signed in. A missing token costs one token
    // request, and tokens without a key are ignored without any request.
    QTest::newRow("complete") << true << true << true << 0 << true;
    QTest::newRow("no JWT") << true << true << false << 1 << true;
    QTest::newRow("no access token") << true << false << true << 1 << true;
    QTest::newRow("key only") << true << false << false << 1 << true;
    QTest::newRow("nothing") << false << false << false << 0 << false;
    QTest::newRow("tokens without key") << false << true << true << 0 << false;
}

void tst_RemoteAPI::storedLoginAtStart()
{
    QFETCH(bool, key);
    QFETCH(bool, accessToken);
    QFETCH(bool, jwt);
    QFETCH(int, tokenRequests);
    QFETCH(bool, loggedIn);

    const StoreAccount account = m_store->demoAccount();
    // Tokens the store accepts for the demo key, so stored tokens are valid and need no renewal.
    const StoreTokens tokens = m_store->issueTokens(account.applicationKey);
    QHash<QString, QString> stored;
    if (key)
        stored.insert(RemoteAPI::appKeyEntry, account.applicationKey);
    if (accessToken)
        stored.insert(RemoteAPI::accessTokenEntry, tokens.accessToken);
    if (jwt)
        stored.insert(RemoteAPI::jwtEntry, tokens.jwt);
    // Customer id and name come from the settings, so the client shows them before any token
    // reply, and in every row.
    QSettings().setValue(RemoteAPI::customerIdSetting, account.customerId);
    QSettings().setValue(RemoteAPI::nameSurnameSetting, QStringLiteral("Stored Name"));

    RemoteAPI* api = makeClient(stored);
    // Checked right after construction: a stored key is enough, before any token reply arrives.
    QCOMPARE(api->loggedIn(), loggedIn);
    QCOMPARE(api->customerId(), account.customerId);
    QCOMPARE(api->nameSurname(), QStringLiteral("Stored Name"));
    if (tokenRequests > 0) {
        // The spy is made after makeClient, yet in time: no event loop has run in between, so the
        // token reply cannot have been handled yet.
        QSignalSpy succeeded(api, &RemoteAPI::loginSucceeded);
        QTRY_COMPARE_WITH_TIMEOUT(succeeded.count(), 1, WaitMs);
        QVERIFY(api->loggedIn());
    }
    // A request round trip later, nothing more has been asked for.
    auto* probe = new NetworkReplyWrapper(NewApi, QNetworkRequest(m_store->updateInformationUrl()), HTTP::GET,
                                          QString(), false, false);
    QSignalSpy probed(probe, &NetworkReplyWrapper::replyFinished);
    QTRY_COMPARE_WITH_TIMEOUT(probed.count(), 1, WaitMs);
    // For the rows expecting 0, this check fails if the client asked for tokens while starting up.
    QCOMPARE(m_store->requests(QStringLiteral("/api/v1/token")).size(), tokenRequests);
}

void tst_RemoteAPI::booksPerPage_data()
{
    // What is stored under "booksPerPage", or an invalid QVariant for nothing stored.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("expected");

    // With nothing stored the value is 500. Stored values below 10, and text that is not a number,
    // give 10; 250 is kept.
    QTest::newRow("absent") << QVariant() << 500;
    QTest::newRow("3") << QVariant(3) << 10;
    QTest::newRow("9") << QVariant(9) << 10;
    QTest::newRow("10") << QVariant(10) << 10;
    QTest::newRow("250") << QVariant(250) << 250;
    QTest::newRow("not a number") << QVariant(QStringLiteral("many")) << 10;
}

void tst_RemoteAPI::booksPerPage()
{
    QFETCH(QVariant, stored);
    QFETCH(int, expected);
    // The "absent" row writes nothing, and init cleared the settings, so the key is missing.
    if (stored.isValid())
        QSettings().setValue(QStringLiteral("booksPerPage"), stored);
    makeClient();
    QCOMPARE(RemoteAPI::booksPerPage(), expected);
}

void tst_RemoteAPI::signOutRemovesEverything()
{
    RemoteAPI* api = makeClient();
    signIn(api);
    QVERIFY(!m_credentials->entries().isEmpty());
    QVERIFY(QSettings().childGroups().contains(RemoteAPI::loginGroup));

    // Made after signIn, so only the sign-out's signals are recorded.
    SignalRecorder recorder(api);
    api->doLogout();
    // doLogout emits its signals before it returns, so they are compared at once, without waiting.
    QCOMPARE(recorder.names, (QStringList{QStringLiteral("nameSurnameChanged"), QStringLiteral("loggedInChanged")}));
    // Both entries are empty: the name is cleared before either signal fires.
    QCOMPARE(recorder.namesSeen, (QStringList{QString(), QString()}));
    QVERIFY(!api->loggedIn());
    QVERIFY(api->appKey().isEmpty());
    QVERIFY(api->customerId().isEmpty());
    QVERIFY(m_credentials->entries().isEmpty());
    QSettings settings;
    QVERIFY(!settings.childGroups().contains(RemoteAPI::loginGroup));
    // No token is left in memory for a later request.
    QNetworkRequest request;
    // Both services are refused a header and the request is left without Authorization.
    QVERIFY(!api->setAuthorizationHeader(OldApi, request));
    QVERIFY(!api->setAuthorizationHeader(NewApi, request));
    QVERIFY(!request.hasRawHeader("Authorization"));
}

void tst_RemoteAPI::signOutDuringSignInRaisesNothing()
{
    RemoteAPI* api = makeClient();
    SignalRecorder recorder(api);
    api->doLogin(m_store->demoAccount().applicationKey);
    // Called before the token reply can arrive, since no event loop has run since doLogin.
    api->doLogout();
    // Drops the sign-out's own signals, so only what the late token answer might cause is checked.
    recorder.names.clear();

    // The token request has been answered and its answer reached nobody.
    QTRY_COMPARE_WITH_TIMEOUT(m_store->requests(QStringLiteral("/api/v1/token")).size(), 1, WaitMs);
    // The probe's answer comes after the token answer has been delivered, so any late handling
    // would show by now.
    auto* probe = new NetworkReplyWrapper(NewApi, QNetworkRequest(m_store->updateInformationUrl()), HTTP::GET,
                                          QString(), false, false);
    QSignalSpy probed(probe, &NetworkReplyWrapper::replyFinished);
    QTRY_COMPARE_WITH_TIMEOUT(probed.count(), 1, WaitMs);
    QVERIFY(recorder.names.isEmpty());
    QVERIFY(!api->loggedIn());
    QVERIFY(m_credentials->entries().isEmpty());
}

void tst_RemoteAPI::unauthorizedRequestIsRenewedOnceAndResentOnce_data()
{
    // The service travels as an int and is cast back below.
    QTest::addColumn<int>("type");
    QTest::newRow("older service") << int(OldApi);
    QTest::newRow("newer service") << int(NewApi);
}

void tst_RemoteAPI::unauthorizedRequestIsRenewedOnceAndResentOnce()
{
    QFETCH(int, type);
    const RemoteAPIType service = RemoteAPIType(type);
    RemoteAPI* api = makeClient();
    signIn(api);
    SignalRecorder recorder(api);
    // Read before expiry: the older service uses the access token, the newer one the JWT.
    const QString storedToken =
        m_credentials->entries().value(service == OldApi ? RemoteAPI::accessTokenEntry : RemoteAPI::jwtEntry);
    // Only the token kind this service checks is expired, so the first send gets a 401.
    if (service == OldApi)
        m_store->expireAccessTokens();
    else
        m_store->expireJwts();

    // Captures log messages from here on, so the counts below cover only this request.
    MessageCapture log;
    const QString path = service == OldApi ? oldPath() : newPath();
    auto* request = sendAuthorized(api, service, path);
    QSignalSpy finished(request, &NetworkReplyWrapper::replyFinished);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, WaitMs);
    QVERIFY(finished.at(0).at(0).toBool());

    // The prefix is "/api/v1/products/<id>" for the older service and "/api/vBeta/product_lists"
    // for the newer one. QUrl::path drops the query string.
    const QString prefix = (service == OldApi ? QStringLiteral("/api/v1") : QStringLiteral("/api/vBeta/"))
                           + QUrl(path).path();
    const QList<StoreRequest> sent = m_store->requests(prefix);
    // One 401 and exactly one resend that succeeds.
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0).status, 401);
    QCOMPARE(sent.at(1).status, 200);
    // The older service expects "Bearer " before the token; the newer one gets the bare JWT.
    const QByteArray scheme = service == OldApi ? "Bearer " : "";
    QCOMPARE(sent.at(0).header("Authorization"), scheme + storedToken.toLatin1());
    // Resent with the renewed token, which is stored.
    const QString renewed =
        m_credentials->entries().value(service == OldApi ? RemoteAPI::accessTokenEntry : RemoteAPI::jwtEntry);
    QVERIFY(renewed != storedToken);
    QCOMPARE(sent.at(1).header("Authorization"), scheme + renewed.toLatin1());

    const QList<StoreRequest> token = m_store->requests(QStringLiteral("/api/v1/token"));
    // The renewal asks with the application key, the same way a sign-in does.
    QCOMPARE(token.size(), 2); // the sign-in and one renewal
    QCOMPARE(token.at(1).header("Authorization"), "Bearer " + m_store->demoAccount().applicationKey.toLatin1());
    // One renewal warning, and one request line for each of the two sends.
    QCOMPARE(log.count(QStringLiteral("WARNING: Network: Unauthorized request! Renovate token")), 1);
    QCOMPARE(log.count(QStringLiteral("INFO: WebAPI: Test request: ")), 2);
    // A renewal is no new sign-in: the scenes are not rebuilt.
    QCOMPARE(recorder.names, (QStringList{QStringLiteral("loginSucceeded"), QStringLiteral("nameSurnameChanged")}));
    QVERIFY(api->loggedIn());
}

void tst_RemoteAPI::secondUnauthorizedReplyIsFinal()
{
    RemoteAPI* api = makeClient();
    signIn(api);
    // Two faults are queued. The first 401 starts the renewal and the second answers the resend; a
    // third attempt would be logged as a third request.
    m_store->failNextRequest(401, ReplyFault::Body::Json, QStringLiteral("/api/v1/products/"));
    m_store->failNextRequest(401, ReplyFault::Body::Json, QStringLiteral("/api/v1/products/"));
    auto* request = sendAuthorized(api, OldApi, oldPath());
    QSignalSpy finished(request, &NetworkReplyWrapper::replyFinished);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, WaitMs);
    // The second argument of replyFinished is the reply's JSON.
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    // The service's own error object of the second 401.
    const QJsonObject message = finished.at(0).at(1).value<QJsonValue>().toObject();
    QCOMPARE(message.value(QStringLiteral("status")).toString(), QStringLiteral("error"));
    QCOMPARE(m_store->requests(QStringLiteral("/api/v1/products/")).size(), 2);
    // The sign-in plus a single renewal: the second 401 starts no new renewal.
    QCOMPARE(m_store->requests(QStringLiteral("/api/v1/token")).size(), 2);
}

void tst_RemoteAPI::failedRenewalFailsTheRequestAndKeepsTheLogin()
{
    RemoteAPI* api = makeClient();
    signIn(api);
    // A copy, compared after the failure to show that nothing stored was changed.
    const QHash<QString, QString> stored = m_credentials->entries();
    QSignalSpy failed(api, &RemoteAPI::loginFailed);
    QSignalSpy loggedInChanged(api, &RemoteAPI::loggedInChanged);
    m_store->expireJwts();
    // The renewal's token request fails with 503 and an empty body.
    m_store->failNextRequest(503, ReplyFault::Body::Empty, QStringLiteral("/api/v1/token"));

    auto* request = sendAuthorized(api, NewApi, newPath());
    QSignalSpy finished(request, &NetworkReplyWrapper::replyFinished);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, WaitMs);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    // The request ends with the client's own 401 error object, not a store body.
    QCOMPARE(finished.at(0).at(1).value<QJsonValue>().toObject(), unauthorizedError());
    // loginFailed is emitted, but the login stays: no loggedInChanged, and the same stored
    // entries.
    QCOMPARE(failed.count(), 1);
    QCOMPARE(loggedInChanged.count(), 0);
    QVERIFY(api->loggedIn());
    QCOMPARE(m_credentials->entries(), stored);
    // One request only: without a renewed token nothing is resent.
    QCOMPARE(m_store->requests(QStringLiteral("/api/vBeta/product_lists")).size(), 1);
}

void tst_RemoteAPI::requestsMeetingUnauthorizedTogetherShareOneRenewal()
{
    RemoteAPI* api = makeClient();
    signIn(api);
    m_store->expireAccessTokens();
    // Drops the sign-in's token request from the log, so the renewal count below starts at zero.
    m_store->clearRequestLog();

    const QVector<SampleProduct> products = m_store->products();
    // QSignalSpy cannot be copied, so each spy is kept through a shared pointer.
    QList<QSharedPointer<QSignalSpy>> spies;
    for (int i = 0; i < 5; ++i) {
        auto* request = sendAuthorized(api, OldApi, QStringLiteral("/products/") + products.at(i).productId);
        spies.append(QSharedPointer<QSignalSpy>::create(request, &NetworkReplyWrapper::replyFinished));
    }
    for (const auto& spy : spies)
        QTRY_COMPARE_WITH_TIMEOUT(spy->count(), 1, WaitMs);
    for (const auto& spy : spies)
        QVERIFY(spy->at(0).at(0).toBool());

    // All five 401s share one token request.
    QCOMPARE(m_store->requests(QStringLiteral("/api/v1/token")).size(), 1);
    // Each resend carries this renewed access token.
    const QByteArray renewed = "Bearer " + m_credentials->entries().value(RemoteAPI::accessTokenEntry).toLatin1();
    for (int i = 0; i < 5; ++i) {
        const QList<StoreRequest> sent = m_store->requests(QStringLiteral("/api/v1/products/") + products.at(i).productId);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).status, 401);
        QCOMPARE(sent.at(1).status, 200);
        QCOMPARE(sent.at(1).header("Authorization"), renewed);
    }
}

void tst_RemoteAPI::signOutDuringRenewalFailsTheWaitingRequests()
{
    RemoteAPI* api = makeClient();
    signIn(api);
    // Both token kinds are expired, so both services answer 401 and wait on the same renewal.
    m_store->expireAccessTokens();
    m_store->expireJwts();
    SignalRecorder recorder(api);

    // Sign out as soon as the renewal's token request has gone out, before
    // its answer can arrive.
    MessageCapture log;
    bool signedOut = false;
    log.whenLogged(TokenRequestSent, [api, &signedOut]() {
        api->doLogout();
        signedOut = true;
    });
    auto* first = sendAuthorized(api, OldApi, oldPath());
    auto* second = sendAuthorized(api, NewApi, newPath());
    QSignalSpy firstFinished(first, &NetworkReplyWrapper::replyFinished);
    QSignalSpy secondFinished(second, &NetworkReplyWrapper::replyFinished);
    // The sign-out has to happen inside the callback, while the renewal is still waiting for its
    // answer.
    QTRY_VERIFY_WITH_TIMEOUT(signedOut, WaitMs);

    // Both fail with the 401 error object, and nothing is sent again.
    QTRY_COMPARE_WITH_TIMEOUT(firstFinished.count(), 1, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(secondFinished.count(), 1, WaitMs);
    QCOMPARE(firstFinished.at(0).at(0).toBool(), false);
    QCOMPARE(firstFinished.at(0).at(1).value<QJsonValue>().toObject(), unauthorizedError());
    QCOMPARE(secondFinished.at(0).at(1).value<QJsonValue>().toObject(), unauthorizedError());
    QVERIFY(!api->loggedIn());

    // Another account signs in: nothing of the first one is replayed.
    const StoreAccount other = m_store->addAccount(QStringLiteral("other@example.test"), QStringLiteral("pw"));
    QSignalSpy succeeded(api, &RemoteAPI::loginSucceeded);
    api->doLogin(other.applicationKey);
    QTRY_COMPARE_WITH_TIMEOUT(succeeded.count(), 1, WaitMs);
    QCOMPARE(api->customerId(), other.customerId);
    // The renewal's answer, whenever it came, reached nobody.
    QCOMPARE(recorder.names.count(QStringLiteral("loginSucceeded")), 1);
    QCOMPARE(recorder.names.count(QStringLiteral("loginFailed")), 0);
    // Still one request per service: neither was resent, under the old login or under the new one.
    QCOMPARE(m_store->requests(QStringLiteral("/api/v1/products/")).size(), 1);
    QCOMPARE(m_store->requests(QStringLiteral("/api/vBeta/product_lists")).size(), 1);
    QCOMPARE(firstFinished.count(), 1);
    QCOMPARE(secondFinished.count(), 1);
}

void tst_RemoteAPI::requestFromBeforeSignOutIsNeverRenewed_data()
{
    // Empty string: nobody signs in again before the 401 arrives.
    QTest::addColumn<QString>("nextSignIn"); // who has signed in when the 401 arrives

    QTest::newRow("nobody") << QString();
    QTest::newRow("the same account again") << QStringLiteral("same");
    QTest::newRow("another account") << QStringLiteral("other");
}

void tst_RemoteAPI::requestFromBeforeSignOutIsNeverRenewed()
{
    QFETCH(QString, nextSignIn);

    RemoteAPI* api = makeClient();
    signIn(api);
    // The store answers the request with 401, but only when the test lets it.
    ReplyFault fault;
    // Matches the old-service product request sent below.
    fault.pathPrefix = QStringLiteral("/api/v1/products/");
    fault.status = 401;
    fault.held = true;
    m_store->injectReplyFault(fault);
    auto* request = sendAuthorized(api, OldApi, oldPath());
    QSignalSpy finished(request, &NetworkReplyWrapper::replyFinished);
    // Waits until the store holds the reply, so the sign-out below happens after the request has
    // reached the store.
    QTRY_COMPARE_WITH_TIMEOUT(m_store->heldReplies(), 1, WaitMs);

    api->doLogout();
    // Made after doLogout, so the sign-out's own signals are not counted.
    SignalRecorder recorder(api);
    // Clears the log, so only requests made after the sign-out are counted.
    m_store->clearRequestLog();
    if (!nextSignIn.isEmpty()) {
        const QString key = nextSignIn == QLatin1String("same")
                                ? m_store->demoAccount().applicationKey
                                : m_store->addAccount(QStringLiteral("next@example.test"), QStringLiteral("pw")).applicationKey;
        QSignalSpy succeeded(api, &RemoteAPI::loginSucceeded);
        api->doLogin(key);
        QTRY_COMPARE_WITH_TIMEOUT(succeeded.count(), 1, WaitMs);
    }
    // Taken before the 401 is released, so any renewal it started would raise the count.
    const int tokenRequests = m_store->requests(QStringLiteral("/api/v1/token")).size();
    m_store->releaseHeldReplies();

    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, WaitMs);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(finished.at(0).at(1).value<QJsonValue>().toObject(), unauthorizedError());
    // No renewal for it, no failed sign-in, and nothing sent again under the
    // login that followed.
    QTRY_COMPARE_WITH_TIMEOUT(m_store->requests(QStringLiteral("/api/v1/products/")).size(), 1, WaitMs);
    QCOMPARE(m_store->requests(QStringLiteral("/api/v1/products/")).first().status, 401);
    QCOMPARE(m_store->requests(QStringLiteral("/api/v1/token")).size(), tokenRequests);
    QCOMPARE(recorder.names.count(QStringLiteral("loginFailed")), 0);
    // Signed in only in the rows where someone signed in again.
    QCOMPARE(api->loggedIn(), !nextSignIn.isEmpty());
}

void tst_RemoteAPI::formPagesNeverCarryAuthorization()
{
    RemoteAPI* api = makeClient();
    signIn(api);
    QSignalSpy validationFailed(api, &RemoteAPI::validationLoginFailed);
    QSignalSpy validationSucceeded(api, &RemoteAPI::validationLoginSucceeded);
    // The validation page answers 401 once, while a login exists.
    m_store->failNextRequest(401, ReplyFault::Body::Json, QStringLiteral("/validate_login_credentials.php"));
    api->validateLogin(m_store->demoAccount().email, m_store->demoAccount().password);
    // Waits for either outcome; the counts are checked below.
    QTRY_COMPARE_WITH_TIMEOUT(validationSucceeded.count() + validationFailed.count(), 1, WaitMs);

    // Renewed and sent again, each time without Authorization.
    const QList<StoreRequest> sent = m_store->requests(QStringLiteral("/validate_login_credentials.php"));
    // The 401 led to one resend, and that resend succeeded.
    QCOMPARE(sent.size(), 2);
    QCOMPARE(validationSucceeded.count(), 1);
    // Neither the first send nor the resend carries Authorization, even though the client holds a
    // token.
    for (const StoreRequest& request : sent)
        QVERIFY(!request.hasHeader("Authorization"));
}

void tst_RemoteAPI::abortWhileWaitingForRenewalDoesNothing()
{
    RemoteAPI* api = makeClient();
    signIn(api);
    m_store->expireAccessTokens();
    auto* request = sendAuthorized(api, OldApi, oldPath());
    QSignalSpy finished(request, &NetworkReplyWrapper::replyFinished);
    MessageCapture log;
    // Guards against the wrapper having been deleted by the time the callback runs.
    QPointer<NetworkReplyWrapper> guard(request);
    bool aborted = false;
    int finishedAtAbort = -1;
    // Runs when the renewal warning is logged, so the abort happens while the request waits for
    // the renewal.
    log.whenLogged(QStringLiteral("Renovate token"), [guard, &aborted, &finished, &finishedAtAbort]() {
        // Read here: on loopback the renewal and the resend may well be over
        // before the test's wait loop looks again.
        finishedAtAbort = finished.count();
        if (guard)
            guard->abort();
        aborted = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(aborted, WaitMs);
    // Zero proves that the abort came before any answer was delivered.
    QCOMPARE(finishedAtAbort, 0);
    // The renewal goes on and the request is answered once.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, WaitMs);
    QVERIFY(finished.at(0).at(0).toBool());
    // The abort changes nothing: one 401, one resend.
    QCOMPARE(m_store->requests(QStringLiteral("/api/v1/products/")).size(), 2);
}

// Runs the tests with a core application only, without a GUI.
QTEST_GUILESS_MAIN(tst_RemoteAPI)
#include "tst_remoteapi.moc"
