// One store request: how it is sent, logged and judged by the service it went
// to. Every request goes to the store simulator on the loopback address.

#include "memorycredentialstore.h"
#include "messagecapture.h"
#include "networkreplywrapper.h"
#include "remoteapi.h"
#include "storenetwork.h"
#include "storesimulator.h"
#include "storetestcontext.h"
#include "tcplowdelay.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QtTest>

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// Replies pass through the store simulator and, under the sanitizers on a
// busy machine, take seconds; a wait fails only when the reply is really lost.
constexpr int WaitMs = 30000;

// This process's TCP connections to the port (the client's side of them).
QList<int> connectionsTo(quint16 port)
{
    // Collects descriptor numbers and returns an empty list when /proc/self/fd cannot be opened,
    // so a caller checking for emptiness then fails instead of crashing.
    QList<int> sockets;
    // Each entry of /proc/self/fd is named after one descriptor this process has open, so listing
    // it walks every open file and socket.
    DIR* descriptors = opendir("/proc/self/fd");
    if (!descriptors)
        return sockets;
    // readdir returns null after the last entry, which ends the loop.
    while (const dirent* entry = readdir(descriptors)) {
        bool ok = false;
        // The "." and ".." entries do not parse as numbers, so ok stays false and they are
        // skipped.
        const int fd = QByteArray(entry->d_name).toInt(&ok);
        // The address is zeroed so that an unfilled family never matches AF_INET by chance.
        sockaddr_in peer{};
        socklen_t length = sizeof(peer);
        // The directory's own descriptor is open while it is listed and is passed over.
        // getpeername fails on anything that is not a connected socket, such as files, pipes or a
        // listening server. The port is converted from network to host order before it is
        // compared, and only IPv4 peers are matched.
        if (ok && fd != dirfd(descriptors) && getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0
            && peer.sin_family == AF_INET && ntohs(peer.sin_port) == port)
            sockets.append(fd);
    }
    // Closing the directory also releases the descriptor that was passed over above.
    closedir(descriptors);
    return sockets;
}

// Where a request of the judging table goes.
enum class Target
{
    Product,          // older service: one product, {"status": "success", "message": {...}}
    CollectionList,   // newer service: a JSON array
    Collection,       // newer service: one collection (DELETE answers 204 without body)
    UpdateInformation, // plain text, no JSON
    KeyPage,          // web site form page: 200 {"status": "error", "message": text} for a wrong password
    Nowhere           // a loopback port nobody listens on
};

// What the delivered message must be.
enum class Expect
{
    // Used where the service's rules accept or reject a reply without handing anything on, as for
    // the 204 reply or a body that is not JSON.
    Null,
    Object,       // a non-empty object
    Array,        // a non-empty array
    EmptyObject,
    // The test checks that the message has exactly this one key and that the error object has
    // exactly these four members.
    ErrorObject,  // {"error": {status, message, code, id}} built by the client
    Text,         // the older service's failure text
    // Unlike Object, the reply object is handed on whole, so its own "status" member is still
    // there.
    StatusMember  // the service's reply object itself, with "status" "success"
};

// QJsonValue::toObject gives an empty object for a non-object, so a message without an "error"
// object yields an empty result. Reading its members then gives the defaults, for example
// toInt(-1) returns -1.
QJsonObject errorOf(const QJsonValue& message)
{
    return message.toObject().value(QStringLiteral("error")).toObject();
}

} // namespace

// Registering the two local enums lets them serve as QFETCH column types. Enums from the client
// code are carried as int columns and cast back in the test.
Q_DECLARE_METATYPE(Target)
Q_DECLARE_METATYPE(Expect)

class tst_NetworkReplyWrapper : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests, while init and cleanup run around each test function.
    void initTestCase();
    void init();
    void cleanup();

    // Each _data slot supplies the rows that its same-named test function runs once each.
    void replyIsJudgedByItsService_data();
    void replyIsJudgedByItsService();
    void requestGoesOutWithItsVerbAndBody_data();
    void requestGoesOutWithItsVerbAndBody();
    void emptyTokenSendsNoAuthorization();
    void requestAndReplyAreLogged();
    void headersAreLoggedWithoutAuthorization();
    void replyBodyOfCredentialsIsNotLogged();
    void longReplyBodyIsCutInTheLog_data();
    void longReplyBodyIsCutInTheLog();
    void abortDeliversOnceWhileTheReplyRuns();
    void abortAfterDeliveryDoesNothing();
    void insecureAddressIsRefused_data();
    void insecureAddressIsRefused();
    void redirectIsNotFollowed();
    void stalledReplyFailsAfterTheTransferTimeout();
    void bodyOnAKeptConnectionLeavesAtOnce();
    void requestLeavesWhileTheGuiThreadIsBusy();
    void everyReplyOfABurstIsDeliveredOnce();
    void clientGoesWithRequestsInFlight();
    void replyIsReadAsJsonWhereItIsRead_data();
    void replyIsReadAsJsonWhereItIsRead();

