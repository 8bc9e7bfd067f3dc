// The store simulator, driven by a plain QNetworkAccessManager: every call of
// the store answers as the client expects, downloads resume with Range to the
// same bytes, and each fault switch has its effect.

#include "childprocess.h"
#include "samplecontent.h"
#include "signalwait.h"
#include "teststore.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <signal.h>

namespace
{

const QByteArray Boundary = "TAMARINDHALL1Q2W8E3R4T5Y";
const QString LibraryQuery = QStringLiteral(
    "include_archived=0&fields=products_name,cover_url_fullsize,date_purchased,products_filesize,publishers_name,"
    "products_thumbnail100&embed=files.filename,files.last_modified,files.checksums,files.raw_filesize_bytes,"
    "filters.filters_name,filters.filters_id,filters.parent_id");
const QString TaskFields = QStringLiteral("fields=last_modified,download_url,file_tasks_id,progress,checksums");

using Headers = QList<QPair<QByteArray, QByteArray>>;

struct Reply
{
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QHash<QByteArray, QByteArray> headers; // lower-case names

    QJsonDocument json() const { return QJsonDocument::fromJson(body); }
    QJsonValue message() const { return json().object().value(QStringLiteral("message")); }
    bool hasHeader(const char* name) const { return headers.contains(QByteArray(name)); }
    QByteArray header(const char* name) const { return headers.value(QByteArray(name)); }
};

// The sign-in form as the client sends it.
QByteArray form(const QByteArray& email, const QByteArray& password)
{
    QByteArray body;
    for (const auto& field : {qMakePair(QByteArray("email_address"), email), qMakePair(QByteArray("password"), password)})
        body += "--" + Boundary + "\r\nContent-Disposition: form-data; name=\"" + field.first + "\"\r\n\r\n"
            + field.second + "\r\n";
    return body + "--" + Boundary + "--\r\n";
}

QString md5(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

} // namespace

class TstStoreSimulator : public QObject
{
    Q_OBJECT

private slots:
    void signInFormPages_data();
    void signInFormPages();
    void tokenRequest_data();
    void tokenRequest();
    void olderServiceAuthorization_data();
    void olderServiceAuthorization();
    void newerServiceAuthorization_data();
    void newerServiceAuthorization();
    void expiredTokensAreRenewedByATokenRequest();
    void libraryPages_data();
    void libraryPages();
    void titleInformation();
    void fileTaskPolling_data();
    void fileTaskPolling();
    void downloadLinkShapes_data();
    void downloadLinkShapes();
    void resumedDownloadGivesTheSameBytes_data();
    void resumedDownloadGivesTheSameBytes();
    void rangeBeyondTheEnd();
    void rangeIgnoredOutsideDownloads_data();
    void rangeIgnoredOutsideDownloads();
    void transferFaults_data();
    void transferFaults();
    void throttledTransferCanBeAbandoned();
    void transferFaultsCountDown();
    void emptyChecksumList();
    void replyFaults_data();
    void replyFaults();
    void heldReplyWaitsForItsRelease();
    void idsAsNumbers();
    void publisherUpdate();
    void collectionsRoundTrip();
    void collectionErrors_data();
    void collectionErrors();
    void updateInformationAndInstaller();
    void updateInformationEncodedOrHeld();
    void coverImages();
    void coverImageFaults();
    void requestLogAndSignal();
    void stopEndsOpenTransfers();
    void standaloneProgram();

private:
    Reply send(const QByteArray& verb, const QUrl& url, const Headers& headers = Headers(),
               const QByteArray& body = QByteArray());
    Reply older(TestStore& store, const QByteArray& verb, const QString& path, const StoreTokens& tokens,
                const Headers& extra = Headers(), const QByteArray& body = QByteArray());
    Reply newer(TestStore& store, const QByteArray& verb, const QString& path, const StoreTokens& tokens,
                const QByteArray& contentType = "application/json", const QByteArray& body = QByteArray());
    QJsonObject createTask(TestStore& store, const StoreTokens& tokens, const SampleProduct& product, int file);
    Reply download(const QString& url, const QByteArray& range = QByteArray());

    QNetworkAccessManager m_network;
};

Reply TstStoreSimulator::send(const QByteArray& verb, const QUrl& url, const Headers& headers, const QByteArray& body)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto& header : headers)
        request.setRawHeader(header.first, header.second);
    QNetworkReply* reply = nullptr;
    if (verb == "GET")
        reply = m_network.get(request);
    else if (verb == "POST")
        reply = m_network.post(request, body);
    else if (verb == "DELETE" && body.isEmpty())
        reply = m_network.deleteResource(request);
    else
        reply = m_network.sendCustomRequest(request, verb, body);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished() && !waitForSignals(finished, 1, 60000))
        qWarning("No reply in 60 s to %s %s", verb.constData(), qPrintable(url.toString()));
    Reply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.error = reply->error();
    result.body = reply->readAll();
    for (const auto& header : reply->rawHeaderPairs())
        result.headers.insert(header.first.toLower(), header.second);
    reply->deleteLater();
    return result;
}

Reply TstStoreSimulator::older(TestStore& store, const QByteArray& verb, const QString& path,
                               const StoreTokens& tokens, const Headers& extra, const QByteArray& body)
{
    Headers headers = extra;
    if (!tokens.accessToken.isEmpty())
        headers.append({"Authorization", "Bearer " + tokens.accessToken.toLatin1()});
    return send(verb, store->url(QStringLiteral("/api/v1") + path), headers, body);
}

Reply TstStoreSimulator::newer(TestStore& store, const QByteArray& verb, const QString& path,
                               const StoreTokens& tokens, const QByteArray& contentType, const QByteArray& body)
{
    Headers headers{{"accept", "application/json"}};
    if (!contentType.isEmpty())
        headers.append({"Content-Type", contentType});
    if (!tokens.jwt.isEmpty())
        headers.append({"Authorization", tokens.jwt.toLatin1()});
    // Joined as the client joins: one "/" between the base and the path.
    const QString joined = path.startsWith('/') ? path : QLatin1Char('/') + path;
    return send(verb, store->url(QStringLiteral("/api/vBeta") + joined), headers, body);
}

QJsonObject TstStoreSimulator::createTask(TestStore& store, const StoreTokens& tokens, const SampleProduct& product,
                                          int file)
{
    const Reply reply = older(store, "POST", QStringLiteral("/file_tasks?") + TaskFields, tokens,
                              {{"Content-Type", "application/x-www-form-urlencoded"}},
                              "products_id=" + product.productId.toLatin1()
                                  + "&bundle_id=" + QByteArray::number(product.files.at(file).bundleId));
    return reply.message().toObject();
}

Reply TstStoreSimulator::download(const QString& url, const QByteArray& range)
{
    Headers headers;
    if (!range.isEmpty())
        headers.append({"Range", range});
    return send("GET", QUrl(url), headers);
}

void TstStoreSimulator::signInFormPages_data()
{
    QTest::addColumn<QByteArray>("email");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<bool>("validates");
    QTest::addColumn<bool>("getsKey");

    // The second account's password holds letters of Latin-1 ("ä", "ö"):
    // the validation page reads Latin-1 bytes, the key page UTF-8 bytes.
    QTest::newRow("demo account") << QByteArray("demo@tamarindhall.test") << QByteArray("tamarind-demo") << true << true;
    QTest::newRow("e-mail in other case") << QByteArray("Demo@Tamarindhall.TEST") << QByteArray("tamarind-demo") << true
                                          << true;
    QTest::newRow("wrong password") << QByteArray("demo@tamarindhall.test") << QByteArray("tamarind") << false << false;
    QTest::newRow("unknown e-mail") << QByteArray("nobody@tamarindhall.test") << QByteArray("tamarind-demo") << false
                                    << false;
    QTest::newRow("empty fields") << QByteArray() << QByteArray() << false << false;
    QTest::newRow("Latin-1 bytes") << QByteArray("latin@tamarindhall.test") << QString::fromUtf8("pässwört").toLatin1()
                                   << true << false;
    QTest::newRow("UTF-8 bytes") << QByteArray("latin@tamarindhall.test") << QString::fromUtf8("pässwört").toUtf8()
                                 << false << true;
}

