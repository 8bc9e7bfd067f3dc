// The store client's operations against the store simulator: the exact
// request of each, the library paging with its end, failures and sign-out,
// title information, ids that are not numbers, and the JSON bodies.

#include "libraryerrortype.h"
#include "libraryfile.h"
#include "memorycredentialstore.h"
#include "messagecapture.h"
#include "networkreplywrapper.h"
#include "remoteapi.h"
#include "storenetwork.h"
#include "storesimulator.h"
#include "testapplicationcontext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QString libraryQuery = QStringLiteral(
    "include_archived=0"
    "&fields=products_name,cover_url_fullsize,date_purchased,products_filesize,publishers_name,products_thumbnail100"
    "&embed=files.filename,files.last_modified,files.checksums,files.raw_filesize_bytes,filters.filters_name,"
    "filters.filters_id,filters.parent_id");

enum class Operation
{
    DoLogin,
    ValidateLogin,
    DoGetKey,
    RefreshLibrary,
    GetTitleInfo,
    RequestDownloadLink,
    RequestLinkProgress,
    RequestCollections,
    RequestNewCollectionId,
    RenameCollection,
    RemoveCollection,
    AddProductToCollection,
    RemoveProductFromCollection,
    RequestCollectionProducts,
};

// Which Authorization header a request must carry.
enum class Authorization
{
    None,
    ApplicationKey, // "Bearer " and the key
    AccessToken,    // "Bearer " and the access token
    Jwt,            // the JWT as it is
};

// The client's refresh signals in the order they came.
class RefreshRecorder : public QObject
{
public:
    // Connects five handlers to the client: refresh, page and end lines go to events, while
    // library-refresh changes and the end go to library. refreshLibraryFinished is connected
    // twice, so one end shows up once in each list. Each list keeps the order in which the signals
    // arrived.
    explicit RefreshRecorder(RemoteAPI* api)
    {
        // Each page adds a line such as "page 2: 10", and its array is kept in pages so the
        // product order can be checked later.
        connect(api, &RemoteAPI::titlesRefreshResult, this, [this](int page, const QJsonArray& products) {
            events << QStringLiteral("page %1: %2").arg(page).arg(products.size());
            pages.append(products);
        });
        connect(api, &RemoteAPI::refreshLibraryFinished, this,
                [this](bool success) { events << QStringLiteral("finished %1").arg(success); });
        connect(api, &RemoteAPI::isRefreshingChanged, this,
                [this](bool refreshing) { events << QStringLiteral("refreshing %1").arg(refreshing); });
        // The library refresh alone, with the end it comes before.
        connect(api, &RemoteAPI::isRefreshingLibraryChanged, this, [this, api](bool refreshing) {
            // The getter must already report the new value when the signal fires. A failed
            // QCOMPARE here only returns from the lambda, but the test is still marked failed.
            QCOMPARE(api->isRefreshingLibrary(), refreshing);
            library << QStringLiteral("library %1").arg(refreshing);
        });
        connect(api, &RemoteAPI::refreshLibraryFinished, this,
                [this](bool success) { library << QStringLiteral("finished %1").arg(success); });
    }

    // Counts the events that begin with prefix. For example, "refreshing" matches both "refreshing
    // 1" and "refreshing 0", and "page" matches only page lines.
    int count(const QString& prefix) const
    {
        int n = 0;
        for (const QString& event : events)
            n += event.startsWith(prefix) ? 1 : 0;
        return n;
    }

    // Every refresh-related signal as text, e.g. "refreshing 1", "page 1: 500", "finished 1".
    QStringList events;
    // Only "library 0/1" changes and "finished" lines, to show when the library refresh ends
    // compared with its announced end.
    QStringList library;
    // One array per handed-on page, in arrival order.
    QList<QJsonArray> pages;
};

// Set once in initTestCase, before shortenedMessages can run, because shortenedMessages calls it
// without checking.
QtMessageHandler g_previousHandler = nullptr;

// The replies of large libraries are logged whole; the test output keeps
// only their beginning.
void shortenedMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // A message of 1000 characters is passed on as its first 400 plus "...", so 403 characters in
    // all. Messages of 400 characters or fewer go through unchanged.
    g_previousHandler(type, context, message.size() > 400 ? message.left(400) + QStringLiteral("...") : message);
}

} // namespace

// Lets QTest::addColumn and QFETCH carry these enums. ReplyFault::Body is not declared, so its
// rows travel as int.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Authorization)

class tst_StoreOperations : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first test function.
    void initTestCase();
    // Runs before each test function, and before each data row.
    void init();
    // Runs after each test function or row, so every row starts with a fresh store, client and
    // settings.
    void cleanup();

    // Each _data function builds the table that the test of the same name reads with QFETCH, one
    // run per row.
    void requestOfEachOperation_data();
    void requestOfEachOperation();
    void pagingAsksWhilePagesAreFull_data();
    void pagingAsksWhilePagesAreFull();
    void failedSecondPageEndsTheRefreshWithOneError();
    void unreadablePageFailsTheRefresh_data();
    void unreadablePageFailsTheRefresh();
    void refreshEndsAfterTitleInformationRequestedDuringIt();
    void titleInformationAloneMarksTheClientRefreshing();
    void pageOfAnEarlierRefreshIsDropped();
    void pageAheadOfTheRefreshIsIgnored();
    void signOutStopsTheRefresh_data();
    void signOutStopsTheRefresh();
    void whatIsNoIdIsNeverSent_data();
    void whatIsNoIdIsNeverSent();
    void idsTravelAsOpaqueText_data();
    void idsTravelAsOpaqueText();
    void idsSentAsNumbersAreReadExactly();
    void collectionNamesTravelExactly_data();
    void collectionNamesTravelExactly();
    void productAndListIdsAreWrittenAsExactNumbers();

private:
    // The customer id of the account unless one is given.
    RemoteAPI* makeClient(int booksPerPage = 500, const QString& customerId = QStringLiteral("account"));
    // Starts a simulator holding the given number of products and points both URL environment
    // variables at it.
    void startStore(int products);
    // Waits until the network access manager has finished this many replies
    // in all, then lets queued deliveries run.
    void waitForReplies(int count);

    // Holds the settings file for the whole run, so no test reads or writes the user's real
    // settings.
    QTemporaryDir m_dir;
    // Stopped and destroyed last in cleanup, after the client that talks to it.
    std::unique_ptr<StoreSimulator> m_store;
    std::unique_ptr<TestApplicationContext> m_context;
    // Built by makeClient and destroyed first in cleanup, before the context whose network access
    // manager it was given.
    std::unique_ptr<RemoteAPI> m_api;
    // Counts replyArrived from the current client's StoreNetwork, so waitForReplies can tell when
    // every reply has come back.
    std::unique_ptr<QSignalSpy> m_replies;
};

// QSettings uses the organization and application names to find its file, and setPath moves
// user-scope native settings into the temporary directory. The two metatype registrations let
// QSignalSpy record arguments of type QJsonArray and QNetworkReply*.
void tst_StoreOperations::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Veltranor"));
    QCoreApplication::setApplicationName(QStringLiteral("Tamarindhall"));
    QVERIFY(m_dir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath(QStringLiteral("settings")));
    // The earlier handler is kept so that shortened messages still reach it.
    g_previousHandler = qInstallMessageHandler(shortenedMessages);
    qRegisterMetaType<QJsonArray>();
    qRegisterMetaType<QNetworkReply*>();
}