private:
    // Builds a request through RemoteAPI::createRequest with the token that belongs to the given
    // service.
    QNetworkRequest request(RemoteAPIType type, const QString& path,
                            RemoteAPI::ContentTypeHeader contentType = RemoteAPI::Json) const;
    // The older service takes the access token and the newer one takes the JWT, both issued in
    // init.
    QString tokenFor(RemoteAPIType type) const;
    // The file task (download link) of the product's first file, sent.
    NetworkReplyWrapper* fileTask(const SampleProduct& product, QByteArray* sentBody = nullptr) const;

    // Holds the settings of the whole run. It is removed when the test object is destroyed.
    QTemporaryDir m_settingsDir;
    // The simulator, context and client are rebuilt for every test, so recorded requests and
    // injected failures never carry from one test to the next.
    std::unique_ptr<StoreSimulator> m_store;
    std::unique_ptr<StoreTestContext> m_context;
    std::unique_ptr<RemoteAPI> m_api;
    // Tokens the simulator issued for the demo account's application key in init.
    StoreTokens m_tokens;
};

// Points the settings at the temporary directory before any test opens QSettings. English texts
// are installed because the tests compare logged messages against English strings.
void tst_NetworkReplyWrapper::initTestCase()
{
    QVERIFY(m_settingsDir.isValid());
    StoreTestContext::useOwnSettings(m_settingsDir.path());
    QVERIFY(installEnglishTexts());
}

void tst_NetworkReplyWrapper::init()
{
    // Each test starts a fresh simulator on its own port.
    m_store = std::make_unique<StoreSimulator>();
    QVERIFY(m_store->start());
    // The store address is set before the context and client are built, so both address this
    // simulator.
    StoreTestContext::useStoreAt(m_store->baseUrl());
    // Clears whatever an earlier test wrote to the shared settings directory.
    QSettings().clear();

    m_context = std::make_unique<StoreTestContext>();
    const StoreAccount account = m_store->demoAccount();
    // The tokens must be valid before the credentials built from them can give a logged-in client.
    m_tokens = m_store->issueTokens(account.applicationKey);
    QVERIFY(m_tokens.isValid());
    // A stored, complete login: nothing is sent at construction.
    auto credentials = std::make_unique<MemoryCredentialStore>(QHash<QString, QString>{
        {RemoteAPI::appKeyEntry, account.applicationKey},
        {RemoteAPI::accessTokenEntry, m_tokens.accessToken},
        {RemoteAPI::jwtEntry, m_tokens.jwt}});
    // The client takes ownership of the credential store that is moved in, and uses the context's
    // network access manager.
    m_api = std::make_unique<RemoteAPI>(m_context->networkAccessManager(), std::move(credentials));
    m_context->setRemoteAPI(m_api.get());
    // The client counts as logged in from the stored credentials alone, without any request to the
    // simulator.
    QVERIFY(m_api->loggedIn());
}

// The client is destroyed before the context whose network access manager it was given, and the
// simulator is stopped only after both are gone.
void tst_NetworkReplyWrapper::cleanup()
{
    m_api.reset();
    m_context.reset();
    if (m_store)
        m_store->stop();
    m_store.reset();
    // The transfer timeout is static and one test lowers it to 300 ms, so it is reset here, or
    // every later test would run with the short timeout.
    NetworkReplyWrapper::setTransferTimeout(NetworkReplyWrapper::defaultTransferTimeout);
}

QString tst_NetworkReplyWrapper::tokenFor(RemoteAPIType type) const
{
    return type == OldApi ? m_tokens.accessToken : m_tokens.jwt;
}

QNetworkRequest tst_NetworkReplyWrapper::request(RemoteAPIType type, const QString& path,
                                                 RemoteAPI::ContentTypeHeader contentType) const
{
    return RemoteAPI::createRequest(type, tokenFor(type), path, contentType);
}

// Posts a form of the product id and the bundle of its first file to the older service's
// file_tasks address. For example, product id 12 with bundle 7 gives the body
// "products_id=12&bundle_id=7". The product must have at least one file. The returned wrapper has
// no parent; as the other tests show, it deletes itself after delivering.
NetworkReplyWrapper* tst_NetworkReplyWrapper::fileTask(const SampleProduct& product, QByteArray* sentBody) const
{
    const QByteArray body = "products_id=" + product.productId.toLatin1()
                            + "&bundle_id=" + QByteArray::number(product.files.first().bundleId);
    if (sentBody)
        *sentBody = body;
    return new NetworkReplyWrapper(
        OldApi, request(OldApi, QStringLiteral("/file_tasks?fields=download_url,progress"), RemoteAPI::FormUrlEncoded),
        HTTP::POST, body, QString(), true, false);
}