void TstStoreSimulator::signInFormPages()
{
    QFETCH(QByteArray, email);
    QFETCH(QByteArray, password);
    QFETCH(bool, validates);
    QFETCH(bool, getsKey);
    TestStore store(TestStore::smallLibrary(1));
    QVERIFY(store.isRunning());
    const StoreAccount latin = store->addAccount(QStringLiteral("latin@tamarindhall.test"), QString::fromUtf8("pässwört"));
    const QByteArray body = form(email, password);
    const Headers headers{{"Content-Type", "multipart/form-data; boundary=" + Boundary},
                          {"Content-Length", QByteArray::number(body.size())}};

    const Reply validation = send("POST", store->url(QStringLiteral("/validate_login_credentials.php")), headers, body);
    QCOMPARE(validation.status, 200);
    QVERIFY(validation.hasHeader("content-length"));
    const QJsonArray answer = validation.json().array();
    QCOMPARE(answer.size(), 4);
    QCOMPARE(answer.at(0).toString(), QStringLiteral("password"));
    QVERIFY(answer.at(1).isBool());
    QCOMPARE(answer.at(1).toBool(), validates);
    QCOMPARE(answer.at(2).toString(), QStringLiteral("Locked"));
    QVERIFY(answer.at(3).isBool());

    const Reply key = send("POST", store->url(QStringLiteral("/create_account_app.php")), headers, body);
    QCOMPARE(key.status, 200);
    const QJsonObject envelope = key.json().object();
    if (getsKey) {
        QCOMPARE(envelope.value("status").toString(), QStringLiteral("success"));
        const QString expected = email.startsWith("latin") ? latin.applicationKey : store->demoAccount().applicationKey;
        QCOMPARE(envelope.value("message").toObject().value("key").toString(), expected);
    } else {
        QCOMPARE(envelope.value("status").toString(), QStringLiteral("error"));
        QVERIFY(!envelope.value("message").toString().isEmpty());
    }

    // The log holds the form's bytes and headers as sent.
    const QList<StoreRequest> logged = store->requests(QStringLiteral("/validate_login_credentials.php"));
    QCOMPARE(logged.size(), 1);
    QCOMPARE(logged.first().body, body);
    QCOMPARE(logged.first().header("content-type"), "multipart/form-data; boundary=" + Boundary);
    QVERIFY(!logged.first().hasHeader("Authorization"));
}

void TstStoreSimulator::tokenRequest_data()
{
    QTest::addColumn<QByteArray>("authorization");
    QTest::addColumn<int>("status");

    QTest::newRow("demo key") << QByteArray("Bearer d3m0a9f1c4e8b2d7a6f0c3e9b1d5a8f2") << 200;
    QTest::newRow("wrong key") << QByteArray("Bearer 0000") << 401;
    QTest::newRow("key without scheme") << QByteArray("d3m0a9f1c4e8b2d7a6f0c3e9b1d5a8f2") << 401;
    QTest::newRow("no header") << QByteArray() << 401;
}

void TstStoreSimulator::tokenRequest()
{
    QFETCH(QByteArray, authorization);
    QFETCH(int, status);
    TestStore store(TestStore::smallLibrary(1));
    QCOMPARE(store->demoAccount().applicationKey, QStringLiteral("d3m0a9f1c4e8b2d7a6f0c3e9b1d5a8f2"));
    Headers headers{{"Content-Type", "application/json"}};
    if (!authorization.isEmpty())
        headers.append({"Authorization", authorization});
    const Reply reply = send("POST", store->url(QStringLiteral("/api/v1/token?fields=first_name,last_name,customers_id,jwt")),
                             headers);
    QCOMPARE(reply.status, status);
    QVERIFY(reply.hasHeader("content-length"));
    const QJsonObject envelope = reply.json().object();
    if (status != 200) {
        QCOMPARE(envelope.value("status").toString(), QStringLiteral("error"));
        return;
    }
    QCOMPARE(envelope.value("status").toString(), QStringLiteral("success"));
    const QJsonObject message = envelope.value("message").toObject();
    for (const char* field : {"access_token", "jwt", "customers_id", "first_name", "last_name"})
        QVERIFY2(message.value(field).isString(), field);
    QCOMPARE(message.value("customers_id").toString(), QStringLiteral("48151"));
    QCOMPARE(message.value("first_name").toString(), QString::fromUtf8("Zoë"));
    QCOMPARE(message.value("jwt").toString().count('.'), 2);
    // The tokens handed out work on their services.
    const StoreTokens tokens{message.value("access_token").toString(), message.value("jwt").toString(), QString()};
    QCOMPARE(older(store, "GET", QStringLiteral("/customers/48151/products?page=1&per_page=10"), tokens).status, 200);
    QCOMPARE(newer(store, "GET", QStringLiteral("product_lists?page=1&pageSize=65536"), tokens).status, 200);
}

void TstStoreSimulator::olderServiceAuthorization_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("credential"); // "token", "none", "jwt", "expired"
    QTest::addColumn<int>("status");

    const QStringList paths{QStringLiteral("/customers/48151/products?page=1&per_page=10"),
                            QStringLiteral("/products/%1")};
    for (const QString& path : paths) {
        const QByteArray name = path.section('/', 1, 1).toLatin1();
        QTest::newRow(name + ", access token") << path << "token" << 200;
        QTest::newRow(name + ", none") << path << "none" << 401;
        QTest::newRow(name + ", JWT instead") << path << "jwt" << 401;
        QTest::newRow(name + ", expired") << path << "expired" << 401;
    }
    QTest::newRow("another customer's library") << QStringLiteral("/customers/1/products?page=1&per_page=10")
                                                << "token" << 403;
}

void TstStoreSimulator::olderServiceAuthorization()
{
    QFETCH(QString, path);
    QFETCH(QString, credential);
    QFETCH(int, status);
    TestStore store(TestStore::smallLibrary(2));
    const StoreTokens tokens = store.signIn();
    QVERIFY(tokens.isValid());
    StoreTokens used = tokens;
    if (credential == "none")
        used = StoreTokens();
    else if (credential == "jwt")
        used.accessToken = tokens.jwt;
    else if (credential == "expired")
        store->expireAccessTokens();
    const QString target = path.contains("%1") ? path.arg(store->products().first().productId) : path;
    const Reply reply = older(store, "GET", target, used, {{"Content-Type", "application/json"}});
    QCOMPARE(reply.status, status);
    // The older service's envelope, also on failure.
    QCOMPARE(reply.json().object().value("status").toString(),
             status == 200 ? QStringLiteral("success") : QStringLiteral("error"));
}

void TstStoreSimulator::newerServiceAuthorization_data()
{
    QTest::addColumn<QString>("credential");
    QTest::addColumn<int>("status");

    QTest::newRow("JWT alone") << "jwt" << 200;
    QTest::newRow("Bearer JWT") << "bearer" << 401;
    QTest::newRow("access token") << "access" << 401;
    QTest::newRow("none") << "none" << 401;
    QTest::newRow("expired") << "expired" << 401;
}

void TstStoreSimulator::newerServiceAuthorization()
{
    QFETCH(QString, credential);
    QFETCH(int, status);
    TestStore store(TestStore::smallLibrary(2));
    const StoreTokens tokens = store.signIn();
    StoreTokens used = tokens;
    if (credential == "bearer")
        used.jwt = QStringLiteral("Bearer ") + tokens.jwt;
    else if (credential == "access")
        used.jwt = tokens.accessToken;
    else if (credential == "none")
        used = StoreTokens();
    else if (credential == "expired")
        store->expireJwts();
    const Reply reply = newer(store, "GET", QStringLiteral("product_lists?page=1&pageSize=65536"), used);
    QCOMPARE(reply.status, status);
    if (status == 200) {
        QVERIFY(reply.json().isArray());
    } else {
        const QJsonObject error = reply.json().object().value("error").toObject();
        QCOMPARE(error.value("status").toInt(), status);
        QVERIFY(!error.value("message").toString().isEmpty());
    }
}