void tst_StoreOperations::init()
{
    // Clearing the settings stops booksPerPage and the customer id of the previous row from
    // leaking into this one.
    QSettings().clear();
    // A fresh context per run collects the errors that the tests inspect through
    // m_context->errors.
    m_context = std::make_unique<TestApplicationContext>(m_dir.path());
}

void tst_StoreOperations::cleanup()
{
    // The client goes first because it was built on the context's network access manager. The spy
    // on its network object follows, then the context, and finally the simulator.
    m_api.reset();
    m_replies.reset();
    m_context.reset();
    // m_store is null only if the run ended before startStore.
    if (m_store)
        m_store->stop();
    m_store.reset();
    QSettings().clear();
}

void tst_StoreOperations::startStore(int products)
{
    // Small files and inexact checksums keep the simulated library cheap to build; only the
    // product count changes between tests.
    SampleLibrary::Options options;
    options.productCount = products;
    options.largeFiles = false;
    options.exactChecksums = false;
    m_store = std::make_unique<StoreSimulator>(options);
    QVERIFY(m_store->start());
    // The site and API URLs both point at the one simulator, so the site pages (sign-in
    // validation, key creation) and the API endpoints are logged together.
    qputenv("TAMARINDHALL_SITE_URL", m_store->baseUrl().toEncoded());
    qputenv("TAMARINDHALL_API_URL", m_store->baseUrl().toEncoded());
}

// A client signed in to the demo account with the tokens that the store
// handed out, as after an earlier run: nothing is sent at construction.
RemoteAPI* tst_StoreOperations::makeClient(int booksPerPage, const QString& customerId)
{
    // Tokens that the simulator issues for the demo account's application key, standing in for a
    // sign-in done in an earlier run.
    const StoreTokens tokens = m_store->issueTokens(m_store->demoAccount().applicationKey);
    QSettings settings;
    // Becomes per_page in each library request. For example, makeClient(10) on 25 products gives
    // pages of 10, 10 and 5.
    settings.setValue(QStringLiteral("booksPerPage"), booksPerPage);
    // "account" is the default that selects the issued customer id. Any other text, including
    // empty or invalid ids, is stored exactly as given; two tests rely on this.
    settings.setValue(RemoteAPI::customerIdSetting,
                      customerId == QLatin1String("account") ? tokens.customerId : customerId);
    // The application key, access token and JWT together let the client sign its requests without
    // a sign-in request.
    auto credentials = std::make_unique<MemoryCredentialStore>(QHash<QString, QString>{
        {RemoteAPI::appKeyEntry, m_store->demoAccount().applicationKey},
        {RemoteAPI::accessTokenEntry, tokens.accessToken},
        {RemoteAPI::jwtEntry, tokens.jwt},
    });
    // Built only after the settings are written, since the settings it should read are already in
    // place.
    m_api = std::make_unique<RemoteAPI>(m_context->networkAccessManager(), std::move(credentials));
    m_context->setRemoteAPI(m_api.get());
    // The spy must exist before any request is sent, or waitForReplies would miss early replies.
    m_replies = std::make_unique<QSignalSpy>(m_api->storeNetwork(), &StoreNetwork::replyArrived);
    return m_api.get();
}

void tst_StoreOperations::waitForReplies(int count)
{
    // Polls for up to ten seconds until at least count replies have arrived.
    QTRY_VERIFY_WITH_TIMEOUT(m_replies->count() >= count, 10000);
    // Delivers posted events and processes the event loop once, so queued handlers of the last
    // replies run before the checks.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // An exact count, so a reply beyond the expected ones fails the test. For example,
    // waitForReplies(2) fails if a third reply has arrived by this point.
    QCOMPARE(m_replies->count(), count);
}

void tst_StoreOperations::requestOfEachOperation_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QByteArray>("method");
    // {customer}, {product}, {bundle}, {task}, {list} and {item} stand for
    // the simulator's ids.
    QTest::addColumn<QString>("target");
    // An empty value means the request must carry no Content-Type header at all, as checked
    // further down.
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("accept");
    QTest::addColumn<Authorization>("authorization");
    // The value "form" stands for the sign-in form built by RemoteAPI::signInForm; any other value
    // is the exact body text after placeholders are filled in.
    QTest::addColumn<QByteArray>("body");

    const QByteArray json = "application/json";
    // The empty value used for "no header expected".
    const QByteArray none;
    const QByteArray form = "multipart/form-data; boundary=TAMARINDHALL1Q2W8E3R4T5Y";

    // The token request carries the application key as a Bearer token and no body.
    QTest::newRow("doLogin") << Operation::DoLogin << QByteArray("POST")
                             << "/api/v1/token?fields=first_name,last_name,customers_id,jwt" << json << none
                             << Authorization::ApplicationKey << QByteArray();
    // Sign-in validation and key creation post the same sign-in form to site pages, without any
    // Authorization header.
    QTest::newRow("validateLogin") << Operation::ValidateLogin << QByteArray("POST")
                                   << "/validate_login_credentials.php" << form << none << Authorization::None
                                   << QByteArray("form");
    QTest::newRow("doGetKey") << Operation::DoGetKey << QByteArray("POST") << "/create_account_app.php" << form
                              << none << Authorization::None << QByteArray("form");
    // The first library page; per_page is 500 because makeClient defaults to it, and libraryQuery
    // follows verbatim.
    QTest::newRow("refreshLibrary") << Operation::RefreshLibrary << QByteArray("GET")
                                    << "/api/v1/customers/{customer}/products?page=1&per_page=500&" + libraryQuery
                                    << json << none << Authorization::AccessToken << QByteArray();
    QTest::newRow("getTitleInfo") << Operation::GetTitleInfo << QByteArray("GET") << "/api/v1/products/{product}"
                                  << json << none << Authorization::AccessToken << QByteArray();
    // The only URL-encoded form: the product and bundle ids are sent as form values, not in the
    // path.
    QTest::newRow("requestDownloadLink")
        << Operation::RequestDownloadLink << QByteArray("POST")
        << "/api/v1/file_tasks?fields=last_modified,download_url,file_tasks_id,progress,checksums"
        << QByteArray("application/x-www-form-urlencoded") << none << Authorization::AccessToken
        << QByteArray("products_id={product}&bundle_id={bundle}");
    // Asking about a task sends neither a Content-Type nor an Accept value.
    QTest::newRow("requestLinkProgress")
        << Operation::RequestLinkProgress << QByteArray("GET")
        << "/api/v1/file_tasks/{task}?fields=last_modified,download_url,file_tasks_id,progress,checksums,filename"
        << none << none << Authorization::AccessToken << QByteArray();
    // Collections are fetched in one page of 65536, signed with the JWT rather than a Bearer
    // token.
    QTest::newRow("requestCollections") << Operation::RequestCollections << QByteArray("GET")
                                        << "/api/vBeta/product_lists?page=1&pageSize=65536" << json << json
                                        << Authorization::Jwt << QByteArray();
    QTest::newRow("requestNewCollectionId") << Operation::RequestNewCollectionId << QByteArray("POST")
                                            << "/api/vBeta/product_lists" << json << json << Authorization::Jwt
                                            << QByteArray(R"({"name":"Maps"})");
    // Renaming is the only PATCH and the only request with the JSON:API content type; its body
    // wraps the name in data.attributes.
    QTest::newRow("renameCollection") << Operation::RenameCollection << QByteArray("PATCH")
                                      << "/api/vBeta/product_lists/{list}" << QByteArray("application/vnd.api+json")
                                      << json << Authorization::Jwt
                                      << QByteArray(R"({"data":{"attributes":{"name":"Maps"}}})");
    QTest::newRow("removeCollection") << Operation::RemoveCollection << QByteArray("DELETE")
                                      << "/api/vBeta/product_lists/{list}" << json << json << Authorization::Jwt
                                      << QByteArray();
    // The ids are bare JSON numbers with a space after the comma, a format also checked in
    // productAndListIdsAreWrittenAsExactNumbers.
    QTest::newRow("addProductToCollection") << Operation::AddProductToCollection << QByteArray("POST")
                                            << "/api/vBeta/product_list_items" << json << json << Authorization::Jwt
                                            << QByteArray(R"({"productId":{product}, "productListId":{list}})");
    QTest::newRow("removeProductFromCollection")
        << Operation::RemoveProductFromCollection << QByteArray("DELETE") << "/api/vBeta/product_list_items/{item}"
        << json << json << Authorization::Jwt << QByteArray();
    QTest::newRow("requestCollectionProducts")
        << Operation::RequestCollectionProducts << QByteArray("GET")
        << "/api/vBeta/product_list_items?page=1&pageSize=65536&productListId={list}" << json << json
        << Authorization::Jwt << QByteArray();
}