void tst_NetworkReplyWrapper::replyIsJudgedByItsService_data()
{
    // Client enums go in as int columns and are cast back when the row runs.
    QTest::addColumn<int>("type");   // the service whose rules judge the reply
    QTest::addColumn<Target>("target");
    QTest::addColumn<int>("method");
    // With 0, no failure is injected, and faultBody is then ignored.
    QTest::addColumn<int>("faultStatus"); // 0: the simulator's own reply
    QTest::addColumn<int>("faultBody");
    QTest::addColumn<bool>("success");
    QTest::addColumn<Expect>("expect");
    QTest::addColumn<int>("status"); // of the error object
    QTest::addColumn<int>("code");   // of the error object

    // The body kinds are stored as int so they fit the int column.
    const int json = int(ReplyFault::Body::Json);
    const int empty = int(ReplyFault::Body::Empty);
    const int html = int(ReplyFault::Body::Html);

    // 2xx replies.
    QTest::newRow("old: 200 status success") << int(OldApi) << Target::Product << int(HTTP::GET) << 0 << 0 << true
                                             << Expect::Object << 0 << 0;
    // Posting the sign-in form with a wrong password gets a 200 whose body says "status": "error",
    // so the older service's rules make it a failure and hand on the text.
    QTest::newRow("old: 200 status error") << int(OldApi) << Target::KeyPage << int(HTTP::POST) << 0 << 0 << false
                                           << Expect::Text << 0 << 0;
    // The older service expects an object envelope, so a 2xx array is judged a failure and nothing
    // is handed on.
    QTest::newRow("old: 200 array") << int(OldApi) << Target::CollectionList << int(HTTP::GET) << 0 << 0 << false
                                    << Expect::Null << 0 << 0;
    QTest::newRow("old: 200 not JSON") << int(OldApi) << Target::UpdateInformation << int(HTTP::GET) << 0 << 0
                                       << false << Expect::Null << 0 << 0;
    QTest::newRow("new: 200 array") << int(NewApi) << Target::CollectionList << int(HTTP::GET) << 0 << 0 << true
                                    << Expect::Array << 0 << 0;
    // The newer service hands on the object as it came, "status" member included.
    QTest::newRow("new: 200 object") << int(NewApi) << Target::Product << int(HTTP::GET) << 0 << 0 << true
                                     << Expect::StatusMember << 0 << 0;
    // Deleting a collection answers 204 without a body, which the newer service still counts as
    // success with a null message.
    QTest::newRow("new: 204 empty") << int(NewApi) << Target::Collection << int(HTTP::DELETE) << 0 << 0 << true
                                    << Expect::Null << 0 << 0;
    QTest::newRow("new: 200 not JSON") << int(NewApi) << Target::UpdateInformation << int(HTTP::GET) << 0 << 0
                                       << true << Expect::Null << 0 << 0;

    // Failures: the same rules for both services.
    for (const int type : {int(OldApi), int(NewApi)}) {
        const QByteArray service = type == OldApi ? "old: " : "new: ";
        const Target target = type == OldApi ? Target::Product : Target::CollectionList;
        QTest::newRow(service + "404 empty") << type << target << int(HTTP::GET) << 404 << empty << false
                                             << Expect::ErrorObject << 404 << int(QNetworkReply::ContentNotFoundError);
        // A failing reply that carries a JSON object hands on that object, not a client-built
        // error object, so status and code are unused here.
        QTest::newRow(service + "500 JSON object") << type << target << int(HTTP::GET) << 500 << json << false
                                                   << Expect::Object << 0 << 0;
        // A JSON array on a failing reply becomes an empty object rather than an error object.
        QTest::newRow(service + "500 JSON array") << type << target << int(HTTP::GET) << 500
                                                  << int(ReplyFault::Body::JsonArray) << false << Expect::EmptyObject
                                                  << 0 << 0;
        QTest::newRow(service + "500 HTML") << type << target << int(HTTP::GET) << 500 << html << false
                                            << Expect::ErrorObject << 500
                                            << int(QNetworkReply::InternalServerError);
        QTest::newRow(service + "503 empty") << type << target << int(HTTP::GET) << 503 << empty << false
                                             << Expect::ErrorObject << 503
                                             << int(QNetworkReply::ServiceUnavailableError);
        // No HTTP reply exists, so the error object's status is 0 and its code names the refused
        // connection.
        QTest::newRow(service + "connection refused") << type << Target::Nowhere << int(HTTP::GET) << 0 << 0 << false
                                                      << Expect::ErrorObject << 0
                                                      << int(QNetworkReply::ConnectionRefusedError);
    }
}