void TstStoreSimulator::expiredTokensAreRenewedByATokenRequest()
{
    TestStore store(TestStore::smallLibrary(2));
    const StoreTokens first = store.signIn();
    store->expireAccessTokens();
    const QString page = QStringLiteral("/customers/48151/products?page=1&per_page=10");
    QCOMPARE(older(store, "GET", page, first).status, 401);
    // The JWT was not expired with the access token.
    QCOMPARE(newer(store, "GET", QStringLiteral("product_lists"), first).status, 200);
    const Reply token = send("POST", store->url(QStringLiteral("/api/v1/token")),
                             {{"Authorization", "Bearer " + store->demoAccount().applicationKey.toLatin1()}});
    QCOMPARE(token.status, 200);
    const QString renewed = token.message().toObject().value("access_token").toString();
    QVERIFY(renewed != first.accessToken);
    QCOMPARE(older(store, "GET", page, StoreTokens{renewed, QString(), QString()}).status, 200);
    QCOMPARE(store->requests(QStringLiteral("/api/v1/token")).size(), 1);
}

void TstStoreSimulator::libraryPages_data()
{
    QTest::addColumn<int>("products");
    QTest::addColumn<int>("perPage");
    QTest::addColumn<QList<int>>("pageSizes");

    QTest::newRow("25 by 10") << 25 << 10 << QList<int>{10, 10, 5};
    QTest::newRow("20 by 10: an empty third page") << 20 << 10 << QList<int>{10, 10, 0};
    QTest::newRow("9 by 10") << 9 << 10 << QList<int>{9};
    QTest::newRow("empty library") << 0 << 10 << QList<int>{0};
}

void TstStoreSimulator::libraryPages()
{
    QFETCH(int, products);
    QFETCH(int, perPage);
    QFETCH(QList<int>, pageSizes);
    TestStore store(TestStore::smallLibrary(products));
    const StoreTokens tokens = store.signIn();
    QStringList ids;
    for (int page = 1; page <= pageSizes.size(); ++page) {
        const Reply reply = older(store, "GET",
                                  QStringLiteral("/customers/%1/products?page=%2&per_page=%3&")
                                          .arg(tokens.customerId)
                                          .arg(page)
                                          .arg(perPage)
                                      + LibraryQuery,
                                  tokens, {{"Content-Type", "application/json"}});
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.header("content-length").toInt(), reply.body.size());
        QVERIFY(reply.message().isArray());
        const QJsonArray items = reply.message().toArray();
        QCOMPARE(items.size(), pageSizes.at(page - 1));
        for (const QJsonValue& item : items)
            ids << item.toObject().value("products_id").toString();
    }
    QStringList expected;
    for (const SampleProduct& product : store->products())
        expected << product.productId;
    QCOMPARE(ids, expected);
}

void TstStoreSimulator::titleInformation()
{
    TestStore store(TestStore::smallLibrary(3));
    const StoreTokens tokens = store.signIn();
    const SampleProduct product = store->products().at(1);
    const Reply reply = older(store, "GET", QStringLiteral("/products/") + product.productId, tokens,
                              {{"Content-Type", "application/json"}});
    QCOMPARE(reply.status, 200);
    const QJsonObject message = reply.message().toObject();
    QCOMPARE(message.value("products_id").toString(), product.productId);
    QCOMPARE(message.value("publishers_name").toString(), product.publisher);
    QVERIFY(message.value("cover_url_fullsize").toString().startsWith(store.baseUrl().toString()));
    QVERIFY(message.value("products_thumbnail100").toString().startsWith(store.baseUrl().toString()));
    const QJsonArray files = message.value("files").toArray();
    QCOMPARE(files.size(), product.files.size());
    for (int i = 0; i < files.size(); ++i) {
        QCOMPARE(files.at(i).toObject().value("filename").toString(), product.files.at(i).fileName);
        QCOMPARE(files.at(i).toObject().value("checksums").toArray().at(0).toObject().value("checksum").toString(),
                 store->fileChecksum(product.productId, product.files.at(i).bundleId));
    }

    const Reply missing = older(store, "GET", QStringLiteral("/products/1"), tokens);
    QCOMPARE(missing.status, 404);
    QCOMPARE(missing.json().object().value("status").toString(), QStringLiteral("error"));
}

void TstStoreSimulator::fileTaskPolling_data()
{
    QTest::addColumn<int>("pollsBeforeComplete");
    QTest::addColumn<int>("polls");

    QTest::newRow("complete at once") << 0 << 1;
    QTest::newRow("one poll first") << 1 << 3;
    QTest::newRow("three polls first") << 3 << 5;
    QTest::newRow("never") << -1 << 8;
}

void TstStoreSimulator::fileTaskPolling()
{
    QFETCH(int, pollsBeforeComplete);
    QFETCH(int, polls);
    TestStore store(TestStore::smallLibrary(2));
    const StoreTokens tokens = store.signIn();
    const SampleProduct product = store->products().first();
    FileFaults faults;
    faults.pollsBeforeComplete = pollsBeforeComplete;
    store->setFileFaults(product.productId, product.files.first().bundleId, faults);

    const QJsonObject task = createTask(store, tokens, product, 0);
    QVERIFY(task.value("file_tasks_id").isString());
    QVERIFY(task.value("download_url").toString().startsWith(store.baseUrl().toString()));
    QCOMPARE(task.value("last_modified").toString(), SampleLibrary::storeDateTime(product.files.first().lastModified));
    QCOMPARE(task.value("checksums").toArray().at(0).toObject().value("checksum").toString(),
             store->fileChecksum(product.productId, product.files.first().bundleId));
    QCOMPARE(task.value("progress").toString() == QLatin1String("Complete"), pollsBeforeComplete == 0);
    // Before "Complete" the link leads nowhere.
    if (pollsBeforeComplete != 0)
        QCOMPARE(download(task.value("download_url").toString()).status, 404);

    QStringList progress;
    for (int i = 0; i < polls; ++i) {
        const Reply poll = older(store, "GET",
                                 QStringLiteral("/file_tasks/%1?%2,filename")
                                     .arg(task.value("file_tasks_id").toString(), TaskFields),
                                 tokens);
        QCOMPARE(poll.status, 200);
        const QJsonObject message = poll.message().toObject();
        QCOMPARE(message.value("filename").toString(), product.files.first().fileName);
        QVERIFY(message.value("checksums").isArray());
        progress << message.value("progress").toString();
    }
    QStringList expected;
    for (int i = 0; i < polls; ++i)
        expected << (pollsBeforeComplete >= 0 && i >= pollsBeforeComplete ? QStringLiteral("Complete")
                                                                          : QStringLiteral("Processing"));
    QCOMPARE(progress, expected);
    QCOMPARE(download(task.value("download_url").toString()).status, pollsBeforeComplete < 0 ? 404 : 200);
}

void TstStoreSimulator::downloadLinkShapes_data()
{
    QTest::addColumn<bool>("onlyWhenComplete");
    QTest::addColumn<QString>("origin"); // "localhost": http://localhost:<port>
    QTest::addColumn<QString>("query");

    QTest::newRow("link only once complete") << true << QString() << QString();
    QTest::newRow("another origin") << false << QStringLiteral("localhost") << QString();
    QTest::newRow("signed link") << false << QString() << QStringLiteral("token=a%2Bb&expires=1700000000");
}

void TstStoreSimulator::downloadLinkShapes()
{
    QFETCH(bool, onlyWhenComplete);
    QFETCH(QString, origin);
    QFETCH(QString, query);
    TestStore store(TestStore::smallLibrary(1));
    const StoreTokens tokens = store.signIn();
    const SampleProduct sample = store->products().first();
    FileFaults faults;
    faults.pollsBeforeComplete = 1;
    faults.linkOnlyWhenComplete = onlyWhenComplete;
    if (origin == QLatin1String("localhost"))
        faults.linkOrigin = QStringLiteral("http://localhost:%1").arg(store->port());
    faults.linkQuery = query;
    store->setFileFaults(sample.productId, sample.files.first().bundleId, faults);

    const QJsonObject task = createTask(store, tokens, sample, 0);
    QCOMPARE(task.contains("download_url"), !onlyWhenComplete);
    const QString poll = QStringLiteral("/file_tasks/%1?%2,filename").arg(task.value("file_tasks_id").toString(), TaskFields);
    const QJsonObject first = older(store, "GET", poll, tokens).message().toObject();
    QCOMPARE(first.value("progress").toString(), QStringLiteral("Processing"));
    QCOMPARE(first.contains("download_url"), !onlyWhenComplete);
    const QJsonObject complete = older(store, "GET", poll, tokens).message().toObject();
    QCOMPARE(complete.value("progress").toString(), QStringLiteral("Complete"));
    const QString link = complete.value("download_url").toString();
    QVERIFY(link.startsWith(faults.linkOrigin.isEmpty() ? store.baseUrl().toString() : faults.linkOrigin));
    if (!query.isEmpty())
        QVERIFY(link.endsWith(QLatin1Char('?') + query));

    const Reply body = download(link);
    QCOMPARE(body.status, 200);
    QCOMPARE(md5(body.body), store->fileChecksum(sample.productId, sample.files.first().bundleId));
    QCOMPARE(store->requests(QStringLiteral("/downloads/")).first().query, query.toLatin1());
}