// Runs one operation against a six-product store and compares the single request it sends, field
// by field: method, target, content type, Accept, Authorization and body.
void tst_StoreOperations::requestOfEachOperation()
{
    QFETCH(Operation, operation);
    QFETCH(QByteArray, method);
    QFETCH(QString, target);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, accept);
    QFETCH(Authorization, authorization);
    QFETCH(QByteArray, body);

    startStore(6);
    RemoteAPI* api = makeClient();
    const StoreAccount account = m_store->demoAccount();
    // Index 3 requires at least four products, which startStore(6) provides. The bundle id comes
    // from that product's first file.
    const SampleProduct product = m_store->products().at(3);
    const QString bundle = QString::number(product.files.first().bundleId);
    // Relies on the simulator starting with at least one collection that holds at least one item.
    // The item id is the second value of the pair.
    const StoreCollection list = m_store->collections().first();
    const QString item = list.items.first().second;

    // A file task to ask about.
    QString task;
    // Asking about task progress needs a real task id, so a download link is requested first and
    // its file_tasks_id is taken from the answer.
    if (operation == Operation::RequestLinkProgress) {
        NetworkReplyWrapper* created = api->requestDownloadLink(product.productId.toLatin1(), bundle.toLatin1());
        QSignalSpy createdSpy(created, &NetworkReplyWrapper::replyFinished);
        QTRY_COMPARE(createdSpy.count(), 1);
        task = createdSpy.at(0).at(1).value<QJsonValue>().toObject().value(QStringLiteral("file_tasks_id")).toString();
        QVERIFY(RemoteAPI::isValidId(task));
    }
    // Without this, the setup request for the download link would also be in the log and the size
    // check would see two requests.
    m_store->clearRequestLog();

    NetworkReplyWrapper* request = nullptr;
    bool answered = false;
    bool succeeded = false;
    // Every way an operation reports its outcome, whether a client signal or a wrapper's
    // replyFinished, ends up here. The first report sets answered, and the outcome must be
    // success.
    const auto judge = [&answered, &succeeded](bool success) {
        answered = true;
        succeeded = success;
    };
    switch (operation) {
    case Operation::DoLogin:
        connect(api, &RemoteAPI::loginSucceeded, this, [&judge]() { judge(true); });
        connect(api, &RemoteAPI::loginFailed, this, [&judge]() { judge(false); });
        api->doLogin(account.applicationKey);
        break;
    case Operation::ValidateLogin:
        connect(api, &RemoteAPI::validationLoginSucceeded, this, [&judge]() { judge(true); });
        connect(api, &RemoteAPI::validationLoginFailed, this, [&judge]() { judge(false); });
        api->validateLogin(account.email, account.password);
        break;
    case Operation::DoGetKey:
        connect(api, &RemoteAPI::getKeySucceeded, this, [&judge]() { judge(true); });
        connect(api, &RemoteAPI::getKeyFailed, this, [&judge]() { judge(false); });
        api->doGetKey(account.email, account.password);
        break;
    case Operation::RefreshLibrary:
        // refreshLibraryFinished carries the success flag directly, so judge is connected as it
        // is.
        connect(api, &RemoteAPI::refreshLibraryFinished, this, judge);
        api->refreshLibrary();
        break;
    case Operation::GetTitleInfo:
        request = api->getTitleInfo(product.productId);
        break;
    case Operation::RequestDownloadLink:
        request = api->requestDownloadLink(product.productId.toLatin1(), bundle.toLatin1());
        break;
    case Operation::RequestLinkProgress:
        request = api->requestLinkProgress(task);
        break;
    case Operation::RequestCollections:
        request = api->requestCollections();
        break;
    case Operation::RequestNewCollectionId:
        request = api->requestNewCollectionId(QStringLiteral("Maps"));
        break;
    case Operation::RenameCollection:
        request = api->renameCollection(list.id, QStringLiteral("Maps"));
        break;
    case Operation::RemoveCollection:
        request = api->removeCollection(list.id);
        break;
    case Operation::AddProductToCollection:
        request = api->addProductToCollection(list.id, product.productId);
        break;
    case Operation::RemoveProductFromCollection:
        request = api->removeProductFromCollection(item);
        break;
    case Operation::RequestCollectionProducts:
        request = api->requestCollectionProducts(list.id);
        break;
    }
    // request stays null for sign-in, validation, key creation and the library refresh, because
    // those report through client signals.
    if (request)
        connect(request, &NetworkReplyWrapper::replyFinished, this, judge);
    QTRY_VERIFY(answered);
    QVERIFY(succeeded);

    const QList<StoreRequest> sent = m_store->requestLog();
    // Exactly one request, which also proves that paging stopped after one page: 6 products are
    // fewer than the 500 per page.
    QCOMPARE(sent.size(), 1);
    const StoreRequest& line = sent.first();
    // Swaps each placeholder for the ids used in this run. task is empty except in the progress
    // row, the only row that contains {task}.
    const auto fill = [&](QString text) {
        return text.replace(QStringLiteral("{customer}"), account.customerId)
            .replace(QStringLiteral("{product}"), product.productId)
            .replace(QStringLiteral("{bundle}"), bundle)
            .replace(QStringLiteral("{task}"), task)
            .replace(QStringLiteral("{list}"), list.id)
            .replace(QStringLiteral("{item}"), item);
    };
    QCOMPARE(line.method, method);
    QCOMPARE(QString::fromLatin1(line.target), fill(target));
    QCOMPARE(line.header("Content-Type"), contentType);
    // Checks that the header is absent, not merely empty, when the row expects none.
    QCOMPARE(line.hasHeader("Content-Type"), !contentType.isEmpty());
    QCOMPARE(line.header("Accept"), accept);

    const QString key = account.applicationKey;
    // The expected Authorization value comes from the client's own setAuthorizationHeader: OldApi
    // must yield a "Bearer " value, and NewApi must yield the JWT without that prefix.
    QNetworkRequest current;
    switch (authorization) {
    case Authorization::None:
        QVERIFY(!line.hasHeader("Authorization"));
        break;
    case Authorization::ApplicationKey:
        // The token request is signed with the application key itself, not with an issued token.
        QCOMPARE(line.header("Authorization"), "Bearer " + key.toLatin1());
        break;
    case Authorization::AccessToken:
        QVERIFY(api->setAuthorizationHeader(OldApi, current));
        QVERIFY(current.rawHeader("Authorization").startsWith("Bearer "));
        QCOMPARE(line.header("Authorization"), current.rawHeader("Authorization"));
        break;
    case Authorization::Jwt:
        QVERIFY(api->setAuthorizationHeader(NewApi, current));
        QVERIFY(!current.rawHeader("Authorization").startsWith("Bearer "));
        QCOMPARE(line.header("Authorization"), current.rawHeader("Authorization"));
        break;
    }

    if (body == "form") {
        // The sign-in pages must get the exact form that signInForm builds, with a Content-Length
        // equal to the body size.
        QCOMPARE(line.body, RemoteAPI::signInForm(account.email.toUtf8(), account.password.toUtf8()));
        QCOMPARE(line.header("Content-Length"), QByteArray::number(line.body.size()));
    } else {
        // For rows with an empty body this requires the request to carry no body.
        QCOMPARE(QString::fromUtf8(line.body), fill(QString::fromUtf8(body)));
    }
}