void tst_NetworkReplyWrapper::replyIsJudgedByItsService()
{
    QFETCH(int, type);
    QFETCH(Target, target);
    QFETCH(int, method);
    QFETCH(int, faultStatus);
    QFETCH(int, faultBody);
    QFETCH(bool, success);
    QFETCH(Expect, expect);
    QFETCH(int, status);
    QFETCH(int, code);

    // Default-constructed, then filled by exactly one case below. Body stays empty except for the
    // key page.
    QNetworkRequest built;
    QByteArray body;
    switch (target) {
    case Target::Product:
        // Older-service paths start with a slash. The simulator records them under /api/v1, while
        // newer-service paths are recorded under /api/vBeta/.
        built = request(OldApi, QStringLiteral("/products/") + m_store->products().first().productId);
        break;
    case Target::CollectionList:
        built = request(NewApi, QStringLiteral("product_lists?page=1&pageSize=65536"));
        break;
    case Target::Collection:
        // QVERIFY returns from the test at once, so the first() call below never runs on an empty
        // list.
        QVERIFY(!m_store->collections().isEmpty());
        built = request(NewApi, QStringLiteral("product_lists/") + m_store->collections().first().id);
        break;
    case Target::UpdateInformation:
        // These two requests are built without createRequest, so they carry no Authorization
        // header.
        built = QNetworkRequest(m_store->updateInformationUrl());
        break;
    case Target::KeyPage:
        built = QNetworkRequest(m_store->url(QStringLiteral("/create_account_app.php")));
        // The boundary in the header must be the one signInForm uses to separate the form's parts.
        built.setHeader(QNetworkRequest::ContentTypeHeader, "multipart/form-data; boundary=" + RemoteAPI::formBoundary);
        body = RemoteAPI::signInForm(m_store->demoAccount().email.toUtf8(), "wrong");
        break;
    // The braces give the case its own scope, which it needs to declare locals inside the switch.
    case Target::Nowhere: {
        // Binds a free loopback port and closes it again, so a connection to it is refused instead
        // of hanging.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        built = QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1/products/1").arg(port)));
        break;
    }
    }
    // The injected failure applies only to the next request the simulator receives.
    if (faultStatus != 0)
        m_store->failNextRequest(faultStatus, ReplyFault::Body(faultBody));

    // Nothing deletes the wrapper here; it deletes itself after delivering, which the guard checks
    // at the end.
    auto* wrapper = new NetworkReplyWrapper(RemoteAPIType(type), built, HTTP::RequestMethod(method), body,
                                            QString(), false, false);
    // The spy is connected after construction, which works only because delivery never happens
    // inside the constructor.
    QSignalSpy finished(wrapper, &NetworkReplyWrapper::replyFinished);
    QPointer<NetworkReplyWrapper> guard(wrapper);
    // Turns the event loop until the single delivery arrives or WaitMs passes.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, WaitMs);

    // Argument 0 of replyFinished is the success flag and argument 1 is the message as a
    // QJsonValue.
    QCOMPARE(finished.at(0).at(0).toBool(), success);
    const QJsonValue message = finished.at(0).at(1).value<QJsonValue>();
    switch (expect) {
    case Expect::Null:
        // A bare value cannot be put in a QJsonDocument, so the message is wrapped in an array
        // only to print it on failure.
        QVERIFY2(message.isNull(), qPrintable(QJsonDocument(QJsonArray{message}).toJson(QJsonDocument::Compact)));
        break;
    case Expect::Object:
        QVERIFY(message.isObject());
        QVERIFY(!message.toObject().isEmpty());
        // Not the older service's envelope but what it carried.
        QVERIFY(message.toObject().value(QStringLiteral("status")).toString() != QLatin1String("success"));
        break;
    case Expect::Array:
        QVERIFY(message.isArray());
        QVERIFY(!message.toArray().isEmpty());
        break;
    case Expect::Text:
        QVERIFY(message.isString());
        QVERIFY(!message.toString().isEmpty());
        break;
    case Expect::EmptyObject:
        QVERIFY(message.isObject());
        QVERIFY(message.toObject().isEmpty());
        break;
    case Expect::StatusMember:
        QCOMPARE(message.toObject().value(QStringLiteral("status")).toString(), QStringLiteral("success"));
        break;
    case Expect::ErrorObject: {
        const QJsonObject error = errorOf(message);
        QCOMPARE(message.toObject().keys(), QStringList{QStringLiteral("error")});
        QCOMPARE(error.keys().size(), 4);
        // toInt(-1) makes a missing member fail the comparison instead of passing as 0.
        QCOMPARE(error.value(QStringLiteral("status")).toInt(-1), status);
        QCOMPARE(error.value(QStringLiteral("code")).toInt(-1), code);
        QCOMPARE(error.value(QStringLiteral("id")).toInt(-1), 0);
        QVERIFY(!error.value(QStringLiteral("message")).toString().isEmpty());
        break;
    }
    }

    // Delivered once, then gone.
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), WaitMs);
    // The count is checked again after the event loop has turned, so a late second delivery would
    // be caught.
    QCOMPARE(finished.count(), 1);
}

void tst_NetworkReplyWrapper::requestGoesOutWithItsVerbAndBody_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("verb");

    QTest::newRow("GET") << int(HTTP::GET) << QByteArray() << QByteArray("GET");
    // A non-ASCII letter and escaped quotes check that the body bytes reach the server unchanged.
    QTest::newRow("POST") << int(HTTP::POST) << QByteArray(R"({"name":"Ä \"x\""})") << QByteArray("POST");
    QTest::newRow("DELETE without body") << int(HTTP::DELETE) << QByteArray() << QByteArray("DELETE");
    QTest::newRow("DELETE with body") << int(HTTP::DELETE) << QByteArray(R"({"a":1})") << QByteArray("DELETE");
    QTest::newRow("PATCH") << int(HTTP::PATCH) << QByteArray(R"({"data":{"attributes":{"name":"n"}}})")
                           << QByteArray("PATCH");
    QTest::newRow("PATCH without body") << int(HTTP::PATCH) << QByteArray() << QByteArray("PATCH");
}

void tst_NetworkReplyWrapper::requestGoesOutWithItsVerbAndBody()
{
    QFETCH(int, method);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, verb);

    const QString path = QStringLiteral("product_lists/") + m_store->collections().first().id;
    // Every row goes to the same collection address, with the newer service's
    // application/vnd.api+json content type.
    auto* wrapper = new NetworkReplyWrapper(NewApi, request(NewApi, path, RemoteAPI::VndApiJson),
                                            HTTP::RequestMethod(method), body, QString(), false, false);
    QSignalSpy finished(wrapper, &NetworkReplyWrapper::replyFinished);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, WaitMs);

    // Exactly one request must arrive per row, with the verb and the body byte for byte, even
    // where the body is empty.
    const QList<StoreRequest> sent = m_store->requests(QStringLiteral("/api/vBeta/") + path);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().method, verb);
    QCOMPARE(sent.first().body, body);
    // The newer service gets the JWT as the whole header, while the older service gets "Bearer "
    // followed by the access token.
    QCOMPARE(sent.first().header("Authorization"), m_tokens.jwt.toLatin1());
    QCOMPARE(sent.first().header("Content-Type"), QByteArray("application/vnd.api+json"));
    QCOMPARE(sent.first().header("accept"), QByteArray("application/json"));
}