void TstStoreSimulator::resumedDownloadGivesTheSameBytes_data()
{
    QTest::addColumn<int>("product");
    QTest::addColumn<qint64>("firstPart"); // -1: half

    QTest::newRow("one byte, then the rest") << 0 << qint64(1);
    QTest::newRow("half, then the rest") << 0 << qint64(-1);
    QTest::newRow("all but one byte") << 1 << qint64(-2);
    QTest::newRow("large file, half") << 2 << qint64(-1);
}

void TstStoreSimulator::resumedDownloadGivesTheSameBytes()
{
    QFETCH(int, product);
    QFETCH(qint64, firstPart);
    SampleLibrary::Options options = TestStore::smallLibrary(3);
    options.largeFiles = product == 2;
    TestStore store(options);
    const StoreTokens tokens = store.signIn();
    const SampleProduct sample = store->products().at(product);
    const SampleFile file = sample.files.first();
    const QString checksum = store->fileChecksum(sample.productId, file.bundleId);
    const QString url = createTask(store, tokens, sample, 0).value("download_url").toString();

    const Reply full = download(url);
    QCOMPARE(full.status, 200);
    QCOMPARE(full.header("content-length").toLongLong(), qint64(full.body.size()));
    QCOMPARE(full.header("content-type"), SampleContent::mimeType(file.kind));
    QCOMPARE(md5(full.body), checksum);
    const qint64 size = full.body.size();
    const qint64 split = firstPart == -1 ? size / 2 : firstPart == -2 ? size - 1 : firstPart;

    // The first part arrives through a transfer that breaks off.
    FileFaults faults;
    faults.dropAfterBytes = split;
    faults.transfers = 1;
    store->setFileFaults(sample.productId, file.bundleId, faults);
    // (Qt's HTTP client sees the early end as an error or, when it notices
    // the closed connection first, as an end: the body is short either way.)
    const Reply broken = download(url);
    QCOMPARE(broken.header("content-length").toLongLong(), size);
    QCOMPARE(qint64(broken.body.size()), split);

    const Reply rest = download(url, "bytes=" + QByteArray::number(split) + "-");
    QCOMPARE(rest.status, 206);
    QCOMPARE(rest.header("content-range"), QStringLiteral("bytes %1-%2/%3").arg(split).arg(size - 1).arg(size).toLatin1());
    QCOMPARE(rest.header("content-length").toLongLong(), size - split);
    const QByteArray joined = broken.body + rest.body;
    QCOMPARE(joined.size(), full.body.size());
    QVERIFY(joined == full.body);
    QCOMPARE(md5(joined), checksum);
}

void TstStoreSimulator::rangeBeyondTheEnd()
{
    TestStore store(TestStore::smallLibrary(1));
    const StoreTokens tokens = store.signIn();
    const SampleProduct sample = store->products().first();
    const QString url = createTask(store, tokens, sample, 0).value("download_url").toString();
    const qint64 size = store->fileContent(sample.productId, sample.files.first().bundleId).size();
    const Reply reply = download(url, "bytes=" + QByteArray::number(size) + "-");
    QCOMPARE(reply.status, 416);
    QCOMPARE(reply.header("content-range"), "bytes */" + QByteArray::number(size));
}

void TstStoreSimulator::rangeIgnoredOutsideDownloads_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::newRow("update information") << "/library-client/current-version-linux.txt" << 200;
    QTest::newRow("macOS update information") << "/library-client/current-version-osx.txt" << 200;
    QTest::newRow("installer") << "/library-client/Tamarindhall-3.2.4.0.deb" << 200;
    QTest::newRow("macOS installer") << "/library-client/Tamarindhall-3.2.4.0.dmg" << 200;
    QTest::newRow("error reply") << "/api/v1/customers/48151/products" << 401;
}

void TstStoreSimulator::rangeIgnoredOutsideDownloads()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    // Only file downloads answer a range; elsewhere it is ignored, and the
    // whole body comes as it is, never a part of it under a full status.
    TestStore store(TestStore::smallLibrary(1));
    const Reply full = download(store->url(path).toString());
    QCOMPARE(full.status, status);
    QVERIFY(full.body.size() > 20);
    const Reply ranged = download(store->url(path).toString(), "bytes=10-19");
    QCOMPARE(ranged.status, status);
    QVERIFY(!ranged.hasHeader("content-range"));
    QCOMPARE(ranged.header("content-length").toLongLong(), qint64(full.body.size()));
    QVERIFY(ranged.body == full.body);
}

void TstStoreSimulator::transferFaults_data()
{
    QTest::addColumn<QString>("fault");

    QTest::newRow("connection dropped") << "drop";
    QTest::newRow("range ignored") << "ignoreRange";
    QTest::newRow("no content length") << "noContentLength";
    QTest::newRow("wrong content") << "wrongContent";
}

void TstStoreSimulator::transferFaults()
{
    QFETCH(QString, fault);
    TestStore store(TestStore::smallLibrary(1));
    const StoreTokens tokens = store.signIn();
    const SampleProduct sample = store->products().first();
    const SampleFile file = sample.files.first();
    const QByteArray content = store->fileContent(sample.productId, file.bundleId);
    const QString checksum = store->fileChecksum(sample.productId, file.bundleId);
    FileFaults faults;
    faults.dropAfterBytes = fault == "drop" ? 1000 : -1;
    faults.ignoreRange = fault == "ignoreRange";
    faults.noContentLength = fault == "noContentLength";
    faults.wrongContent = fault == "wrongContent";
    store->setFileFaults(sample.productId, file.bundleId, faults);
    const QString url = createTask(store, tokens, sample, 0).value("download_url").toString();

    if (fault == "drop") {
        // The headers promise the whole file; the body ends after 1000 bytes.
        const Reply reply = download(url);
        QCOMPARE(reply.header("content-length").toLongLong(), qint64(content.size()));
        QCOMPARE(reply.body, content.left(1000));
    } else if (fault == "ignoreRange") {
        const Reply reply = download(url, "bytes=100-");
        QCOMPARE(reply.status, 200);
        QVERIFY(!reply.hasHeader("content-range"));
        QVERIFY(reply.body == content);
    } else if (fault == "noContentLength") {
        const Reply reply = download(url);
        QCOMPARE(reply.status, 200);
        QVERIFY(!reply.hasHeader("content-length"));
        QVERIFY(reply.body == content);
        // The size stays unknown while the body arrives (slowly here, so
        // that the transfer is seen before its end).
        faults.bytesPerSecond = 8192;
        store->setFileFaults(sample.productId, file.bundleId, faults);
        QNetworkReply* live = m_network.get(QNetworkRequest(QUrl(url)));
        QSignalSpy progress(live, &QNetworkReply::downloadProgress);
        QVERIFY(waitForSignals(progress, 1, 30000));
        QVERIFY(!live->isFinished());
        QCOMPARE(progress.first().at(1).toLongLong(), qint64(-1));
        live->abort();
        live->deleteLater();
    } else if (fault == "wrongContent") {
        const Reply reply = download(url);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body.size(), content.size());
        QVERIFY(md5(reply.body) != checksum);
        QCOMPARE(md5(content), checksum);
    }
}

void TstStoreSimulator::throttledTransferCanBeAbandoned()
{
    TestStore store(TestStore::smallLibrary(1));
    const StoreTokens tokens = store.signIn();
    const SampleProduct sample = store->products().first();
    FileFaults faults;
    faults.bytesPerSecond = 4096;
    store->setFileFaults(sample.productId, sample.files.first().bundleId, faults);
    const QString url = createTask(store, tokens, sample, 0).value("download_url").toString();
    const qint64 size = store->fileContent(sample.productId, sample.files.first().bundleId).size();

    // A throttled body arrives in small pieces: the reply is still running
    // when its first piece is there, and can be abandoned like a pause.
    QNetworkReply* reply = m_network.get(QNetworkRequest(QUrl(url)));
    QSignalSpy progress(reply, &QNetworkReply::downloadProgress);
    QVERIFY(waitForSignals(progress, 1, 30000));
    QVERIFY(!reply->isFinished());
    QVERIFY(progress.last().at(0).toLongLong() < size);
    QCOMPARE(progress.last().at(1).toLongLong(), size);
    reply->abort();
    QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
    reply->deleteLater();
}