void tst_StoreOperations::pagingAsksWhilePagesAreFull_data()
{
    QTest::addColumn<int>("products");
    QTest::addColumn<int>("perPage");
    // Only pages that hold products are handed on. A final empty page is requested but never
    // emitted.
    QTest::addColumn<QList<int>>("handedOn"); // the sizes of the pages handed on
    // 1000 in pages of 500 takes three requests: two full pages, then an empty third ends the
    // paging. 501 takes two requests, 500 and then 1. 499 and 0 take one request each, since the
    // first page is already short.
    QTest::addColumn<int>("requests");

    QTest::newRow("1000 in pages of 500") << 1000 << 500 << QList<int>{500, 500} << 3;
    QTest::newRow("499 in pages of 500") << 499 << 500 << QList<int>{499} << 1;
    QTest::newRow("501 in pages of 500") << 501 << 500 << QList<int>{500, 1} << 2;
    QTest::newRow("empty library") << 0 << 500 << QList<int>{} << 1;
    QTest::newRow("25 in pages of the smallest size") << 25 << 10 << QList<int>{10, 10, 5} << 3;
}

// Runs a whole refresh and checks the sequence of signals, the order of products across pages, and
// the page and per_page values of each request.
void tst_StoreOperations::pagingAsksWhilePagesAreFull()
{
    QFETCH(int, products);
    QFETCH(int, perPage);
    QFETCH(QList<int>, handedOn);
    QFETCH(int, requests);

    startStore(products);
    RemoteAPI* api = makeClient(perPage);
    RefreshRecorder recorder(api);
    QVERIFY(!api->isRefreshing());

    api->refreshLibrary();
    // The refresh is marked as running and on page 1 as soon as the call returns, before any reply
    // arrives.
    QVERIFY(api->isRefreshing());
    QCOMPARE(api->currentPage(), 1);
    QTRY_COMPARE(recorder.count(QStringLiteral("finished")), 1);

    // Builds the expected sequence: one start, a line per handed-on page numbered from 1, then the
    // stop and a successful end.
    QStringList expected{QStringLiteral("refreshing 1")};
    for (int i = 0; i < handedOn.size(); ++i)
        expected << QStringLiteral("page %1: %2").arg(i + 1).arg(handedOn.at(i));
    expected << QStringLiteral("refreshing 0") << QStringLiteral("finished 1");
    QCOMPARE(recorder.events, expected);
    QCOMPARE(recorder.library, (QStringList{QStringLiteral("library 1"), QStringLiteral("library 0"),
                                            QStringLiteral("finished 1")}));
    QVERIFY(!api->isRefreshing());
    // currentPage goes back to 0 once the refresh is over.
    QCOMPARE(api->currentPage(), 0);
    QVERIFY(m_context->errors.isEmpty());

    // Every product once, in the store's order.
    const QVector<SampleProduct> listed = m_store->products();
    int index = 0;
    // index runs on across page boundaries, so pages that repeat or skip products would fail the
    // comparison with the store's list.
    for (const QJsonArray& page : qAsConst(recorder.pages)) {
        for (const QJsonValue& product : page)
            QCOMPARE(product.toObject().value(QStringLiteral("products_id")).toString(), listed.at(index++).productId);
    }
    QCOMPARE(index, products);

    // The prefix selects library requests only. They must ask for pages 1, 2, 3 and so on in
    // order, each with the configured page size.
    const QList<StoreRequest> sent = m_store->requests(QStringLiteral("/api/v1/customers/"));
    QCOMPARE(sent.size(), requests);
    for (int i = 0; i < sent.size(); ++i) {
        QCOMPARE(sent.at(i).queryItems().queryItemValue(QStringLiteral("page")), QString::number(i + 1));
        QCOMPARE(sent.at(i).queryItems().queryItemValue(QStringLiteral("per_page")), QString::number(perPage));
    }
}

// Twenty-five products in pages of ten: page 1 succeeds, page 2 fails with status 500, and the
// refresh must end at once with exactly one error.
void tst_StoreOperations::failedSecondPageEndsTheRefreshWithOneError()
{
    startStore(25);
    RemoteAPI* api = makeClient(10);
    RefreshRecorder recorder(api);
    // The second page fails: the fault is set when the first one is handed on,
    // before the second is asked for.
    const QMetaObject::Connection failing =
        connect(api, &RemoteAPI::titlesRefreshResult, this, [this](int page) {
            if (page == 1)
                m_store->failNextRequest(500, ReplyFault::Body::Json, QStringLiteral("/api/v1/customers/"));
        });

    api->refreshLibrary();
    QTRY_COMPARE(recorder.count(QStringLiteral("finished")), 1);
    QCOMPARE(recorder.events, (QStringList{QStringLiteral("refreshing 1"), QStringLiteral("page 1: 10"),
                                           QStringLiteral("refreshing 0"), QStringLiteral("finished 0")}));
    QCOMPARE(recorder.library, (QStringList{QStringLiteral("library 1"), QStringLiteral("library 0"),
                                            QStringLiteral("finished 0")}));
    // Two library requests: the failed page is not asked for again.
    QCOMPARE(m_store->requests(QStringLiteral("/api/v1/customers/")).size(), 2);
    QCOMPARE(m_context->errors.size(), 1);
    // The error has the refresh type, an empty message and index -1.
    QCOMPARE(m_context->errors.first().type, int(LibraryErrorType::RefreshLibraryError));
    QCOMPARE(m_context->errors.first().message, QString());
    QCOMPARE(m_context->errors.first().index, qlonglong(-1));
    QVERIFY(!api->isRefreshing());

    // The next refresh starts from the first page again.
    disconnect(failing);
    recorder.events.clear();
    api->refreshLibrary();
    QTRY_COMPARE(recorder.count(QStringLiteral("finished")), 1);
    QCOMPARE(recorder.events.last(), QStringLiteral("finished 1"));
    QCOMPARE(recorder.count(QStringLiteral("page")), 3);
    QCOMPARE(m_context->errors.size(), 1);
}