void tst_NetworkReplyWrapper::emptyTokenSendsNoAuthorization()
{
    MessageCapture log;
    const QString path = QStringLiteral("/products/") + m_store->products().first().productId;
    // With an empty token, createRequest still gives the full address but leaves out Authorization
    // and logs a warning right away.
    const QNetworkRequest built = RemoteAPI::createRequest(OldApi, QString(), path, RemoteAPI::Json);
    const QString address = m_store->baseUrl().toString() + QStringLiteral("/api/v1") + path;
    QCOMPARE(built.url().toString(), address);
    QVERIFY(!built.hasRawHeader("Authorization"));
    QVERIFY(log.messages.contains(QStringLiteral("WARNING: Unauthorized access to \"%1\"").arg(address)));

    // This constructor takes no body. It is followed by the description and two flags.
    auto* wrapper = new NetworkReplyWrapper(OldApi, built, HTTP::GET, QString(), false, false);
    QSignalSpy finished(wrapper, &NetworkReplyWrapper::replyFinished);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, WaitMs);
    // The simulator answers the request without authorization with a failure.
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    const QList<StoreRequest> sent = m_store->requests(QStringLiteral("/api/v1") + path);
    QCOMPARE(sent.size(), 1);
    // The server side confirms that no Authorization header went out.
    QVERIFY(!sent.first().hasHeader("Authorization"));
}

void tst_NetworkReplyWrapper::requestAndReplyAreLogged()
{
    MessageCapture log;
    const QString path = QStringLiteral("/products/") + m_store->products().first().productId;
    // The description "Get title info" appears in the request line as given, and in the reply line
    // with a lower-case first letter.
    auto* wrapper = new NetworkReplyWrapper(OldApi, request(OldApi, path), HTTP::GET,
                                            QStringLiteral("Get title info"), true, false);
    QSignalSpy finished(wrapper, &NetworkReplyWrapper::replyFinished);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, WaitMs);
    QVERIFY(finished.at(0).at(0).toBool());

    const QString address = m_store->baseUrl().toString() + QStringLiteral("/api/v1") + path;
    QVERIFY(log.messages.contains(
        QStringLiteral("INFO: WebAPI: Get title info request: %1 Method: GET").arg(address)));
    // The reply body follows "Reply: " and ends before ". RequestURL: ", so each matching line
    // must end with the address.
    const QString replyLine = QStringLiteral("INFO: Network: Reply for get title info request received. Status: 200 (OK). Reply: ");
    QCOMPARE(log.count(replyLine), 1);
    // qAsConst keeps the loop from detaching the captured list.
    for (const QString& message : qAsConst(log.messages)) {
        if (message.startsWith(replyLine))
            QVERIFY2(message.endsWith(QStringLiteral(". RequestURL: %1. ").arg(address)), qPrintable(message));
    }

    // A failure names the network error.
    log.clear();
    m_store->failNextRequest(404, ReplyFault::Body::Empty);
    // Without a description, the reply line reads "Reply received" instead of "Reply for ...
    // request received".
    auto* failing = new NetworkReplyWrapper(OldApi, request(OldApi, path), HTTP::GET, QString(), false, false);
    QSignalSpy failed(failing, &NetworkReplyWrapper::replyFinished);
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, WaitMs);
    QCOMPARE(log.count(QStringLiteral("INFO: Network: Reply received. Status: 404 (")), 1);
    // The empty 404 body leaves "Reply: ." followed by the address and the network error's enum
    // name.
    QVERIFY(log.contains(QStringLiteral("). Reply: . RequestURL: %1. Error: QNetworkReply::ContentNotFoundError")
                             .arg(address)));
}

void tst_NetworkReplyWrapper::headersAreLoggedWithoutAuthorization()
{
    MessageCapture log;
    const QNetworkRequest built = request(OldApi, QStringLiteral("/file_tasks?fields=last_modified,download_url,"
                                                                 "file_tasks_id,progress,checksums"),
                                          RemoteAPI::FormUrlEncoded);
    // The request itself carries the header, so its absence from the log comes from the logging,
    // not from the request.
    QVERIFY(built.hasRawHeader("Authorization"));
    const SampleProduct product = m_store->products().first();
    const QByteArray body = "products_id=" + product.productId.toLatin1()
                            + "&bundle_id=" + QByteArray::number(product.files.first().bundleId);
    auto* wrapper = new NetworkReplyWrapper(OldApi, built, HTTP::POST, body, QStringLiteral("Download link"), true,
                                            true);
    QSignalSpy finished(wrapper, &NetworkReplyWrapper::replyFinished);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, WaitMs);

    QVERIFY(log.messages.contains(
        QStringLiteral("INFO: RawHeader \"Content-Type\" : \"application/x-www-form-urlencoded\"")));
    // Neither the header name nor the token may appear in any logged message.
    QVERIFY(!log.contains(QStringLiteral("Authorization")));
    QVERIFY(!log.contains(m_tokens.accessToken));
    // The server still got "Bearer " followed by the access token.
    QCOMPARE(m_store->requests(QStringLiteral("/api/v1/file_tasks")).first().header("Authorization"),
             "Bearer " + m_tokens.accessToken.toLatin1());
}