void TstStoreSimulator::transferFaultsCountDown()
{
    TestStore store(TestStore::smallLibrary(1));
    const StoreTokens tokens = store.signIn();
    const SampleProduct sample = store->products().first();
    FileFaults faults;
    faults.wrongContent = true;
    faults.transfers = 2;
    store->setFileFaults(sample.productId, sample.files.first().bundleId, faults);
    const QString checksum = store->fileChecksum(sample.productId, sample.files.first().bundleId);
    const QString url = createTask(store, tokens, sample, 0).value("download_url").toString();
    QVERIFY(md5(download(url).body) != checksum);
    QVERIFY(md5(download(url).body) != checksum);
    QCOMPARE(md5(download(url).body), checksum);
}

void TstStoreSimulator::emptyChecksumList()
{
    TestStore store(TestStore::smallLibrary(2));
    const StoreTokens tokens = store.signIn();
    const SampleProduct sample = store->products().first();
    FileFaults faults;
    faults.emptyChecksums = true;
    store->setFileFaults(sample.productId, sample.files.first().bundleId, faults);

    const Reply page = older(store, "GET", QStringLiteral("/customers/48151/products?page=1&per_page=10&") + LibraryQuery,
                             tokens);
    const QJsonArray products = page.message().toArray();
    QCOMPARE(products.at(0).toObject().value("files").toArray().at(0).toObject().value("checksums").toArray().size(), 0);
    QCOMPARE(products.at(1).toObject().value("files").toArray().at(0).toObject().value("checksums").toArray().size(), 1);
    const Reply title = older(store, "GET", QStringLiteral("/products/") + sample.productId, tokens);
    QVERIFY(title.message().toObject().value("files").toArray().at(0).toObject().value("checksums").toArray().isEmpty());
    const QJsonObject task = createTask(store, tokens, sample, 0);
    QVERIFY(task.value("checksums").isArray());
    QVERIFY(task.value("checksums").toArray().isEmpty());
}

void TstStoreSimulator::replyFaults_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("body"); // ReplyFault::Body
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expectedKind"); // "older", "newer", "empty", "array", "html", "redirect"

    const QString library = QStringLiteral("/api/v1/customers/48151/products?page=1&per_page=10");
    const QString lists = QStringLiteral("/api/vBeta/product_lists");
    QTest::newRow("401 on the older service") << 401 << int(ReplyFault::Body::Json) << library << "older";
    QTest::newRow("401 on the newer service") << 401 << int(ReplyFault::Body::Json) << lists << "newer";
    QTest::newRow("500 with JSON") << 500 << int(ReplyFault::Body::Json) << library << "older";
    QTest::newRow("500 without body") << 500 << int(ReplyFault::Body::Empty) << library << "empty";
    QTest::newRow("502 HTML page") << 502 << int(ReplyFault::Body::Html) << lists << "html";
    QTest::newRow("500 with a JSON array") << 500 << int(ReplyFault::Body::JsonArray) << library << "array";
    QTest::newRow("redirect") << 302 << int(ReplyFault::Body::Empty) << library << "redirect";
}

void TstStoreSimulator::replyFaults()
{
    QFETCH(int, status);
    QFETCH(int, body);
    QFETCH(QString, path);
    QFETCH(QString, expectedKind);
    TestStore store(TestStore::smallLibrary(2));
    const StoreTokens tokens = store.signIn();
    const Headers headers{{"Authorization", path.startsWith("/api/v1") ? "Bearer " + tokens.accessToken.toLatin1()
                                                                          : tokens.jwt.toLatin1()}};
    // A fault for another path is left for its own request.
    store->failNextRequest(503, ReplyFault::Body::Json, QStringLiteral("/api/v1/file_tasks"));
    if (expectedKind == "redirect")
        store->redirectNextRequest("http://127.0.0.1:1/moved", path.section('?', 0, 0));
    else
        store->failNextRequest(status, ReplyFault::Body(body), path.section('?', 0, 0));

    const Reply reply = send("GET", store->url(path), headers);
    QCOMPARE(reply.status, status);
    QVERIFY(reply.hasHeader("content-length"));
    if (expectedKind == "older") {
        QCOMPARE(reply.json().object().value("status").toString(), QStringLiteral("error"));
    } else if (expectedKind == "newer") {
        QCOMPARE(reply.json().object().value("error").toObject().value("status").toInt(), status);
    } else if (expectedKind == "empty" || expectedKind == "redirect") {
        QVERIFY(reply.body.isEmpty());
        QCOMPARE(reply.header("content-length"), QByteArray("0"));
    } else if (expectedKind == "array") {
        QVERIFY(reply.json().isArray());
    } else if (expectedKind == "html") {
        QVERIFY(reply.header("content-type").startsWith("text/html"));
        QVERIFY(QJsonDocument::fromJson(reply.body).isNull());
    }
    if (expectedKind == "redirect")
        QCOMPARE(reply.header("location"), QByteArray("http://127.0.0.1:1/moved"));

    // Used once: the same request is answered normally now.
    QCOMPARE(send("GET", store->url(path), headers).status, 200);
    QCOMPARE(store->requests(path.section('?', 0, 0)).first().status, status);
}

void TstStoreSimulator::heldReplyWaitsForItsRelease()
{
    TestStore store(TestStore::smallLibrary(2));
    const StoreTokens tokens = store.signIn();
    const QString path = QStringLiteral("/api/v1/products/") + store->products().first().productId;
    ReplyFault fault;
    fault.pathPrefix = path;
    fault.status = 401;
    fault.held = true;
    store->injectReplyFault(fault);

    QNetworkRequest request(store->url(path));
    request.setRawHeader("Authorization", "Bearer " + tokens.accessToken.toLatin1());
    QNetworkReply* reply = m_network.get(request);
    QTRY_COMPARE(store->heldReplies(), 1);
    // Other requests are served meanwhile.
    QCOMPARE(older(store, "GET", path.mid(7), tokens).status, 200);
    QVERIFY(!reply->isFinished());
    QVERIFY(store->requests(path).size() == 1);

    store->releaseHeldReplies();
    QTRY_VERIFY(reply->isFinished());
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
    QCOMPARE(store->heldReplies(), 0);
    reply->deleteLater();

    // A held reply that is never released does not keep stop() waiting.
    store->injectReplyFault(fault);
    QNetworkReply* abandoned = m_network.get(request);
    QTRY_COMPARE(store->heldReplies(), 1);
    store->stop();
    QTRY_VERIFY(abandoned->isFinished());
    abandoned->deleteLater();
}

void TstStoreSimulator::idsAsNumbers()
{
    TestStore store(TestStore::smallLibrary(1));
    store->setIdsAsNumbers(true);
    const Reply token = send("POST", store->url(QStringLiteral("/api/v1/token?fields=customers_id")),
                             {{"Content-Type", "application/json"},
                              {"Authorization", "Bearer " + store->demoAccount().applicationKey.toLatin1()}});
    const QJsonValue customer = token.message().toObject().value("customers_id");
    QVERIFY(customer.isDouble());
    QCOMPARE(qint64(customer.toDouble()), store->demoAccount().customerId.toLongLong());

    const StoreTokens tokens = store.signIn();
    const SampleProduct product = store->products().first();
    const QJsonValue task = createTask(store, tokens, product, 0).value("file_tasks_id");
    QVERIFY(task.isDouble());
    // The number names the task like its text.
    const Reply poll = older(store, "GET", QStringLiteral("/file_tasks/%1?%2").arg(qint64(task.toDouble())).arg(TaskFields),
                             tokens);
    QCOMPARE(poll.status, 200);
    QVERIFY(poll.message().toObject().value("file_tasks_id").isDouble());

    store->setIdsAsNumbers(false);
    QVERIFY(createTask(store, tokens, product, 0).value("file_tasks_id").isString());
}