void tst_StoreOperations::unreadablePageFailsTheRefresh_data()
{
    // Stored as int because ReplyFault::Body has no declared metatype.
    QTest::addColumn<int>("body");
    QTest::newRow("not JSON") << int(ReplyFault::Body::Html);
    QTest::newRow("the product list an object") << int(ReplyFault::Body::SuccessObject);
}

void tst_StoreOperations::unreadablePageFailsTheRefresh()
{
    QFETCH(int, body);

    startStore(5);
    RemoteAPI* api = makeClient(10);
    RefreshRecorder recorder(api);
    // A 200 answer whose body cannot be read as a product list: in one row it is not JSON, in the
    // other the list is an object. The failure must come from reading the body.
    m_store->failNextRequest(200, static_cast<ReplyFault::Body>(body), QStringLiteral("/api/v1/customers/"));

    api->refreshLibrary();
    QTRY_COMPARE(recorder.count(QStringLiteral("finished")), 1);
    // No page line: nothing is handed on from an unreadable page.
    QCOMPARE(recorder.events, (QStringList{QStringLiteral("refreshing 1"), QStringLiteral("refreshing 0"),
                                           QStringLiteral("finished 0")}));
    QCOMPARE(m_context->errors.size(), 1);
    QCOMPARE(m_context->errors.first().type, int(LibraryErrorType::RefreshLibraryError));
}

// Five products fit on one page of ten, so page 1 is the last page. A title-information request
// started from its handler must delay the end of the refresh until it is answered.
void tst_StoreOperations::refreshEndsAfterTitleInformationRequestedDuringIt()
{
    startStore(5);
    RemoteAPI* api = makeClient(10);
    RefreshRecorder recorder(api);
    // Index 2 needs at least three products; the store has five.
    const QString productId = m_store->products().at(2).productId;

    // Title information asked for while the last page is handed on: the
    // paging is over before its answer comes.
    bool refreshingWhenAnswered = false;
    // Runs on each handed-on page, which here is only page 1.
    connect(api, &RemoteAPI::titlesRefreshResult, this, [&]() {
        NetworkReplyWrapper* info = api->getTitleInfo(productId);
        connect(info, &NetworkReplyWrapper::replyFinished, this, [&](bool success) {
            recorder.events << QStringLiteral("title information %1").arg(success);
            // Records whether the client still counted as refreshing when the title information
            // arrived.
            refreshingWhenAnswered = api->isRefreshing();
        });
    });

    api->refreshLibrary();
    QTRY_COMPARE(recorder.count(QStringLiteral("finished")), 1);
    // The title information is answered before "refreshing 0", so the refresh does not end while
    // that request is open.
    QCOMPARE(recorder.events,
             (QStringList{QStringLiteral("refreshing 1"), QStringLiteral("page 1: 5"),
                          QStringLiteral("title information 1"), QStringLiteral("refreshing 0"),
                          QStringLiteral("finished 1")}));
    QVERIFY(refreshingWhenAnswered);
    QVERIFY(!api->isRefreshing());
    // The library refresh lasts until its end is announced, title information included.
    QCOMPARE(recorder.library, (QStringList{QStringLiteral("library 1"), QStringLiteral("library 0"),
                                            QStringLiteral("finished 1")}));
}

// Two title-information requests with no library refresh. The client counts as refreshing from the
// first call until both are answered, but currentPage stays 0.
void tst_StoreOperations::titleInformationAloneMarksTheClientRefreshing()
{
    startStore(5);
    RemoteAPI* api = makeClient();
    RefreshRecorder recorder(api);

    NetworkReplyWrapper* first = api->getTitleInfo(m_store->products().at(0).productId);
    NetworkReplyWrapper* second = api->getTitleInfo(m_store->products().at(1).productId);
    QSignalSpy firstAnswered(first, &NetworkReplyWrapper::replyFinished);
    QSignalSpy secondAnswered(second, &NetworkReplyWrapper::replyFinished);
    QVERIFY(api->isRefreshing());
    QCOMPARE(api->currentPage(), 0);
    // Only one "refreshing 1", because the second request starts while the client is already
    // refreshing.
    QCOMPARE(recorder.events, QStringList{QStringLiteral("refreshing 1")});

    QTRY_COMPARE(firstAnswered.count() + secondAnswered.count(), 2);
    QTRY_VERIFY(!api->isRefreshing());
    // Announced on each change, and no refresh ended.
    QCOMPARE(recorder.events, (QStringList{QStringLiteral("refreshing 1"), QStringLiteral("refreshing 0")}));
    // No library refresh ran: the refresh button follows this one only.
    QCOMPARE(recorder.library, QStringList());
    QVERIFY(!api->isRefreshingLibrary());
    // The first argument of replyFinished is success; the second holds the product object, with
    // its products_id and a files array.
    const QJsonObject info = firstAnswered.at(0).at(1).value<QJsonValue>().toObject();
    QCOMPARE(info.value(QStringLiteral("products_id")).toString(), m_store->products().at(0).productId);
    QVERIFY(info.value(QStringLiteral("files")).isArray());
}

// A second call restarts the refresh at page 1 while the first page request is still open. Both
// requests reach the store, but only one page may be handed on and the refresh may end only once.
void tst_StoreOperations::pageOfAnEarlierRefreshIsDropped()
{
    startStore(5);
    RemoteAPI* api = makeClient(10);
    RefreshRecorder recorder(api);

    api->refreshLibrary();
    api->refreshLibrary(1); // starts again before the first page is back
    QTRY_COMPARE(recorder.count(QStringLiteral("finished")), 1);
    // Waits for the second reply as well, so the reply of the abandoned request has arrived and
    // been dropped by the time the events are compared.
    waitForReplies(2);

    QCOMPARE(m_store->requests(QStringLiteral("/api/v1/customers/")).size(), 2);
    QCOMPARE(recorder.events, (QStringList{QStringLiteral("refreshing 1"), QStringLiteral("page 1: 5"),
                                           QStringLiteral("refreshing 0"), QStringLiteral("finished 1")}));
}