void tst_NetworkReplyWrapper::replyBodyOfCredentialsIsNotLogged()
{
    MessageCapture log;
    // The description "{}" is logged as it is, giving "Reply for {} request".
    auto* wrapper = new NetworkReplyWrapper(OldApi, request(OldApi, QStringLiteral("/products/")
                                                                        + m_store->products().first().productId),
                                            HTTP::GET, QStringLiteral("{}"), false, false,
                                            NetworkReplyWrapper::CarriesCredentials);
    QSignalSpy finished(wrapper, &NetworkReplyWrapper::replyFinished);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, WaitMs);
    QVERIFY(finished.at(0).at(0).toBool());
    // With CarriesCredentials, the line goes straight from the status to the address, and no
    // "Reply: " part is logged anywhere.
    QCOMPARE(log.count(QStringLiteral("INFO: Network: Reply for {} request received. Status: 200 (OK). RequestURL: ")),
             1);
    QVERIFY(!log.contains(QStringLiteral("Reply: ")));
}

void tst_NetworkReplyWrapper::longReplyBodyIsCutInTheLog_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("logged");

    // 4096 bytes is the longest body that is logged whole.
    const QByteArray limit(4096, 'a');
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("at the limit") << limit << limit;
    // One byte over keeps the first 4096 and appends a note giving the kept and total byte counts.
    QTest::newRow("one byte over") << limit + "b" << limit + "... (cut after 4096 of 4097 bytes)";
    QTest::newRow("a page") << QByteArray(530000, 'p') << QByteArray(4096, 'p') + "... (cut after 4096 of 530000 bytes)";
    // "é" is two bytes in UTF-8; the limit would fall between them.
    const QByteArray split = QByteArray(4095, 'a') + QString::fromUtf8("é").toUtf8() + "zz";
    QTest::newRow("a character across the limit")
        << split << QByteArray(4095, 'a') + "... (cut after 4095 of 4099 bytes)";
}

void tst_NetworkReplyWrapper::longReplyBodyIsCutInTheLog()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, logged);

    // loggableBody is static, so these rows need no network.
    QCOMPARE(NetworkReplyWrapper::loggableBody(body), logged);
}

void tst_NetworkReplyWrapper::abortDeliversOnceWhileTheReplyRuns()
{
    auto* wrapper = new NetworkReplyWrapper(NewApi, request(NewApi, QStringLiteral("product_lists?page=1&pageSize=65536")),
                                            HTTP::GET, QString(), true, false);
    QSignalSpy finished(wrapper, &NetworkReplyWrapper::replyFinished);
    QPointer<NetworkReplyWrapper> guard(wrapper);
    // The abort comes before any event loop turn, and it delivers a failure with a null message at
    // once.
    wrapper->abort();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QVERIFY(finished.at(0).at(1).value<QJsonValue>().isNull());
    // A second abort must not deliver again.
    wrapper->abort();
    QCOMPARE(finished.count(), 1);
    // After aborting, the wrapper deletes itself.
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), WaitMs);
    // The reply itself ran to its end; its result reached nobody.
    QTRY_COMPARE_WITH_TIMEOUT(m_store->requests(QStringLiteral("/api/vBeta/product_lists")).size(), 1, WaitMs);
    QCOMPARE(finished.count(), 1);
}

void tst_NetworkReplyWrapper::abortAfterDeliveryDoesNothing()
{
    auto* wrapper = new NetworkReplyWrapper(NewApi, request(NewApi, QStringLiteral("product_lists?page=1&pageSize=65536")),
                                            HTTP::GET, QString(), true, false);
    QSignalSpy finished(wrapper, &NetworkReplyWrapper::replyFinished);
    // Same-thread connections run in order, so the spy counts first and then abort runs inside the
    // delivery itself. It must not deliver again.
    connect(wrapper, &NetworkReplyWrapper::replyFinished, wrapper, &NetworkReplyWrapper::abort);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, WaitMs);
    QVERIFY(finished.at(0).at(0).toBool());
    QCOMPARE(finished.count(), 1);
}

void tst_NetworkReplyWrapper::insecureAddressIsRefused_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("plain http to another host") << QStringLiteral("http://192.0.2.7/api/v1/products/1");
    QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/api/v1/products/1");
    QTest::newRow("file") << QStringLiteral("file:///etc/passwd");
    // An empty string gives an empty QUrl.
    QTest::newRow("no address") << QString();
}

void tst_NetworkReplyWrapper::insecureAddressIsRefused()
{
    QFETCH(QString, address);
    MessageCapture log;
    // The extra parentheses make this an object definition rather than a function declaration.
    QNetworkRequest built((QUrl(address)));
    // The request carries a token just as a real one would.
    RemoteAPI::setAuthorizationHeader(OldApi, m_tokens.accessToken, built);
    auto* wrapper = new NetworkReplyWrapper(OldApi, built, HTTP::GET, QString(), true, false);
    QSignalSpy finished(wrapper, &NetworkReplyWrapper::replyFinished);
    // The refusal is delivered later from the event loop, so a caller connecting right after
    // construction still receives it.
    QCOMPARE(finished.count(), 0); // never before the caller could connect
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, WaitMs);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    const QJsonObject error = errorOf(finished.at(0).at(1).value<QJsonValue>());
    // Nothing was sent, so there is no HTTP status. The code is ProtocolUnknownError.
    QCOMPARE(error.value(QStringLiteral("status")).toInt(-1), 0);
    QCOMPARE(error.value(QStringLiteral("code")).toInt(), int(QNetworkReply::ProtocolUnknownError));
    QVERIFY(log.contains(QStringLiteral("ERROR: WebAPI: Refused to send a request")));
}