void TstStoreSimulator::publisherUpdate()
{
    TestStore store(TestStore::smallLibrary(2));
    const StoreTokens tokens = store.signIn();
    const SampleProduct before = store->products().at(1);
    const SampleFile file = before.files.first();
    const QString oldChecksum = store->fileChecksum(before.productId, file.bundleId);
    QVERIFY(store->publishUpdate(before.productId, file.bundleId));
    QVERIFY(!store->publishUpdate(before.productId, -1));

    const Reply title = older(store, "GET", QStringLiteral("/products/") + before.productId, tokens);
    const QJsonObject listed = title.message().toObject().value("files").toArray().at(0).toObject();
    const QString newChecksum = listed.value("checksums").toArray().at(0).toObject().value("checksum").toString();
    QVERIFY(newChecksum != oldChecksum);
    QVERIFY(listed.value("last_modified").toString() > SampleLibrary::storeDateTime(file.lastModified));

    const QJsonObject task = createTask(store, tokens, before, 0);
    QCOMPARE(task.value("last_modified").toString(), listed.value("last_modified").toString());
    QCOMPARE(md5(download(task.value("download_url").toString()).body), newChecksum);
}

void TstStoreSimulator::collectionsRoundTrip()
{
    TestStore store(TestStore::smallLibrary(8));
    const StoreTokens tokens = store.signIn();
    const QVector<SampleProduct> products = store->products();

    // The sample collections, with their members.
    const Reply lists = newer(store, "GET", QStringLiteral("product_lists?page=1&pageSize=65536"), tokens);
    QCOMPARE(lists.status, 200);
    const QJsonArray listArray = lists.json().array();
    QCOMPARE(listArray.size(), store->collections().size());
    QVERIFY(listArray.size() >= 2);
    const QJsonObject favourites = listArray.at(0).toObject();
    QVERIFY(favourites.value("productListId").isString());
    QCOMPARE(favourites.value("name").toString(), QStringLiteral("Favourites"));
    const Reply members =
        newer(store, "GET",
              QStringLiteral("/product_list_items?page=1&pageSize=65536&productListId=")
                  + favourites.value("productListId").toString(),
              tokens);
    QCOMPARE(members.status, 200);
    QCOMPARE(members.json().array().size(), favourites.value("itemCount").toInt());
    QVERIFY(members.json().array().at(0).toObject().value("productListItemId").isString());
    QVERIFY(members.json().array().at(0).toObject().value("productId").isString());

    // Create, rename, add, remove, delete, as the client writes its bodies.
    const Reply created = newer(store, "POST", QStringLiteral("product_lists"), tokens, "application/json",
                                QString::fromUtf8(R"({"name":"Ünïcode \"quoted\""})").toUtf8());
    QCOMPARE(created.status, 201);
    const QString id = created.json().object().value("productListId").toString();
    QVERIFY(!id.isEmpty());
    QCOMPARE(created.json().object().value("name").toString(), QString::fromUtf8("Ünïcode \"quoted\""));

    const Reply renamed = newer(store, "PATCH", QStringLiteral("product_lists/") + id, tokens,
                                "application/vnd.api+json", R"({"data":{"attributes":{"name":"Renamed"}}})");
    QCOMPARE(renamed.status, 200);
    QCOMPARE(renamed.json().object().value("name").toString(), QStringLiteral("Renamed"));

    const QByteArray addBody = "{\"productId\":" + products.at(6).productId.toLatin1() + ", \"productListId\":"
        + id.toLatin1() + "}";
    const Reply added = newer(store, "POST", QStringLiteral("product_list_items"), tokens, "application/json", addBody);
    QCOMPARE(added.status, 201);
    const QString itemId = added.json().object().value("productListItemId").toString();
    QVERIFY(!itemId.isEmpty());
    QCOMPARE(store->collections().last().name, QStringLiteral("Renamed"));
    QCOMPARE(store->collections().last().items, (QList<QPair<QString, QString>>{{products.at(6).productId, itemId}}));

    const Reply removed = newer(store, "DELETE", QStringLiteral("product_list_items/") + itemId, tokens);
    QCOMPARE(removed.status, 204);
    QVERIFY(removed.body.isEmpty());
    QVERIFY(store->collections().last().items.isEmpty());

    const Reply deleted = newer(store, "DELETE", QStringLiteral("product_lists/") + id, tokens);
    QCOMPARE(deleted.status, 204);
    QCOMPARE(store->collections().size(), listArray.size());
}

void TstStoreSimulator::collectionErrors_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");

    QTest::newRow("duplicate name") << QByteArray("POST") << "product_lists" << QByteArray("application/json")
                                    << QByteArray(R"({"name":"Favourites"})") << 422;
    QTest::newRow("empty name") << QByteArray("POST") << "product_lists" << QByteArray("application/json")
                                << QByteArray(R"({"name":""})") << 422;
    QTest::newRow("rename as plain JSON") << QByteArray("PATCH") << "product_lists/8101"
                                          << QByteArray("application/json")
                                          << QByteArray(R"({"data":{"attributes":{"name":"X"}}})") << 415;
    QTest::newRow("rename unknown list") << QByteArray("PATCH") << "product_lists/1"
                                         << QByteArray("application/vnd.api+json")
                                         << QByteArray(R"({"data":{"attributes":{"name":"X"}}})") << 404;
    QTest::newRow("remove unknown list") << QByteArray("DELETE") << "product_lists/1" << QByteArray("application/json")
                                         << QByteArray() << 404;
    QTest::newRow("add unknown product") << QByteArray("POST") << "product_list_items"
                                         << QByteArray("application/json")
                                         << QByteArray(R"({"productId":1, "productListId":8101})") << 404;
    QTest::newRow("remove unknown item") << QByteArray("DELETE") << "product_list_items/1"
                                         << QByteArray("application/json") << QByteArray() << 404;
    QTest::newRow("members of unknown list") << QByteArray("GET") << "product_list_items?productListId=1"
                                             << QByteArray("application/json") << QByteArray() << 404;
}

void TstStoreSimulator::collectionErrors()
{
    QFETCH(QByteArray, verb);
    QFETCH(QString, path);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    TestStore store(TestStore::smallLibrary(6));
    const Reply reply = newer(store, verb, path, store.signIn(), contentType, body);
    QCOMPARE(reply.status, status);
    const QJsonObject error = reply.json().object().value("error").toObject();
    QCOMPARE(error.value("status").toInt(), status);
    QVERIFY(!error.value("message").toString().isEmpty());
}