// Asking for a later page when no refresh is running, or for page 0, changes nothing. Asking for
// page 3 while page 1 is open must not add a request.
void tst_StoreOperations::pageAheadOfTheRefreshIsIgnored()
{
    startStore(25);
    RemoteAPI* api = makeClient(10);
    RefreshRecorder recorder(api);

    api->refreshLibrary(3);
    api->refreshLibrary(0);
    QVERIFY(!api->isRefreshing());
    // No "refreshing" change either: neither call started anything.
    QVERIFY(recorder.events.isEmpty());

    // While page 1 is asked for, page 3 is still ahead.
    api->refreshLibrary();
    api->refreshLibrary(3);
    // Still on page 1 after the call for page 3.
    QCOMPARE(api->currentPage(), 1);
    QTRY_COMPARE(recorder.count(QStringLiteral("finished")), 1);
    QCOMPARE(recorder.count(QStringLiteral("page")), 3);
    // Three requests for 25 products in pages of ten, the same as a normal refresh, so the call
    // for page 3 added nothing.
    QCOMPARE(m_store->requests(QStringLiteral("/api/v1/customers/")).size(), 3);
}

void tst_StoreOperations::signOutStopsTheRefresh_data()
{
    QTest::addColumn<QString>("when");
    // Title information and a token renewal each add one reply to the single page request.
    QTest::addColumn<int>("replies"); // every reply to a request sent before the sign-out
    QTest::newRow("while the first page is asked for") << QStringLiteral("page in flight") << 1;
    QTest::newRow("as the first page is handed on") << QStringLiteral("between pages") << 1;
    QTest::newRow("while title information is asked for") << QStringLiteral("title information") << 2;
    // In the renewal row the access tokens have expired, so the page request leads to a token
    // request, and the sign-out comes as soon as that token request is logged.
    QTest::newRow("while the first page waits for a renewal") << QStringLiteral("renewal") << 2;
}

void tst_StoreOperations::signOutStopsTheRefresh()
{
    QFETCH(QString, when);
    QFETCH(int, replies);

    startStore(25);
    RemoteAPI* api = makeClient(10);
    RefreshRecorder recorder(api);
    QStringList titleInformation;
    bool refreshingAtSignOut = false;
    // Stores the refreshing flag at the moment of sign-out. It must be true, so handlers reacting
    // to the sign-out still see the refresh running.
    connect(api, &RemoteAPI::loggedInChanged, this, [&]() { refreshingAtSignOut = api->isRefreshing(); });

    // Watches the log, so the sign-out can be timed to the moment the token request is sent.
    MessageCapture log;
    bool signedOut = false;
    if (when == QLatin1String("renewal")) {
        // Signed out as soon as the renewal has been asked for, before its
        // answer can arrive.
        m_store->expireAccessTokens();
        log.whenLogged(TokenRequestSent, [api, &signedOut]() {
            api->doLogout();
            signedOut = true;
        });
    } else if (when == QLatin1String("between pages")) {
        // Signs out from the handler of the first handed-on page, before page 2 is asked for.
        connect(api, &RemoteAPI::titlesRefreshResult, this, [api]() { api->doLogout(); });
    } else if (when == QLatin1String("title information")) {
        // A title-information request opened before the refresh, which the sign-out must then end
        // unsuccessfully.
        NetworkReplyWrapper* info = api->getTitleInfo(m_store->products().at(0).productId);
        connect(info, &NetworkReplyWrapper::replyFinished, this, [&titleInformation](bool success) {
            titleInformation << QStringLiteral("title information %1").arg(success);
        });
    }

    api->refreshLibrary();
    // The renewal row waits for its sign-out, and the between-pages row signs out in its handler.
    // The other two rows sign out right after refreshLibrary, before any reply.
    if (when == QLatin1String("renewal"))
        QTRY_VERIFY(signedOut);
    else if (when != QLatin1String("between pages"))
        api->doLogout();
    QTRY_COMPARE(recorder.count(QStringLiteral("finished")), 1);
    // The reactions to the sign-out still found the refresh running.
    QVERIFY(refreshingAtSignOut);

    // Every reply to a request sent before the sign-out has come back.
    waitForReplies(replies);
    // Still a single end after every reply has come back, so late replies do not end the refresh a
    // second time.
    QCOMPARE(recorder.count(QStringLiteral("finished")), 1);
    QCOMPARE(recorder.events.last(), QStringLiteral("finished 0"));
    QCOMPARE(recorder.count(QStringLiteral("refreshing 0")), 1);
    QCOMPARE(recorder.count(QStringLiteral("page")), when == QLatin1String("between pages") ? 1 : 0);
    // One library request in every row: no page 2 after the sign-out, and the page is not sent
    // again after the renewal.
    QCOMPARE(m_store->requests(QStringLiteral("/api/v1/customers/")).size(), 1);
    // A sign-out ends the refresh with false but must not report an error.
    QVERIFY(m_context->errors.isEmpty());
    QVERIFY(!api->isRefreshing());
    QCOMPARE(api->currentPage(), 0);
    if (when == QLatin1String("title information"))
        QCOMPARE(titleInformation, QStringList{QStringLiteral("title information 0")});
    // Nothing was sent again after the renewal.
    QCOMPARE(m_store->requests(QStringLiteral("/api/v1/token")).size(), when == QLatin1String("renewal") ? 1 : 0);
}

void tst_StoreOperations::whatIsNoIdIsNeverSent_data()
{
    // Each row is text that the client must reject as an id. The length row is one over
    // MaxIdLength, while idsTravelAsOpaqueText accepts exactly MaxIdLength.
    QTest::addColumn<QString>("id");
    QTest::newRow("empty") << QString();
    QTest::newRow("line break") << QStringLiteral("12\n34");
    QTest::newRow("tab") << QStringLiteral("\t12");
    QTest::newRow("NUL") << QStringLiteral("12") + QChar(0);
    QTest::newRow("C1 control") << QStringLiteral("12") + QChar(0x85);
    QTest::newRow("too long") << QString(RemoteAPI::MaxIdLength + 1, QLatin1Char('7'));
    QTest::newRow("dot segment") << QStringLiteral(".");
    QTest::newRow("parent segment") << QStringLiteral("..");
}