void tst_NetworkReplyWrapper::redirectIsNotFollowed()
{
    const QString path = QStringLiteral("/products/") + m_store->products().first().productId;
    // The redirect points back to the same address. Following it would make the simulator record a
    // second request.
    m_store->redirectNextRequest(m_store->url(QStringLiteral("/api/v1") + path).toEncoded());
    auto* wrapper = new NetworkReplyWrapper(OldApi, request(OldApi, path), HTTP::GET, QString(), true, false);
    QSignalSpy finished(wrapper, &NetworkReplyWrapper::replyFinished);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, WaitMs);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    // The 302 is reported as a failure carrying its status.
    QCOMPARE(errorOf(finished.at(0).at(1).value<QJsonValue>()).value(QStringLiteral("status")).toInt(), 302);
    QCOMPARE(m_store->requests(QStringLiteral("/api/v1") + path).size(), 1);
}

void tst_NetworkReplyWrapper::stalledReplyFailsAfterTheTransferTimeout()
{
    // A download link of a file whose transfer stalls for a second after
    // each byte.
    const SampleProduct product = m_store->products().first();
    FileFaults stall;
    // At one byte per second, the gap after each byte lasts a second.
    stall.bytesPerSecond = 1;
    m_store->setFileFaults(product.productId, product.files.first().bundleId, stall);
    QSignalSpy linked(fileTask(product), &NetworkReplyWrapper::replyFinished);
    QTRY_COMPARE_WITH_TIMEOUT(linked.count(), 1, WaitMs);
    QVERIFY(linked.at(0).at(0).toBool());
    // The download link comes from the object the older service carried, not from its envelope.
    const QUrl address(linked.at(0).at(1).value<QJsonValue>().toObject().value(QStringLiteral("download_url")).toString());
    QVERIFY(address.isValid());

    // 300 ms is far shorter than the one-second gaps, so the transfer gives up long before WaitMs.
    // cleanup restores the default.
    NetworkReplyWrapper::setTransferTimeout(300);
    // The download address is used as it is, without createRequest, so it carries no Authorization
    // header.
    auto* transfer = new NetworkReplyWrapper(NewApi, QNetworkRequest(address), HTTP::GET, QString(), false, false);
    QSignalSpy finished(transfer, &NetworkReplyWrapper::replyFinished);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, WaitMs);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    const QJsonObject error = errorOf(finished.at(0).at(1).value<QJsonValue>());
    // The timed-out transfer reports the code of a cancelled QNetworkReply.
    QCOMPARE(error.value(QStringLiteral("code")).toInt(), int(QNetworkReply::OperationCanceledError));
}

void tst_NetworkReplyWrapper::bodyOnAKeptConnectionLeavesAtOnce()
{
    // A first request opens the connection, which stays open for the next.
    const QString path = QStringLiteral("/products/") + m_store->products().first().productId;
    auto* first = new NetworkReplyWrapper(OldApi, request(OldApi, path), HTTP::GET, QString(), false, false);
    QSignalSpy firstFinished(first, &NetworkReplyWrapper::replyFinished);
    QTRY_COMPARE_WITH_TIMEOUT(firstFinished.count(), 1, WaitMs);
    // At least one client connection to the simulator's port is still open after the first reply.
    QVERIFY(!connectionsTo(m_store->port()).isEmpty());

    // Qt writes the form after the header: the connection must send it
    // without waiting for the server to acknowledge the header.
    QByteArray body;
    QSignalSpy finished(fileTask(m_store->products().first(), &body), &NetworkReplyWrapper::replyFinished);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, WaitMs);
    QVERIFY(finished.at(0).at(0).toBool());
    // The simulator received the complete form body over the kept connection.
    QCOMPARE(m_store->requests(QStringLiteral("/api/v1/file_tasks")).first().body, body);

    const QList<int> connections = connectionsTo(m_store->port());
    QVERIFY(!connections.isEmpty());
    // Every client socket to the simulator must have TcpLowDelay enabled, and each socket is named
    // in the failure message.
    for (const int socket : connections)
        QVERIFY2(TcpLowDelay::isEnabled(socket), qPrintable(QStringLiteral("socket %1").arg(socket)));
}

void tst_NetworkReplyWrapper::requestLeavesWhileTheGuiThreadIsBusy()
{
    // The client's requests are set up, sent and read on a thread of their
    // own: an addition goes out, body and all, while the GUI thread turns
    // no event loop at all.
    const QString itemsPath = QStringLiteral("/api/vBeta/product_list_items");
    // The sample store must hold at least two products for at(1).
    NetworkReplyWrapper* request =
        m_api->addProductToCollection(m_store->collections().first().id, m_store->products().at(1).productId);
    QSignalSpy delivered(request, &NetworkReplyWrapper::replyFinished);
    QElapsedTimer busy;
    busy.start();
    // Sleeps without turning any event loop and polls the simulator's record, for at most 5000 ms.
    while (m_store->requests(itemsPath).isEmpty() && busy.elapsed() < 5000)
        QThread::msleep(5);
    const QList<StoreRequest> sent = m_store->requests(itemsPath);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().method, QByteArray("POST"));
    QVERIFY(sent.first().body.contains("\"productListId\":"));
    // Nothing is delivered while the GUI thread has turned no event loop.
    QCOMPARE(delivered.count(), 0);
    // The QTRY macro turns the event loop, and only then does the delivery arrive.
    QTRY_COMPARE_WITH_TIMEOUT(delivered.count(), 1, WaitMs);
    QVERIFY(delivered.first().at(0).toBool());
}