void TstStoreSimulator::updateInformationAndInstaller()
{
    TestStore store(TestStore::smallLibrary(1));
    QCOMPARE(qgetenv("TAMARINDHALL_UPDATE_URL"), store->updateInformationUrl().toEncoded());
    const Reply current = send("GET", store->updateInformationUrl());
    QCOMPARE(current.status, 200);
    QCOMPARE(current.body.split('\n').first(), QByteArray("3.2.4.0"));

    store->setUpdateInformation(QStringLiteral("3.2.10.0"), QStringLiteral("<p>Notes</p>\n<ul><li>One</li></ul>"));
    const Reply offered = send("GET", store->updateInformationUrl());
    QCOMPARE(offered.header("content-length").toInt(), offered.body.size());
    const QStringList lines = QString::fromUtf8(offered.body).split('\n');
    QCOMPARE(lines.at(0), QStringLiteral("3.2.10.0"));
    QVERIFY(QDateTime::fromString(lines.at(1), QStringLiteral("yyyy-MM-dd hh:mm:ss")).isValid());
    QVERIFY(lines.at(2).startsWith(store.baseUrl().toString()));
    QCOMPARE(lines.mid(3).join('\n').trimmed(), QStringLiteral("<p>Notes</p>\n<ul><li>One</li></ul>"));

    QCOMPARE(QUrl(lines.at(2)), store->installerUrl("3.2.10.0"));
    const Reply installer = send("GET", QUrl(lines.at(2)));
    QCOMPARE(installer.status, 200);
    QCOMPARE(installer.body.size(), 512 * 1024);
    QCOMPARE(installer.header("content-length").toInt(), installer.body.size());
    // A Debian package: the ar archive header, then the member "debian-binary".
    QVERIFY(installer.body.startsWith("!<arch>\ndebian-binary   "));
    QCOMPARE(installer.body.mid(66, 6), QByteArray("`\n2.0\n"));
    QTRY_COMPARE(store->installerTransfers().whole, 1);
    QCOMPARE(store->installerTransfers().bytes, qint64(512 * 1024));

    InstallerOptions options;
    options.size = 1000;
    options.noContentLength = true;
    store->setInstallerOptions(options);
    const Reply chunked = send("GET", QUrl(lines.at(2)));
    QCOMPARE(chunked.body.size(), 1000);
    QVERIFY(chunked.header("content-length").isEmpty());
    QCOMPARE(chunked.body, installer.body.left(1000)); // the same content, only shorter
    QTRY_COMPARE(store->installerTransfers().whole, 2);
    QCOMPARE(store->installerTransfers().bytes, qint64(512 * 1024 + 1000));
    QCOMPARE(store->installerTransfers().abandoned, 0);

    // Deflate-encoded, without a length, ending cleanly within the stream.
    options = InstallerOptions();
    options.deflate = true;
    options.noContentLength = true;
    store->setInstallerOptions(options);
    const Headers raw{{"Accept-Encoding", "deflate"}}; // left encoded by the network layer
    const Reply deflated = send("GET", QUrl(lines.at(2)), raw);
    QCOMPARE(deflated.header("content-encoding"), QByteArray("deflate"));
    QVERIFY(deflated.header("content-length").isEmpty());
    // The zlib format that qUncompress reads after its four bytes of size.
    QByteArray sized(4, '\0');
    qToBigEndian(quint32(installer.body.size()), sized.data());
    QCOMPARE(qUncompress(sized + deflated.body), installer.body);
    options.endAfterBytes = deflated.body.size() / 2;
    store->setInstallerOptions(options);
    const Reply half = send("GET", QUrl(lines.at(2)), raw);
    QCOMPARE(half.error, QNetworkReply::NoError);
    QCOMPARE(half.body, deflated.body.left(deflated.body.size() / 2));

    // A page of the server's own in place of the package.
    options = InstallerOptions();
    options.body = "<html><body>Sorry</body></html>";
    options.contentType = "text/html";
    store->setInstallerOptions(options);
    const Reply page = send("GET", QUrl(lines.at(2)));
    QCOMPARE(page.status, 200);
    QCOMPARE(page.body, options.body);
    QVERIFY(page.header("content-type").startsWith("text/html"));

    options = InstallerOptions();
    options.size = 0;
    store->setInstallerOptions(options);
    const Reply empty = send("GET", QUrl(lines.at(2)));
    QCOMPARE(empty.status, 200);
    QVERIFY(empty.body.isEmpty());

    // Served with an encoding whatever its bytes are.
    options.body = "not a gzip stream";
    options.contentType = "application/vnd.debian.binary-package";
    options.contentEncoding = "gzip";
    store->setInstallerOptions(options);
    const Reply encoded = send("GET", QUrl(lines.at(2)), Headers{{"Accept-Encoding", "gzip"}});
    QCOMPARE(encoded.header("content-encoding"), QByteArray("gzip"));
    QCOMPARE(encoded.body, options.body);

    store->setUpdateInformationText("3.3\r\n");
    QCOMPARE(send("GET", store->updateInformationUrl()).body, QByteArray("3.3\r\n"));

    // Padded with filler notes to a size, announced or chunked.
    for (const bool chunked : {false, true}) {
        UpdateInformationOptions padded;
        padded.size = 300 * 1000;
        padded.noContentLength = chunked;
        store->setUpdateInformationOptions(padded);
        const Reply large = send("GET", store->updateInformationUrl());
        QCOMPARE(large.body.size(), 300 * 1000);
        QCOMPARE(large.header("content-length").isEmpty(), chunked);
        QVERIFY(large.body.startsWith("3.3\r\nFixed: "));
        QVERIFY(large.body.count('\n') > 1000);
        QTRY_COMPARE(store->updateInformationTransfers().whole, chunked ? 2 : 1);
    }
    QCOMPARE(store->updateInformationTransfers().abandoned, 0);
}

void TstStoreSimulator::updateInformationEncodedOrHeld()
{
    TestStore store(TestStore::smallLibrary(1));
    store->setUpdateInformation(QStringLiteral("3.2.10.0"), QStringLiteral("<p>Notes</p>"));
    // Three megabytes: stretches of filler encoded apart, then the rest.
    UpdateInformationOptions options;
    options.size = 3 * 1000 * 1000;
    store->setUpdateInformationOptions(options);
    const QByteArray plain = send("GET", store->updateInformationUrl()).body;
    QCOMPARE(plain.size(), 3 * 1000 * 1000);

    // Gzip-encoded: the network layer unpacks it to the same body, its
    // check value and length right; left encoded, it is far smaller.
    options.gzip = true;
    for (const bool chunked : {false, true}) {
        options.noContentLength = chunked;
        store->setUpdateInformationOptions(options);
        const StreamedTransfers before = store->updateInformationTransfers();
        const Reply unpacked = send("GET", store->updateInformationUrl());
        QCOMPARE(unpacked.error, QNetworkReply::NoError);
        QVERIFY(unpacked.body == plain);
        const Reply encoded = send("GET", store->updateInformationUrl(), Headers{{"Accept-Encoding", "gzip"}});
        QCOMPARE(encoded.header("content-encoding"), QByteArray("gzip"));
        QCOMPARE(encoded.header("content-length").isEmpty(), chunked);
        QVERIFY2(encoded.body.size() < plain.size() / 200, qPrintable(QString::number(encoded.body.size())));
        QVERIFY(encoded.body.startsWith("\x1f\x8b"));
        QTRY_COMPARE(store->updateInformationTransfers().whole, before.whole + 2);
        QCOMPARE(store->updateInformationTransfers().bytes - before.bytes, qint64(2 * encoded.body.size()));
    }

    // Held after its first bytes, the whole body announced.
    options = UpdateInformationOptions();
    options.size = 300 * 1000;
    options.holdAfterBytes = 100;
    store->setUpdateInformationOptions(options);
    QNetworkReply* held = m_network.get(QNetworkRequest(store->updateInformationUrl()));
    QByteArray received;
    connect(held, &QNetworkReply::readyRead, this, [held, &received] { received += held->readAll(); });
    // The first bytes and one of those that trickle after them.
    QTRY_VERIFY_WITH_TIMEOUT(received.size() > 100, 10000);
    QCOMPARE(held->header(QNetworkRequest::ContentLengthHeader).toLongLong(), qint64(300 * 1000));
    QVERIFY(!held->isFinished());
    QVERIFY(plain.startsWith(received));
    QCOMPARE(store->updateInformationTransfers().abandoned, 0);
    // A client that goes is noticed at the next byte.
    held->abort();
    delete held;
    QTRY_COMPARE_WITH_TIMEOUT(store->updateInformationTransfers().abandoned, 1, 10000);
}

void TstStoreSimulator::coverImages()
{
    TestStore store(TestStore::smallLibrary(2));
    const Reply title = older(store, "GET", QStringLiteral("/products/") + store->products().first().productId,
                              store.signIn());
    const QJsonObject product = title.message().toObject();
    const Reply cover = send("GET", QUrl(product.value("cover_url_fullsize").toString()));
    const Reply thumbnail = send("GET", QUrl(product.value("products_thumbnail100").toString()));
    QCOMPARE(cover.header("content-type"), QByteArray("image/png"));
    QCOMPARE(QImage::fromData(cover.body).size(), QSize(300, 450));
    QCOMPARE(QImage::fromData(thumbnail.body).size(), QSize(100, 150));
    // Served again from the simulator's cache, the same image.
    QCOMPARE(send("GET", QUrl(product.value("cover_url_fullsize").toString())).body, cover.body);
    QCOMPARE(send("GET", store->url(QStringLiteral("/images/products/1/cover-fullsize.png"))).status, 404);

    // The same images through one script, the product and size in the query.
    const QString id = store->products().first().productId;
    QCOMPARE(send("GET", store->url(QStringLiteral("/images/cover?product=") + id)).body, cover.body);
    QCOMPARE(send("GET", store->url(QStringLiteral("/images/cover?size=thumbnail&product=") + id)).body,
             thumbnail.body);
    QVERIFY(send("GET", store->url(QStringLiteral("/images/cover?product=") + store->products().at(1).productId))
                .body
            != cover.body);
    QCOMPARE(send("GET", store->url(QStringLiteral("/images/cover?product=1"))).status, 404);
}