// Passes the rejected id to each id-taking call in every argument position. Each call must fail
// through the event loop without sending anything, and a refresh for that customer id must fail
// like a failed page.
void tst_StoreOperations::whatIsNoIdIsNeverSent()
{
    QFETCH(QString, id);

    startStore(3);
    RemoteAPI* api = makeClient();
    const QString valid = m_store->products().first().productId;
    // The bad id takes each argument position in turn; the other argument is a valid product or
    // the list id "8101".
    const QList<std::function<NetworkReplyWrapper*()>> operations{
        [&]() { return api->getTitleInfo(id); },
        [&]() { return api->requestDownloadLink(id.toUtf8(), "1"); },
        [&]() { return api->requestDownloadLink(valid.toLatin1(), id.toUtf8()); },
        [&]() { return api->requestLinkProgress(id); },
        [&]() { return api->renameCollection(id, QStringLiteral("Maps")); },
        [&]() { return api->removeCollection(id); },
        [&]() { return api->addProductToCollection(id, valid); },
        [&]() { return api->addProductToCollection(QStringLiteral("8101"), id); },
        [&]() { return api->removeProductFromCollection(id); },
        [&]() { return api->requestCollectionProducts(id); },
    };
    for (const auto& operation : operations) {
        // Every call must return a wrapper even for a rejected id, since the spy is created on it.
        NetworkReplyWrapper* request = operation();
        QSignalSpy answered(request, &NetworkReplyWrapper::replyFinished);
        QCOMPARE(answered.count(), 0); // delivered from the event loop, as a caller connects after the call
        QTRY_COMPARE(answered.count(), 1);
        // The failure has success false, and its error object has status 0 and a message starting
        // with "Invalid id".
        QCOMPARE(answered.at(0).at(0).toBool(), false);
        const QJsonObject error =
            answered.at(0).at(1).value<QJsonValue>().toObject().value(QStringLiteral("error")).toObject();
        QCOMPARE(error.value(QStringLiteral("status")).toInt(), 0);
        QVERIFY(error.value(QStringLiteral("message")).toString().startsWith(QStringLiteral("Invalid id")));
    }
    // Rejected title-information calls must not leave the client marked as refreshing.
    QTRY_VERIFY(!api->isRefreshing());

    // A customer id that is none is never put into the library path: the
    // refresh fails as a failed page does.
    m_api.reset();
    api = makeClient(500, id);
    RefreshRecorder recorder(api);
    api->refreshLibrary();
    QTRY_COMPARE(recorder.count(QStringLiteral("finished")), 1);
    QCOMPARE(recorder.events,
             (QStringList{QStringLiteral("refreshing 1"), QStringLiteral("refreshing 0"), QStringLiteral("finished 0")}));
    // Exactly one error, from the refresh; the rejected operations above added none.
    QCOMPARE(m_context->errors.size(), 1);

    // Nothing reached the store: a request that does arrives alone.
    NetworkReplyWrapper* probe = api->requestCollections();
    QSignalSpy probed(probe, &NetworkReplyWrapper::replyFinished);
    QTRY_COMPARE(probed.count(), 1);
    QCOMPARE(m_store->requestLog().size(), 1);
    QCOMPARE(m_store->requestLog().first().path, QStringLiteral("/api/vBeta/product_lists"));
}

void tst_StoreOperations::idsTravelAsOpaqueText_data()
{
    // Accepted ids whose text must arrive unchanged, even when it looks like a path, query,
    // fragment, escape, sign, blank, non-ASCII digits or JSON.
    QTest::addColumn<QString>("id");
    QTest::newRow("digits") << QStringLiteral("48151");
    QTest::newRow("letters and signs") << QStringLiteral("task-7f3a_B.9~");
    QTest::newRow("another path") << QStringLiteral("12/../../customers/9");
    QTest::newRow("a query") << QStringLiteral("12?productListId=9");
    QTest::newRow("a fragment") << QStringLiteral("12#x");
    QTest::newRow("encoded slash") << QStringLiteral("12%2F9");
    QTest::newRow("signed") << QStringLiteral("-12");
    QTest::newRow("blank") << QStringLiteral("12 ");
    QTest::newRow("other digits") << QStringLiteral("١٢");
    QTest::newRow("longest") << QString(RemoteAPI::MaxIdLength, QLatin1Char('7'));
    QTest::newRow("JSON") << QStringLiteral("1, \"productListId\":2");
}

// Sends the id through every path, query, form and customer position and checks that the store
// decodes it back to the same text. The add-product body is the only place that must refuse
// non-numeric ids.
void tst_StoreOperations::idsTravelAsOpaqueText()
{
    QFETCH(QString, id);

    startStore(3);
    // The same text also serves as the customer id, for the library path checked below.
    RemoteAPI* api = makeClient(500, id);
    // QUrl::toPercentEncoding keeps only letters, digits and "-._~". For example, "12 " becomes
    // "12%20" and "12%2F9" becomes "12%252F9", so the slash and the percent sign cannot be read as
    // path structure.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(id));
    const QString product = m_store->products().first().productId;
    // Each id as one percent-encoded path segment (or query value), which
    // the store decodes back to the id.
    struct Sent
    {
        std::function<NetworkReplyWrapper*()> operation;
        QString path;   // as sent, before the query
        QString query;  // the id's query item, if it travels there
    };
    // Six operations. Five put the id in the path; the collection products request puts it in the
    // productListId query value.
    const QList<Sent> operations{
        {[&]() { return api->getTitleInfo(id); }, QStringLiteral("/api/v1/products/") + encoded, QString()},
        {[&]() { return api->requestLinkProgress(id); }, QStringLiteral("/api/v1/file_tasks/") + encoded, QString()},
        {[&]() { return api->renameCollection(id, QStringLiteral("Maps")); },
         QStringLiteral("/api/vBeta/product_lists/") + encoded, QString()},
        {[&]() { return api->removeCollection(id); }, QStringLiteral("/api/vBeta/product_lists/") + encoded,
         QString()},
        {[&]() { return api->removeProductFromCollection(id); },
         QStringLiteral("/api/vBeta/product_list_items/") + encoded, QString()},
        {[&]() { return api->requestCollectionProducts(id); }, QStringLiteral("/api/vBeta/product_list_items"),
         QStringLiteral("productListId")},
    };
    for (const Sent& sent : operations) {
        m_store->clearRequestLog();
        // The log is cleared before each call, so each call must leave exactly one request.
        NetworkReplyWrapper* request = sent.operation();
        QSignalSpy answered(request, &NetworkReplyWrapper::replyFinished);
        QTRY_COMPARE(answered.count(), 1);
        QCOMPARE(m_store->requestLog().size(), 1);
        const StoreRequest arrived = m_store->requestLog().first();
        // The target without its query must equal the expected path with the encoded id.
        QCOMPARE(QString::fromLatin1(arrived.target).section(QLatin1Char('?'), 0, 0),
                 sent.path);
        // sent.path.size() - encoded.size() is the length of the fixed prefix, so the decoded path
        // after the prefix must equal the id.
        if (sent.query.isEmpty())
            QCOMPARE(arrived.path.mid(sent.path.size() - encoded.size()), id);
        else
            QCOMPARE(arrived.queryItems().queryItemValue(sent.query, QUrl::FullyDecoded), id);
    }

    // The download-link form carries both ids as form values.
    m_store->clearRequestLog();
    NetworkReplyWrapper* link = api->requestDownloadLink(product.toLatin1(), id.toUtf8());
    QSignalSpy linked(link, &NetworkReplyWrapper::replyFinished);
    QTRY_COMPARE(linked.count(), 1);
    // The form is read as a URL query, and both values must decode back to the original texts.
    const QUrlQuery form(QString::fromLatin1(m_store->requests(QStringLiteral("/api/v1/file_tasks")).first().body));
    QCOMPARE(form.queryItemValue(QStringLiteral("products_id"), QUrl::FullyDecoded), product);
    QCOMPARE(form.queryItemValue(QStringLiteral("bundle_id"), QUrl::FullyDecoded), id);

    // The customer's library path.
    m_store->clearRequestLog();
    // A recorder is created only now, so its counts cover just this refresh.
    RefreshRecorder recorder(api);
    api->refreshLibrary();
    QTRY_COMPARE(recorder.count(QStringLiteral("finished")), 1);
    const StoreRequest page = m_store->requests(QStringLiteral("/api/v1/customers/")).first();
    QVERIFY2(page.target.startsWith(QStringLiteral("/api/v1/customers/%1/products?").arg(encoded).toLatin1()),
             page.target.constData());

    // Only the ids of the add-product body, which the store reads as JSON
    // numbers, must be digits.
    if (!RemoteAPI::isNumericId(id)) {
        m_store->clearRequestLog();
        NetworkReplyWrapper* add = api->addProductToCollection(QStringLiteral("8101"), id);
        QSignalSpy added(add, &NetworkReplyWrapper::replyFinished);
        QTRY_COMPARE(added.count(), 1);
        QCOMPARE(added.at(0).at(0).toBool(), false);
        QVERIFY(m_store->requestLog().isEmpty());
    }
}