void tst_NetworkReplyWrapper::everyReplyOfABurstIsDeliveredOnce()
{
    // Many requests in one turn, as a check of a collection for many
    // products makes them; every third is given up at once. Each request
    // delivers once: its own reply, or the failure of the abort, whose reply
    // still comes back and is dropped.
    constexpr int count = 150;
    // replyArrived counts replies reaching the network side, including those of aborted requests.
    // Its first argument is the method.
    QSignalSpy arrived(m_api->storeNetwork(), &StoreNetwork::replyArrived);
    // The lambdas capture these vectors by reference, and they outlive every wait in this
    // function.
    std::vector<int> deliveries(count, 0);
    std::vector<bool> answered(count, false);
    for (int i = 0; i < count; ++i) {
        NetworkReplyWrapper* request = m_api->requestCollections();
        connect(request, &NetworkReplyWrapper::replyFinished, this,
                [&deliveries, &answered, i](bool success, const QJsonValue& message) {
                    ++deliveries[i];
                    // Counts as answered only on success with an array message.
                    answered[i] = success && message.isArray();
                });
        // Rows 0, 3, ..., 147 are aborted, which is 50 of the 150, leaving 100 to be answered.
        if (i % 3 == 0)
            request->abort();
    }
    // All 150 replies must come back, aborted ones included.
    QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), count, WaitMs);
    // One more event loop turn lets any delivery posted after the last arrival run before the
    // counts are checked.
    QCoreApplication::processEvents();
    // Aborted requests still reached the simulator.
    QCOMPARE(m_store->requests(QStringLiteral("/api/vBeta/product_lists")).size(), count);
    for (int i = 0; i < count; ++i) {
        QCOMPARE(deliveries[i], 1);
        QCOMPARE(answered[i], i % 3 != 0);
    }
    QCOMPARE(arrived.first().at(0).toString(), QStringLiteral("GET"));
}

void tst_NetworkReplyWrapper::clientGoesWithRequestsInFlight()
{
    // The program quits while requests are in flight: the client's network
    // thread ends with the client, its replies given up, and nothing is
    // delivered any more.
    int delivered = 0;
    for (int i = 0; i < 100; ++i) {
        NetworkReplyWrapper* request = m_api->requestCollections();
        connect(request, &NetworkReplyWrapper::replyFinished, this, [&delivered] { ++delivered; });
    }
    // Waits until at least one request has reached the simulator, so the others are still in
    // flight.
    QTRY_VERIFY_WITH_TIMEOUT(!m_store->requests(QStringLiteral("/api/vBeta/product_lists")).isEmpty(), WaitMs);
    // The context stops pointing at the client before the client is destroyed.
    m_context->setRemoteAPI(nullptr);
    m_api.reset();
    // Deliveries that came before the client went are allowed; only later ones would change this
    // snapshot.
    const int atTheEnd = delivered;
    // Turns the event loop for 200 ms, so any delivery still posted would run and raise the count.
    QTest::qWait(200);
    QCOMPARE(delivered, atTheEnd);
}

void tst_NetworkReplyWrapper::replyIsReadAsJsonWhereItIsRead_data()
{
    QTest::addColumn<bool>("authorized");
    QTest::addColumn<bool>("parsed");
    // A valid token gets a 2xx reply, which is parsed.
    QTest::newRow("a library page") << true << true;
    // A wrong token gets a reply that is not 2xx, which is left unparsed.
    QTest::newRow("a refusal") << false << false;
}

// A reply with a 2xx status is parsed where it is read, on the network
// thread for the store client's requests; any other is left to its request.
void tst_NetworkReplyWrapper::replyIsReadAsJsonWhereItIsRead()
{
    QFETCH(bool, authorized);
    QFETCH(bool, parsed);

    // A separate manager, not the client's, so the reply is sent and read on this thread.
    QNetworkAccessManager manager;
    const QString path =
        QStringLiteral("/customers/%1/products?page=1&per_page=5&include_archived=0").arg(m_tokens.customerId);
    const QNetworkRequest networkRequest = RemoteAPI::createRequest(
        OldApi, authorized ? m_tokens.accessToken : QStringLiteral("wrong"), path, RemoteAPI::Json);
    // StoreReply::send is called directly, outside any wrapper.
    QNetworkReply* reply = StoreReply::send(&manager, networkRequest, HTTP::GET, QByteArray());
    QVERIFY(reply);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(10000));
    // The reply is read before the test deletes it.
    const StoreReply read = StoreReply::read(reply);
    delete reply;
    QCOMPARE(read.parsed, parsed);
    if (parsed) {
        QCOMPARE(read.status, 200);
        QVERIFY(read.document.isObject());
        // The parsed document must equal a fresh parse of the kept body.
        QCOMPARE(read.document, QJsonDocument::fromJson(read.body));
        QVERIFY(read.document.object().value(QStringLiteral("message")).isArray());
    } else {
        // An unparsed reply leaves the document null.
        QVERIFY(read.document.isNull());
    }
}

// Runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(tst_NetworkReplyWrapper)
#include "tst_networkreplywrapper.moc"