void TstStoreSimulator::coverImageFaults()
{
    TestStore store(TestStore::smallLibrary(2));
    const QUrl cover = store->url(QStringLiteral("/images/products/%1/cover-fullsize.png")
                                      .arg(store->products().first().productId));
    const QByteArray whole = send("GET", cover).body;

    ImageFaults faults;
    faults.dropAfterBytes = 100;
    store->setImageFaults(faults);
    const Reply cut = send("GET", cover);
    QCOMPARE(cut.header("content-length"), QByteArray::number(whole.size()));
    QCOMPARE(cut.error, QNetworkReply::RemoteHostClosedError);
    QVERIFY(cut.body.size() <= 100);

    faults = ImageFaults();
    faults.status = 404;
    store->setImageFaults(faults);
    const Reply notFound = send("GET", cover);
    QCOMPARE(notFound.status, 404);
    QCOMPARE(notFound.body, whole);

    faults = ImageFaults();
    faults.everyPath = true;
    store->setImageFaults(faults);
    for (const QString& path : {QStringLiteral("/"), QStringLiteral("/no/such/..%2F..%2Fpath.png"),
                                QStringLiteral("/api/v1/products/1")}) {
        const Reply anywhere = send("GET", store->url(path));
        QCOMPARE(anywhere.status, 200);
        QCOMPARE(anywhere.body, whole);
    }
    // Other verbs keep their own answers.
    QCOMPARE(send("POST", store->url(QStringLiteral("/api/v1/token"))).status, 401);

    // Throttled: the whole image, slowly, counted as sent whole.
    faults = ImageFaults();
    faults.bytesPerSecond = whole.size() * 4;
    store->setImageFaults(faults);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(send("GET", cover).body, whole);
    QVERIFY2(timer.elapsed() >= 200, qPrintable(QString::number(timer.elapsed())));
    QTRY_COMPARE(store->imageTransfers().whole, 1);
    QCOMPARE(store->imageTransfers().abandoned, 0);

    store->setImageFaults(ImageFaults());
    QCOMPARE(send("GET", cover).body, whole);
    QCOMPARE(send("GET", store->url(QStringLiteral("/no/such/path.png"))).status, 404);
}

void TstStoreSimulator::requestLogAndSignal()
{
    TestStore store(TestStore::smallLibrary(1));
    QSignalSpy received(&store.simulator(), &StoreSimulator::requestReceived);
    const StoreTokens tokens = store.signIn();
    const SampleProduct sample = store->products().first();
    createTask(store, tokens, sample, 0);
    send("GET", store->url(QStringLiteral("/no/such/path?x=%C3%BC")));

    QTRY_COMPARE(received.size(), 2);
    const QList<StoreRequest> log = store->requestLog();
    QCOMPARE(log.size(), 2);
    const StoreRequest& task = log.at(0);
    QCOMPARE(task.method, QByteArray("POST"));
    QCOMPARE(task.path, QStringLiteral("/api/v1/file_tasks"));
    QCOMPARE(task.query, TaskFields.toLatin1());
    QCOMPARE(task.queryItems().queryItemValue("fields"), TaskFields.mid(7));
    QCOMPARE(task.header("authorization"), "Bearer " + tokens.accessToken.toLatin1());
    QCOMPARE(task.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(task.body, "products_id=" + sample.productId.toLatin1() + "&bundle_id="
                            + QByteArray::number(sample.files.first().bundleId));
    QCOMPARE(task.status, 200);
    // What the client asked for, even where the simulator ignores it.
    QVERIFY(task.hasHeader("Accept-Encoding"));
    QVERIFY(!task.hasHeader("REMOTE_ADDR"));
    QCOMPARE(received.at(0).at(0).value<StoreRequest>().path, task.path);

    const StoreRequest& unknown = log.at(1);
    QCOMPARE(unknown.status, 404);
    QCOMPARE(unknown.target, QByteArray("/no/such/path?x=%C3%BC"));
    QCOMPARE(unknown.query, QByteArray("x=%C3%BC"));

    store->clearRequestLog();
    QVERIFY(store->requestLog().isEmpty());
}

void TstStoreSimulator::stopEndsOpenTransfers()
{
    TestStore store(TestStore::smallLibrary(1));
    const StoreTokens tokens = store.signIn();
    const SampleProduct sample = store->products().first();
    FileFaults faults;
    faults.bytesPerSecond = 2048;
    store->setFileFaults(sample.productId, sample.files.first().bundleId, faults);
    const QString url = createTask(store, tokens, sample, 0).value("download_url").toString();
    QNetworkReply* reply = m_network.get(QNetworkRequest(QUrl(url)));
    QSignalSpy progress(reply, &QNetworkReply::downloadProgress);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(waitForSignals(progress, 1, 30000));

    store->stop();
    QVERIFY(!store.isRunning());
    QVERIFY(waitForSignals(finished, 1, 30000) || reply->isFinished());
    QVERIFY(reply->error() != QNetworkReply::NoError);
    reply->deleteLater();
}

void TstStoreSimulator::standaloneProgram()
{
    const QString program = qEnvironmentVariable("TAMARINDHALL_BINARY_DIR") + "/tools/storesim/tamarindhall-storesim";
    QVERIFY2(QFileInfo::exists(program), qPrintable(program));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString addressFile = dir.filePath(QStringLiteral("address"));
    ChildProcess process;
    process.start(program, {QStringLiteral("--address-file"), addressFile, QStringLiteral("--products"),
                            QStringLiteral("5"), QStringLiteral("--no-large-files"),
                            QStringLiteral("--leading-file-sizes"), QStringLiteral("16384x2,100000")});
    QVERIFY(process.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(addressFile).size() > 0, 30000);
    QFile file(addressFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QUrl base(QString::fromUtf8(file.readAll()).trimmed());
    QCOMPARE(base.host(), QStringLiteral("127.0.0.1"));
    QVERIFY(base.port() > 0);

    // Every service on that one address.
    const Reply token = send("POST", QUrl(base.toString() + "/api/v1/token"),
                             {{"Authorization", "Bearer d3m0a9f1c4e8b2d7a6f0c3e9b1d5a8f2"}});
    QCOMPARE(token.status, 200);
    const QString jwt = token.message().toObject().value("jwt").toString();
    QCOMPARE(send("GET", QUrl(base.toString() + "/api/vBeta/product_lists"), {{"Authorization", jwt.toLatin1()}}).status,
             200);
    QCOMPARE(send("GET", QUrl(base.toString() + "/library-client/current-version-osx.txt")).status, 200);

    // The sizes asked for, in product order; the products after them keep their own.
    SampleLibrary::Options options;
    options.productCount = 5;
    options.largeFiles = false;
    const SampleLibrary library(options);
    const QByteArray bearer = "Bearer " + token.message().toObject().value("access_token").toString().toLatin1();
    const QList<qint64> sizes{16384, 16384, 100000, library.fileSize(3, 0)};
    for (int i = 0; i < sizes.size(); ++i) {
        const Reply product = send("GET", QUrl(base.toString() + "/api/v1/products/" + library.product(i).productId),
                                   {{"Authorization", bearer}});
        QCOMPARE(product.status, 200);
        const QJsonObject file = product.message().toObject().value("files").toArray().at(0).toObject();
        QCOMPARE(file.value("raw_filesize_bytes").toVariant().toLongLong(), sizes.at(i));
    }

    ::kill(pid_t(process.processId()), SIGTERM);
    QVERIFY(process.waitForFinished(30000));
    const QByteArray errors = process.readAllStandardError();
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, errors.constData());
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QStringList warnings = ChildProcess::warningLines(out.toUtf8() + '\n' + errors);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    QVERIFY(out.contains(base.toString()));
    QVERIFY(out.contains(QStringLiteral("demo@tamarindhall.test")));
    QVERIFY(out.contains(QStringLiteral("tamarind-demo")));
    QVERIFY(out.contains(QStringLiteral("d3m0a9f1c4e8b2d7a6f0c3e9b1d5a8f2")));

    // Sizes it cannot read end it before it listens.
    for (const QString& sizes : {QStringLiteral("16384x"), QStringLiteral("-1"), QStringLiteral("16384,,1")}) {
        ChildProcess refused;
        refused.start(program, {QStringLiteral("--leading-file-sizes"), sizes});
        QVERIFY(refused.waitForFinished(30000));
        QCOMPARE(refused.exitCode(), 2);
    }
}

QTEST_GUILESS_MAIN(TstStoreSimulator)
#include "tst_storesimulator.moc"