// The simulator answers with ids as JSON numbers. After a real sign-in, the customer id must read
// back as the same text as the account's id, be saved to settings, and then be used in the library
// path.
void tst_StoreOperations::idsSentAsNumbersAreReadExactly()
{
    startStore(3);
    m_store->setIdsAsNumbers(true);
    // An empty credential store: the client has no tokens until doLogin gets them.
    auto credentials = std::make_unique<MemoryCredentialStore>();
    m_api = std::make_unique<RemoteAPI>(m_context->networkAccessManager(), std::move(credentials));
    m_context->setRemoteAPI(m_api.get());
    RemoteAPI* api = m_api.get();
    QSignalSpy succeeded(api, &RemoteAPI::loginSucceeded);
    api->doLogin(m_store->demoAccount().applicationKey);
    QTRY_COMPARE(succeeded.count(), 1);
    QCOMPARE(api->customerId(), m_store->demoAccount().customerId);
    // The customer id must also be written to the settings that a later run would read.
    QCOMPARE(QSettings().value(RemoteAPI::customerIdSetting).toString(), m_store->demoAccount().customerId);

    // The library of that customer is asked for, and comes.
    RefreshRecorder recorder(api);
    api->refreshLibrary();
    QTRY_COMPARE(recorder.count(QStringLiteral("finished")), 1);
    QCOMPARE(recorder.events.last(), QStringLiteral("finished 1"));
    QCOMPARE(recorder.count(QStringLiteral("page")), 1);
    QCOMPARE(m_store->requests(QStringLiteral("/api/v1/customers/")).first().path,
             QStringLiteral("/api/v1/customers/%1/products").arg(m_store->demoAccount().customerId));
    QVERIFY(m_context->errors.isEmpty());
}

void tst_StoreOperations::collectionNamesTravelExactly_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << QStringLiteral("Maps");
    // Names that JSON must escape or encode: quotes, backslash, non-ASCII, control characters, and
    // text that would add a key if it were pasted in without escaping.
    QTest::newRow("quotes") << QStringLiteral("The \"Best\" of 'Twenty'");
    QTest::newRow("backslash and slash") << QStringLiteral(R"(A\B/C)");
    QTest::newRow("non-ASCII") << QStringLiteral("Kampagne «Nordlicht» – Ærø 東京");
    QTest::newRow("line break and tab") << QStringLiteral("One\nTwo\tThree");
    QTest::newRow("JSON text") << QStringLiteral(R"(x","name":"y)");
}

// Creates a collection with the name and renames the first existing collection to the name plus "
// 2". Both bodies must be exactly QJsonDocument's compact output, and the store must keep both
// names unchanged.
void tst_StoreOperations::collectionNamesTravelExactly()
{
    QFETCH(QString, name);

    startStore(3);
    RemoteAPI* api = makeClient();
    const QString listId = m_store->collections().first().id;

    NetworkReplyWrapper* created = api->requestNewCollectionId(name);
    QSignalSpy createdSpy(created, &NetworkReplyWrapper::replyFinished);
    QTRY_COMPARE(createdSpy.count(), 1);
    QVERIFY(createdSpy.at(0).at(0).toBool());
    // The new collection's id from the creation reply, used below to find it in the store.
    const QString newId =
        createdSpy.at(0).at(1).value<QJsonValue>().toObject().value(QStringLiteral("productListId")).toString();

    NetworkReplyWrapper* renamed = api->renameCollection(listId, name + QStringLiteral(" 2"));
    QSignalSpy renamedSpy(renamed, &NetworkReplyWrapper::replyFinished);
    QTRY_COMPARE(renamedSpy.count(), 1);
    QVERIFY(renamedSpy.at(0).at(0).toBool());

    // Compact JSON text, UTF-8, read back by the store as sent.
    const StoreRequest create = m_store->requests(QStringLiteral("/api/vBeta/product_lists")).at(0);
    QCOMPARE(create.body, QJsonDocument(QJsonObject{{QStringLiteral("name"), name}}).toJson(QJsonDocument::Compact));
    // Compact output has no line breaks; a line break inside the name is written as the escape \n.
    QVERIFY(!create.body.contains('\n'));
    const StoreRequest rename = m_store->requests(QStringLiteral("/api/vBeta/product_lists/")).at(0);
    const QJsonObject renameBody{
        {QStringLiteral("data"),
         QJsonObject{{QStringLiteral("attributes"), QJsonObject{{QStringLiteral("name"), name + QStringLiteral(" 2")}}}}}};
    QCOMPARE(rename.body, QJsonDocument(renameBody).toJson(QJsonDocument::Compact));

    QString createdName;
    QString renamedName;
    // Looks up both collections by id, so their stored names can be compared with what was sent.
    for (const StoreCollection& collection : m_store->collections()) {
        if (collection.id == newId)
            createdName = collection.name;
        if (collection.id == listId)
            renamedName = collection.name;
    }
    QCOMPARE(createdName, name);
    QCOMPARE(renamedName, name + QStringLiteral(" 2"));
}

// The list id comes first and the product id second, yet the body names productId first. Both are
// copied from their digit text rather than passed through a double.
void tst_StoreOperations::productAndListIdsAreWrittenAsExactNumbers()
{
    startStore(3);
    RemoteAPI* api = makeClient();
    // Beyond the exact range of a double: written digit for digit.
    NetworkReplyWrapper* request =
        api->addProductToCollection(QStringLiteral("8101"), QStringLiteral("9007199254740993"));
    QSignalSpy answered(request, &NetworkReplyWrapper::replyFinished);
    QTRY_COMPARE(answered.count(), 1);
    const StoreRequest sent = m_store->requests(QStringLiteral("/api/vBeta/product_list_items")).first();
    // Parsed as a double, 9007199254740993 would be written as 9007199254740992, so an exact match
    // shows the digits were copied.
    QCOMPARE(sent.body, QByteArray(R"({"productId":9007199254740993, "productListId":8101})"));

    // Leading zeros are no part of a JSON number.
    request = api->addProductToCollection(QStringLiteral("08101"), QStringLiteral("0"));
    QSignalSpy again(request, &NetworkReplyWrapper::replyFinished);
    QTRY_COMPARE(again.count(), 1);
    // last() is this second request, since the log was not cleared after the first.
    QCOMPARE(m_store->requests(QStringLiteral("/api/vBeta/product_list_items")).last().body,
             QByteArray(R"({"productId":0, "productListId":8101})"));
}

// Runs the tests with a QCoreApplication, which is enough for networking and settings. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_StoreOperations)
#include "tst_storeoperations.moc"
