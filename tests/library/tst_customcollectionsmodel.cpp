// The collections model against the store simulator: the cache read at
// start in both formats, the list requests and their replies, creations and
// removals with their exact requests and failure signals, the signals of its
// collections, the cache written after good lists and at the end, a cache
// that cannot be written, and what a change of the signed-in account does to
// all of it.
#include "collection.h"
#include "customcollectionsmodel.h"
#include "downloadtestbed.h"
#include "englishtexts.h"
#include "fulldisk.h"
#include "networkreplywrapper.h"
#include "saveobstacle.h"
#include "remoteapi.h"
#include "signalwait.h"
#include "storenetwork.h"
#include "teststore.h"
#include "warningcapture.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPointer>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// Upper bound in milliseconds for every wait in this file: reply waits, signal waits and QTRY
// comparisons. A wait that runs out fails the test instead of hanging it.
constexpr int WaitMs = 10000;

// The store records creations (POST) and removals (DELETE, with the id appended) under this prefix
// too, so requests(listsPath) holds more than the GET lists. The prefix does not match itemsPath,
// because "product_list_items" does not start with "product_lists".
const QString listsPath = QStringLiteral("/api/vBeta/product_lists");
// Member lists, and product additions and removals, are requested under this path.
const QString itemsPath = QStringLiteral("/api/vBeta/product_list_items");

// Text is indented JSON. Binary is Qt's deprecated binary JSON. The deprecation warning is
// silenced only around that call, and the pop still closes the region at compile time even though
// it follows the return.
QByteArray encode(const QJsonDocument& document, ModelFormat format)
{
    if (format == ModelFormat::Text)
        return document.toJson(QJsonDocument::Indented);
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return document.toBinaryData();
    QT_WARNING_POP
}

// Both parsers give a null document on content they cannot read; Validate makes the binary parser
// check the data first. A null document's array() is empty, so bad content reads as an empty
// cache.
QJsonDocument decode(const QByteArray& content, ModelFormat format)
{
    if (format == ModelFormat::Text)
        return QJsonDocument::fromJson(content);
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return QJsonDocument::fromBinaryData(content, QJsonDocument::Validate);
    QT_WARNING_POP
}

// Ids in row order, so comparisons check order as well as membership.
QStringList idsOf(const CustomCollectionsModel& model)
{
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids << model.collectionAt(row)->id();
    return ids;
}

// Ids in the store's own order. Comparing these with idsOf shows that the model keeps the order of
// the listed collections.
QStringList storeIds(TestStore& store)
{
    QStringList ids;
    for (const StoreCollection& list : store->collections())
        ids << list.id;
    return ids;
}

} // namespace

// Each test gets a fresh temporary folder and store from init(), then calls startSignedIn() to
// build the test bed. It makes its own model, which writes its cache on destruction, so several
// tests reset the model before reading the cache.
class tst_CustomCollectionsModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startSignedOutReadsAndSendsNothing();
    void startSignedInShowsTheCache_data();
    void startSignedInShowsTheCache();
    void goodListReplacesTheCollections_data();
    void goodListReplacesTheCollections();
    void secondSyncAbortsTheFirst();
    void listRepliesThatChangeNothing_data();
    void listRepliesThatChangeNothing();
    void listElementsThatCannotBeReadAreSkipped();
    void onlyGoodRefreshesSync();
    void rowsAndRoles();

    void creationWaitsForTheStore();
    void refusedCreation_data();
    void refusedCreation();
    void removalWaitsForTheStore();
    void refusedRemoval_data();
    void refusedRemoval();
    void removalOfACollectionAlreadyGone();
    void collectionChangesReachTheModel();

    void failedSaveIsLoggedAndToldOnce_data();
    void failedSaveIsLoggedAndToldOnce();

    void signOutEmptiesTheModelAndDeletesTheCache();
    void nextAccountGetsNothingOfThePrevious();
    void goodListUpdatesTheRowsInPlace();
    void heldCollectionStaysUntilTheStoreDropsIt();
    void whiteSpaceNameIsNotSent();

private:
    // Must run before makeModel(), which needs m_bed.
    void startSignedIn(bool signedIn = true);
    // The format picks the cache file name and its encoding.
    std::unique_ptr<CustomCollectionsModel> makeModel(ModelFormat format = ModelFormat::Text);
    // Syncs and waits for the list reply to be applied.
    bool syncAndWait(CustomCollectionsModel& model);
    // Waits until a reply to a request of that method and path prefix has
    // reached the client (and been handled by its receivers).
    bool waitForReply(const QByteArray& method, const QString& pathPrefix, int count = 1);
    // Everything sent before has reached the store once this has.
    bool probeStore();
    // Holds for the default app-data location under m_dir. failedSaveIsLoggedAndToldOnce moves the
    // cache elsewhere and uses libraryFilePath() instead.
    QString cachePath(ModelFormat format) const;
    // A missing file and a file that cannot be decoded both give an empty array. Callers that must
    // tell these apart check that the file exists.
    QJsonArray readCache(ModelFormat format) const;

    // The root of the test bed's files, cache included; it is deleted with this pointer at
    // cleanup.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Serves the REST paths above and records each request it receives.
    std::unique_ptr<TestStore> m_store;
    // Holds the remote API, the network manager and the sign-in state that every model of a test
    // is built on.
    std::unique_ptr<DownloadTestBed> m_bed;
    QStringList m_replies; // "METHOD path" of each reply the client has had
};

// Runs once, before any test.
void tst_CustomCollectionsModel::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Veltranor"));
    QCoreApplication::setApplicationName(QStringLiteral("Tamarindhall"));
    // The reasons compared below, such as "Unknown error" and "Not Found", are the English texts.
    QVERIFY(installEnglishTexts());
}

void tst_CustomCollectionsModel::init()
{
    // A new folder and store for every test, so no cache, account or recorded request carries over
    // from an earlier one.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_store = std::make_unique<TestStore>(TestStore::smallLibrary(8));
    QVERIFY(m_store->isRunning());
    // waitForReply counts replies from the start of the test, so entries from the previous test
    // must not remain.
    m_replies.clear();
}

void tst_CustomCollectionsModel::cleanup()
{
    // Collections released with deleteLater are destroyed first, while the API they were built on
    // still exists. After that the test bed goes before the store and the folder it uses.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_bed.reset();
    m_store.reset();
    m_dir.reset();
}

void tst_CustomCollectionsModel::startSignedIn(bool signedIn)
{
    // With signedIn false, the test bed starts signed out.
    m_bed = std::make_unique<DownloadTestBed>(m_store->simulator(), m_dir->path(), signedIn);
    // A reply is announced, and so recorded, before its request handles it;
    // waitForReply lets the handling finish.
    connect(m_bed->api()->storeNetwork(), &StoreNetwork::replyArrived, this,
            [this](const QString& verb, const QUrl& url) { m_replies << verb + QLatin1Char(' ') + url.path(); });
}

std::unique_ptr<CustomCollectionsModel> tst_CustomCollectionsModel::makeModel(ModelFormat format)
{
    // The model gets the bed's API and nothing else; any request it sends goes through that API's
    // network manager.
    return std::make_unique<CustomCollectionsModel>(format, m_bed->api());
}

bool tst_CustomCollectionsModel::syncAndWait(CustomCollectionsModel& model)
{
    // The reply count is cumulative. For example, after one earlier sync, before is 1, so the wait
    // ends only when a second GET list reply has been seen. A reply already seen cannot end the
    // wait.
    const QString list = QStringLiteral("GET ") + listsPath;
    const int before = int(std::count_if(m_replies.cbegin(), m_replies.cend(),
                                         [&](const QString& reply) { return reply.startsWith(list); }));
    model.sync();
    return waitForReply("GET", listsPath, before + 1);
}

bool tst_CustomCollectionsModel::waitForReply(const QByteArray& method, const QString& pathPrefix, int count)
{
    // url.path() drops the query, so the list GET with its page parameters still starts with "GET
    // " plus listsPath.
    const QString wanted = QString::fromLatin1(method) + QLatin1Char(' ') + pathPrefix;
    const auto seen = [&] {
        int found = 0;
        for (const QString& reply : qAsConst(m_replies))
            found += reply.startsWith(wanted) ? 1 : 0;
        return found >= count;
    };
    // Polls every 5 ms so queued network events keep running, and gives up after WaitMs.
    const QDeadlineTimer deadline(WaitMs);
    while (!seen()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    // The reply's receivers run right after the manager announced it.
    QCoreApplication::processEvents();
    return true;
}

bool tst_CustomCollectionsModel::probeStore()
{
    // A plain GET on the same network manager the model uses. The reply is deleted when this
    // returns.
    std::unique_ptr<QNetworkReply> reply(
        m_bed->context().networkAccessManager()->get(QNetworkRequest((*m_store)->url("/probe"))));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // False if the probe's reply does not finish within WaitMs.
    return waitForSignals(finished, 1, WaitMs);
}

QString tst_CustomCollectionsModel::cachePath(ModelFormat format) const
{
    // Each format has its own file name, so a test can check that the other format's file never
    // appears.
    return m_dir->filePath(format == ModelFormat::Text ? "AppData/collections.js" : "AppData/collections.dat");
}

QJsonArray tst_CustomCollectionsModel::readCache(ModelFormat format) const
{
    // Empty when there is no cache file.
    QFile file(cachePath(format));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return decode(file.readAll(), format).array();
}

// A signed-out model must not read the cache, write it, delete it or send anything, even when it
// syncs and is destroyed.
void tst_CustomCollectionsModel::startSignedOutReadsAndSendsNothing()
{
    startSignedIn(false);
    // The cache keeps members under "itemCount" as an array of member objects, not as a number.
    const QJsonArray cached{QJsonObject{{"productListId", "8101"}, {"name", "Maps"}, {"itemCount", QJsonArray()}}};
    QFile file(cachePath(ModelFormat::Text));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(encode(QJsonDocument(cached), ModelFormat::Text));
    file.close();

    auto model = makeModel();
    QCOMPARE(model->rowCount(), 0);
    model->sync();
    // Destroying the model is the point where it would write its cache at the end.
    model.reset();
    // Neither read nor written nor deleted.
    QCOMPARE(readCache(ModelFormat::Text), cached);
    // Any request the model might have sent has reached the store by now, so the zero counts below
    // are final.
    QVERIFY(probeStore());
    QCOMPARE((*m_store)->requests(listsPath).size(), 0);
    QCOMPARE((*m_store)->requests(itemsPath).size(), 0);
}

void tst_CustomCollectionsModel::startSignedInShowsTheCache_data()
{
    // The format is an int because the data table holds the enum as a plain number. The content
    // column picks what goes into the file, and read says whether rows are expected.
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("read");

    QTest::newRow("text") << int(ModelFormat::Text) << "text" << true;
    QTest::newRow("binary") << int(ModelFormat::Binary) << "binary" << true;
    // The file's content must match the model's format. A mismatch is read as nothing, in either
    // direction.
    QTest::newRow("text in the binary file") << int(ModelFormat::Binary) << "text" << false;
    QTest::newRow("binary in the text file") << int(ModelFormat::Text) << "binary" << false;
    QTest::newRow("not JSON") << int(ModelFormat::Text) << "garbage" << false;
    // A valid JSON document whose top level is an object rather than an array is not read either.
    QTest::newRow("an object") << int(ModelFormat::Text) << "object" << false;
}

void tst_CustomCollectionsModel::startSignedInShowsTheCache()
{
    QFETCH(int, format);
    QFETCH(QString, content);
    QFETCH(bool, read);

    // The cache is written before the model is created, since it is read during construction.
    startSignedIn();
    const QList<StoreCollection> lists = (*m_store)->collections();
    QJsonArray cached;
    // The first two store collections, each with its real members as productId and
    // productListItemId pairs.
    for (int i = 0; i < 2; ++i) {
        QJsonArray items;
        for (const auto& item : lists.at(i).items)
            items.append(QJsonObject{{"productId", item.first}, {"productListItemId", item.second}});
        cached.append(QJsonObject{{"productListId", lists.at(i).id}, {"name", lists.at(i).name}, {"itemCount", items}});
    }
    QByteArray bytes;
    if (content == "text")
        bytes = encode(QJsonDocument(cached), ModelFormat::Text);
    else if (content == "binary")
        bytes = encode(QJsonDocument(cached), ModelFormat::Binary);
    else if (content == "object")
        bytes = encode(QJsonDocument(cached.first().toObject()), ModelFormat::Text);
    else
        bytes = "[{\"productListId\": \"8101\", ";
    QFile file(cachePath(ModelFormat(format)));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    auto model = makeModel(ModelFormat(format));
    // libraryFilePath() names the file by format: ".js" for text and ".dat" for binary.
    QVERIFY(model->libraryFilePath().endsWith(format == int(ModelFormat::Text) ? "/collections.js"
                                                                                : "/collections.dat"));
    if (!read) {
        QCOMPARE(model->rowCount(), 0);
        return;
    }
    // At once, with their members; each asks for its member list.
    QCOMPARE(idsOf(*model), (QStringList{lists.at(0).id, lists.at(1).id}));
    QCOMPARE(model->collectionAt(1)->name(), lists.at(1).name);
    QCOMPARE(model->collectionAt(0)->productsCount(), lists.at(0).items.size());
    // The two member requests may come in either order, so the ids are sorted before comparing.
    QVERIFY(m_store->waitForRequests(itemsPath, 2, WaitMs));
    QStringList asked;
    for (const StoreRequest& request : (*m_store)->requests(itemsPath))
        asked << request.queryItems().queryItemValue("productListId");
    asked.sort();
    QStringList expected{lists.at(0).id, lists.at(1).id};
    expected.sort();
    QCOMPARE(asked, expected);
    // The list itself only on sync.
    QCOMPARE((*m_store)->requests(listsPath).size(), 0);
}

void tst_CustomCollectionsModel::goodListReplacesTheCollections_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("text") << int(ModelFormat::Text);
    QTest::newRow("binary") << int(ModelFormat::Binary);
}

// Runs for both formats. The cache is checked twice: once right after the list reply and once
// after the model's final save.
void tst_CustomCollectionsModel::goodListReplacesTheCollections()
{
    QFETCH(int, format);

    startSignedIn();
    auto model = makeModel(ModelFormat(format));
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    QVERIFY(syncAndWait(*model));
    // A model that starts empty shows the whole first list with a single reset.
    QCOMPARE(reset.count(), 1);

    const QList<StoreRequest> requests = (*m_store)->requests(listsPath);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().method, QByteArray("GET"));
    // The exact target, query included, is fixed here.
    QCOMPARE(requests.first().target, QByteArray("/api/vBeta/product_lists?page=1&pageSize=65536"));
    QCOMPARE(requests.first().header("Content-Type"), QByteArray("application/json"));
    QVERIFY(requests.first().body.isEmpty());

    const QList<StoreCollection> lists = (*m_store)->collections();
    QCOMPARE(idsOf(*model), storeIds(*m_store));
    for (int row = 0; row < lists.size(); ++row)
        QCOMPARE(model->collectionAt(row)->name(), lists.at(row).name);

    // Written right after the list, in the model's format.
    QJsonArray cached = readCache(ModelFormat(format));
    // At this point the members may not have arrived yet, so only ids and names are checked.
    QCOMPARE(cached.size(), lists.size());
    QCOMPARE(cached.at(1).toObject().value("productListId").toString(), lists.at(1).id);
    QCOMPARE(cached.at(1).toObject().value("name").toString(), lists.at(1).name);

    // Every collection of the list asks for its members.
    for (int row = 0; row < lists.size(); ++row)
        QTRY_COMPARE_WITH_TIMEOUT(model->collectionAt(row)->productsCount(), lists.at(row).items.size(), WaitMs);
    // Exactly one member request per listed collection.
    QCOMPARE((*m_store)->requests(itemsPath).size(), lists.size());

    // At the end the cache holds them with their members.
    model.reset();
    cached = readCache(ModelFormat(format));
    QCOMPARE(cached.size(), lists.size());
    for (int i = 0; i < lists.size(); ++i) {
        const QJsonObject object = cached.at(i).toObject();
        // QJsonObject::keys() is sorted, so this also says each entry has exactly these three
        // keys.
        QCOMPARE(object.keys(), (QStringList{"itemCount", "name", "productListId"}));
        QHash<QString, QString> members;
        for (const auto& item : lists.at(i).items)
            members.insert(item.first, item.second);
        // Collection::fromJsonArray turns the saved member array into a productId to
        // productListItemId hash, the same shape as the store's items.
        QCOMPARE(Collection::fromJsonArray(object.value("itemCount").toArray()), members);
    }
    // Only the model's own format is ever written.
    QVERIFY(!QFile::exists(cachePath(format == int(ModelFormat::Text) ? ModelFormat::Binary : ModelFormat::Text)));
}

// Both list requests get replies, yet the model is reset only once and ends up with the store's
// list.
void tst_CustomCollectionsModel::secondSyncAbortsTheFirst()
{
    startSignedIn();
    auto model = makeModel();
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    model->sync();
    model->sync();
    QVERIFY(waitForSignals(reset, 1, WaitMs));
    // The reset alone may come from either reply, so this waits for both before counting resets.
    QVERIFY(waitForReply("GET", listsPath, 2));
    QCOMPARE(reset.count(), 1);
    QCOMPARE(idsOf(*model), storeIds(*m_store));
}

void tst_CustomCollectionsModel::listRepliesThatChangeNothing_data()
{
    // The status and body shape of the faulty list reply, and a pattern for the line the model
    // logs at debug level with an "ERROR:" prefix.
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("body");
    QTest::addColumn<QString>("logged");

    QTest::newRow("failure") << 500 << int(ReplyFault::Body::Json)
                             << "^ERROR: WebAPI: failed to request collections list: ";
    QTest::newRow("failure without a message")
        << 500 << int(ReplyFault::Body::Empty) << "^ERROR: WebAPI: failed to request collections list: ";
    // A 200 reply with a JSON object where an array of lists is expected.
    QTest::newRow("an object") << 200 << int(ReplyFault::Body::Json)
                               << "^ERROR: WebAPI: collections list has wrong format: ";
}

void tst_CustomCollectionsModel::listRepliesThatChangeNothing()
{
    QFETCH(int, status);
    QFETCH(int, body);
    QFETCH(QString, logged);

    startSignedIn();
    auto model = makeModel();
    QVERIFY(syncAndWait(*model));
    // The model must hold rows already, so that "nothing changed" is a real test.
    const QStringList before = idsOf(*model);
    QVERIFY(!before.isEmpty());
    const QJsonArray cached = readCache(ModelFormat::Text);
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);

    (*m_store)->failNextRequest(status, ReplyFault::Body(body), listsPath);
    // QTest fails the test if a message set to be ignored is never logged, so this also checks
    // that the failure is logged.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(logged));
    model->sync();
    // Two in total: the first sync's reply and this one.
    QVERIFY(waitForReply("GET", listsPath, 2));
    QCOMPARE(idsOf(*model), before);
    QCOMPARE(reset.count(), 0);
    QCOMPARE(removed.count(), 0);
    // A failed list neither clears the rows nor rewrites the cache.
    QCOMPARE(readCache(ModelFormat::Text), cached);
}

// The model reads each list element on its own. A numeric id is taken as text. Elements without an
// id, elements without a name, and elements that are not objects are skipped, each with a log
// line. A numeric itemCount gives no members.
void tst_CustomCollectionsModel::listElementsThatCannotBeReadAreSkipped()
{
    startSignedIn();
    (*m_store)->setListedCollections(QJsonArray{
        QJsonObject{{"productListId", 1234567},
                    {"name", "Numbered"},
                    {"itemCount", QJsonArray{QJsonObject{{"productId", "11"}, {"productListItemId", 550001}}}}},
        QJsonObject{{"name", "No id"}},
        QJsonObject{{"productListId", "8102"}},
        QJsonValue("a text"),
        QJsonObject{{"productListId", "8103"}, {"name", "Counted"}, {"itemCount", 4}},
    });
    (*m_store)->setListedCollectionItems(QJsonArray());
    auto model = makeModel();
    // One expected log line for each of the three skipped elements.
    for (int i = 0; i < 3; ++i)
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^ERROR: WebAPI: collection has wrong format: "));
    QVERIFY(syncAndWait(*model));
    QCOMPARE(idsOf(*model), (QStringList{"1234567", "8103"}));
    // The numeric productListItemId from the list comes through as the text "550001".
    QCOMPARE(model->collectionAt(0)->products(), (QHash<QString, QString>{{"11", "550001"}}));
    QCOMPARE(model->collectionAt(1)->productsCount(), 0);
    // Both ask for their members all the same.
    QVERIFY(m_store->waitForRequests(itemsPath, 2, WaitMs));
}

// A refresh that reports failure is ignored. Only the good refresh makes the model sync, which
// gives exactly one list request.
void tst_CustomCollectionsModel::onlyGoodRefreshesSync()
{
    startSignedIn();
    auto model = makeModel();
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    emit m_bed->api()->refreshLibraryFinished(false);
    emit m_bed->api()->refreshLibraryFinished(true);
    QVERIFY(waitForSignals(reset, 1, WaitMs));
    QCOMPARE((*m_store)->requests(listsPath).size(), 1);
}

// Shows how the model presents collections to views, and that lookups by row or id return null
// when out of range or unknown.
void tst_CustomCollectionsModel::rowsAndRoles()
{
    startSignedIn();
    auto model = makeModel();
    QVERIFY(syncAndWait(*model));
    const QList<StoreCollection> lists = (*m_store)->collections();
    // The first collection's members must be in before the count role is compared.
    QTRY_COMPARE_WITH_TIMEOUT(model->collectionAt(0)->productsCount(), lists.at(0).items.size(), WaitMs);

    // Qt::UserRole is 256, so these roles are UserRole+1 to UserRole+3.
    const QHash<int, QByteArray> roles{{257, "productsCount"}, {258, "modelData"}, {259, "collectionObject"}};
    QCOMPARE(model->roleNames(), roles);
    QCOMPARE(model->rowCount(), lists.size());
    const QModelIndex first = model->index(0);
    QCOMPARE(model->data(first, Qt::DisplayRole).toString(), lists.at(0).name);
    QCOMPARE(model->data(first, 258).toString(), lists.at(0).name);
    QCOMPARE(model->data(first, 257).toInt(), lists.at(0).items.size());
    QCOMPARE(model->data(first, 259).value<Collection*>(), model->collectionAt(0));
    QVERIFY(!model->data(first, Qt::DecorationRole).isValid());
    // The row just past the last one gives an invalid value rather than a crash, and so does an
    // invalid index.
    QVERIFY(!model->data(model->index(lists.size()), 258).isValid());
    QVERIFY(!model->data(QModelIndex(), 258).isValid());
    QVERIFY(!model->collectionAt(-1));
    QVERIFY(!model->collectionAt(lists.size()));
    QCOMPARE(model->collectionById(lists.at(2).id), model->collectionAt(2));
    QVERIFY(!model->collectionById(QString()));
    QVERIFY(!model->collectionById("no such id"));
    // Owned by the model, never by a QML engine.
    QCOMPARE(model->collectionAt(0)->parent(), model.get());
    QCOMPARE(QQmlEngine::objectOwnership(model->collectionAt(0)), QQmlEngine::CppOwnership);
}

// The model adds a row only after the store answers, then appends it with one rowsInserted and
// announces the store's id. The new collection is not saved to the cache before the next good list
// or the end.
void tst_CustomCollectionsModel::creationWaitsForTheStore()
{
    startSignedIn();
    auto model = makeModel();
    QVERIFY(syncAndWait(*model));
    const int rows = model->rowCount();
    const QJsonArray cached = readCache(ModelFormat::Text);
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy added(model.get(), &CustomCollectionsModel::collectionAdded);
    const QString name = QString::fromUtf8("Maps \"old\" & «new» \\ ö");

    QVERIFY(model->addNewCollection(name));
    // Right after the call, before any reply, the row count is unchanged.
    QCOMPARE(model->rowCount(), rows);
    QVERIFY(waitForSignals(added, 1, WaitMs));
    QCOMPARE(inserted.count(), 1);
    // The first and last inserted rows both equal the old count: one row appended at the end.
    QCOMPARE(inserted.first().at(1).toInt(), rows);
    QCOMPARE(inserted.first().at(2).toInt(), rows);
    QCOMPARE(model->rowCount(), rows + 1);
    // The store lists the new collection last.
    const QString id = (*m_store)->collections().last().id;
    QCOMPARE(added.first().first().toString(), id);
    QCOMPARE(model->collectionAt(rows)->id(), id);
    QCOMPARE(model->collectionAt(rows)->name(), name);
    QCOMPARE(model->collectionAt(rows)->productsCount(), 0);

    QList<StoreRequest> requests = (*m_store)->requests(listsPath);
    QCOMPARE(requests.last().method, QByteArray("POST"));
    QCOMPARE(requests.last().target, QByteArray("/api/vBeta/product_lists"));
    QCOMPARE(requests.last().header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(requests.last().body, "{\"name\":\"Maps \\\"old\\\" & " + QString::fromUtf8("«new»").toUtf8() + " \\\\ "
                                       + QString::fromUtf8("ö").toUtf8() + "\"}");
    // A new collection asks for no member list.
    QVERIFY(m_store->waitForRequests(itemsPath, rows, WaitMs));
    QVERIFY(probeStore());
    for (const StoreRequest& request : (*m_store)->requests(itemsPath))
        QVERIFY(request.queryItems().queryItemValue("productListId") != id);

    // The cache learns of it at the next good list or at the end.
    QCOMPARE(readCache(ModelFormat::Text), cached);
    // The final save now includes the new collection.
    model.reset();
    const QJsonArray saved = readCache(ModelFormat::Text);
    QCOMPARE(saved.size(), rows + 1);
    QCOMPARE(saved.last().toObject().value("name").toString(), name);
}

void tst_CustomCollectionsModel::refusedCreation_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("body");
    QTest::addColumn<QString>("why");
    QTest::addColumn<QString>("logged");

    // A status of 0 injects no fault. The store itself refuses the duplicate name and gives its
    // own reason, without any log line.
    QTest::newRow("the store's reason") << 0 << 0 << "A list with this name already exists." << "";
    // An error reply whose body is an array has no reason to read, so the model reports "Unknown
    // error" and logs the format problem.
    QTest::newRow("no reason") << 422 << int(ReplyFault::Body::JsonArray) << "Unknown error"
                               << "^ERROR: WebAPI: New collection has wrong format of error response: ";
    // A success reply without a usable list or id logs an error but emits no failure signal. The
    // empty why says so.
    QTest::newRow("success without a list") << 201 << int(ReplyFault::Body::JsonArray) << ""
                                            << "^ERROR: WebAPI: New collection has wrong format: ";
    QTest::newRow("success without id") << 201 << int(ReplyFault::Body::Json) << ""
                                        << "^ERROR: WebAPI: New collection response is wrong: ";
}

void tst_CustomCollectionsModel::refusedCreation()
{
    QFETCH(int, status);
    QFETCH(int, body);
    QFETCH(QString, why);
    QFETCH(QString, logged);

    startSignedIn();
    auto model = makeModel();
    QVERIFY(syncAndWait(*model));
    const QStringList before = idsOf(*model);
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy failed(model.get(), &CustomCollectionsModel::collectionAddingFailed);
    QSignalSpy added(model.get(), &CustomCollectionsModel::collectionAdded);

    // Only rows with a status inject a fault; the first row relies on the store's own refusal.
    if (status)
        (*m_store)->failNextRequest(status, ReplyFault::Body(body), listsPath);
    if (!logged.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(logged));
    // The name of a list the store has already.
    QVERIFY(model->addNewCollection((*m_store)->collections().first().name));
    QVERIFY(waitForReply("POST", listsPath));
    // collectionAddingFailed is emitted only for the two refusal rows. In every row no row is
    // inserted and collectionAdded stays silent.
    QCOMPARE(failed.count(), why.isEmpty() ? 0 : 1);
    if (!why.isEmpty())
        QCOMPARE(failed.first().first().toString(), why);
    QCOMPARE(added.count(), 0);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(idsOf(*model), before);
}

// As with creation, the row stays until the store confirms the removal. Then exactly that row
// goes, the id is announced, and the object is released later with deleteLater rather than at
// once.
void tst_CustomCollectionsModel::removalWaitsForTheStore()
{
    startSignedIn();
    auto model = makeModel();
    QVERIFY(syncAndWait(*model));
    const int rows = model->rowCount();
    // A QPointer becomes null when the object is deleted, which shows when the release happens.
    QPointer<Collection> collection = model->collectionAt(1);
    const QString id = collection->id();
    QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy gone(model.get(), &CustomCollectionsModel::collectionRemoved);

    QVERIFY(model->removeCollection(collection));
    QCOMPARE(model->rowCount(), rows);
    QVERIFY(waitForSignals(gone, 1, WaitMs));
    QCOMPARE(gone.first().first().toString(), id);
    QCOMPARE(removed.count(), 1);
    // Row 1 was removed, and only that row.
    QCOMPARE(removed.first().at(1).toInt(), 1);
    QCOMPARE(removed.first().at(2).toInt(), 1);
    QVERIFY(!model->collectionById(id));
    QCOMPARE(model->rowCount(), rows - 1);
    QVERIFY(!storeIds(*m_store).contains(id));

    const StoreRequest request = (*m_store)->requests(listsPath).last();
    QCOMPARE(request.method, QByteArray("DELETE"));
    // The id is appended to the list path; the DELETE has no body.
    QCOMPARE(request.target, QByteArray("/api/vBeta/product_lists/") + id.toLatin1());
    QVERIFY(request.body.isEmpty());

    // Released later, not at once.
    QVERIFY(collection);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!collection);

    // A null collection is refused without any request.
    QVERIFY(!model->removeCollection(nullptr));
    model.reset();
    // The final save no longer includes the removed collection.
    QCOMPARE(readCache(ModelFormat::Text).size(), rows - 1);
}

void tst_CustomCollectionsModel::refusedRemoval_data()
{
    QTest::addColumn<int>("body");
    QTest::addColumn<QString>("why");

    // A 404 with a JSON body passes the store's reason on. An array body has none, which gives
    // "Unknown error".
    QTest::newRow("the store's reason") << int(ReplyFault::Body::Json) << "Not Found";
    QTest::newRow("no reason") << int(ReplyFault::Body::JsonArray) << "Unknown error";
}

void tst_CustomCollectionsModel::refusedRemoval()
{
    QFETCH(int, body);
    QFETCH(QString, why);

    startSignedIn();
    auto model = makeModel();
    QVERIFY(syncAndWait(*model));
    const QStringList before = idsOf(*model);
    QSignalSpy failed(model.get(), &CustomCollectionsModel::collectionRemovalFailed);
    QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);

    (*m_store)->failNextRequest(404, ReplyFault::Body(body), listsPath);
    // Only the body without a reason produces a log line.
    if (why == "Unknown error")
        QTest::ignoreMessage(
            QtDebugMsg, QRegularExpression("^ERROR: WebAPI: Removal collection has wrong format of error response: "));
    QVERIFY(model->removeCollection(model->collectionAt(0)));
    QVERIFY(waitForSignals(failed, 1, WaitMs));
    // The failure names the collection's id and the reason, and the row stays in place.
    QCOMPARE(failed.first().at(0).toString(), before.first());
    QCOMPARE(failed.first().at(1).toString(), why);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(idsOf(*model), before);
}

// The removal is sent, then clear() empties the model before the reply arrives. The spies start
// after clear() so that its own signals are not counted. When the reply arrives, no row is left
// and nothing is emitted.
void tst_CustomCollectionsModel::removalOfACollectionAlreadyGone()
{
    startSignedIn();
    auto model = makeModel();
    QVERIFY(syncAndWait(*model));
    QVERIFY(model->removeCollection(model->collectionAt(0)));
    model->clear();
    QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy gone(model.get(), &CustomCollectionsModel::collectionRemoved);
    QVERIFY(waitForReply("DELETE", listsPath));
    QCOMPARE(removed.count(), 0);
    QCOMPARE(gone.count(), 0);
}

// Each change a collection makes is passed to the model: a rename as a data change to the display
// and name roles, a product change as a data change to the count role, and each refusal as a model
// signal with the id and reason.
void tst_CustomCollectionsModel::collectionChangesReachTheModel()
{
    startSignedIn();
    auto model = makeModel();
    QVERIFY(syncAndWait(*model));
    Collection* collection = model->collectionAt(2);
    const QString id = collection->id();
    // Every member list is in before the changes start.
    const QList<StoreCollection> lists = (*m_store)->collections();
    for (int row = 0; row < lists.size(); ++row)
        QTRY_COMPARE_WITH_TIMEOUT(model->collectionAt(row)->productsCount(), lists.at(row).items.size(), WaitMs);
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy renameFailed(model.get(), &CustomCollectionsModel::collectionRenamingFailed);
    QSignalSpy addFailed(model.get(), &CustomCollectionsModel::collectionProductAddingFailed);
    QSignalSpy removeFailed(model.get(), &CustomCollectionsModel::collectionProductRemovalFailed);
    // takeLast removes the entry it returns, so the final zero count covers only what happened
    // after the last good change.
    const auto lastChange = [&] {
        const QList<QVariant> change = changed.takeLast();
        return qMakePair(change.at(0).toModelIndex().row(), change.at(2).value<QVector<int>>());
    };

    collection->setName("Renamed");
    QVERIFY(waitForSignals(changed, 1, WaitMs));
    // Row 2 because the collection was taken from row 2. The roles are DisplayRole and the name
    // role.
    QCOMPARE(lastChange(), qMakePair(2, QVector<int>{Qt::DisplayRole, 258}));

    const QString product = m_store->simulator().products().at(7).productId;
    QVERIFY(collection->addProduct(product));
    QVERIFY(waitForSignals(changed, 1, WaitMs));
    QCOMPARE(lastChange(), qMakePair(2, QVector<int>{257}));

    (*m_store)->failNextRequest(422, ReplyFault::Body::Json, listsPath);
    collection->setName("Renamed again");
    QVERIFY(waitForSignals(renameFailed, 1, WaitMs));
    // A 422 with a JSON body passes the status text on as the reason.
    QCOMPARE(renameFailed.first(), (QList<QVariant>{id, "Unprocessable Entity"}));

    (*m_store)->failNextRequest(404, ReplyFault::Body::JsonArray, itemsPath);
    const QString other = m_store->simulator().products().at(6).productId;
    QVERIFY(collection->addProduct(other));
    QVERIFY(waitForSignals(addFailed, 1, WaitMs));
    QCOMPARE(addFailed.first(), (QList<QVariant>{id, other, "Unknown error"}));

    (*m_store)->failNextRequest(404, ReplyFault::Body::Json, itemsPath);
    QVERIFY(collection->removeProduct(product));
    QVERIFY(waitForSignals(removeFailed, 1, WaitMs));
    QCOMPARE(removeFailed.first(), (QList<QVariant>{id, product, "Not Found"}));
    // Zero here means that each good change emitted exactly one dataChanged and that no refusal
    // emitted any.
    QCOMPARE(changed.count(), 0);
}

void tst_CustomCollectionsModel::failedSaveIsLoggedAndToldOnce_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("obstacle");
    // Four rows: each obstacle with each format.
    for (const char* obstacle : {"read-only file", "full tmpfs"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, text").arg(QLatin1String(obstacle))))
            << int(ModelFormat::Text) << QString::fromLatin1(obstacle);
        QTest::newRow(qPrintable(QStringLiteral("%1, binary").arg(QLatin1String(obstacle))))
            << int(ModelFormat::Binary) << QString::fromLatin1(obstacle);
    }
}

// A save that cannot write the cache keeps the old one whole. Each failed
// save is logged; the user is told once, again only after a save that
// worked, and never by the save at the end, when nobody may be left to tell.
void tst_CustomCollectionsModel::failedSaveIsLoggedAndToldOnce()
{
    QFETCH(int, format);
    QFETCH(QString, obstacle);

    startSignedIn();
    const QString dataFolder = m_dir->filePath("data");
    // The obstacle works in its own folder, either as a read-only file or as a tmpfs with no space
    // left. Where a tmpfs cannot be mounted, the test is skipped.
    SaveObstacle inTheWay(obstacle == "full tmpfs" ? SaveObstacle::FullTmpfs : SaveObstacle::ReadOnly, dataFolder);
    if (!inTheWay.isAvailable())
        QSKIP("No tmpfs can be mounted here");
    // The app data folder is set before the model is made, so the model's cache path lies inside
    // the obstacle's folder.
    m_bed->context().setAppDataFolder(dataFolder);

    auto model = makeModel(ModelFormat(format));
    const QString path = model->libraryFilePath();
    // The obstacle must know the file before the first sync writes it.
    inTheWay.setFile(path);
    QVERIFY(syncAndWait(*model));
    // This first save happened before the obstacle was in place, so a good cache exists to be
    // preserved.
    QByteArray old = inTheWay.fileContent();
    QVERIFY(!old.isEmpty());
    QSignalSpy told(model.get(), &CustomCollectionsModel::cacheSaveFailed);
    const WarningCapture capture(WarningCapture::ErrorLinesToo);
    const QRegularExpression line("^ERROR: CustomCollectionsModel: Cannot write the collections cache \""
                                  + QRegularExpression::escape(path) + "\" ");
    // The failed saves logged since the last look; -1 when anything else was.
    const auto failuresLogged = [&line] {
        const QStringList lines = WarningCapture::take();
        const auto failures = std::count_if(lines.cbegin(), lines.cend(),
                                            [&line](const QString& logged) { return line.match(logged).hasMatch(); });
        // Returns -1 if any other line was logged, so an unexpected log line fails the comparison.
        return failures == lines.size() ? int(failures) : -1;
    };

    // A collection made meanwhile: the saves that fail have more to write.
    if (!inTheWay.put())
        QSKIP("The cache cannot be made read-only here");
    QSignalSpy added(model.get(), &CustomCollectionsModel::collectionAdded);
    QVERIFY(model->addNewCollection("Atlases"));
    QVERIFY(waitForSignals(added, 1, WaitMs));
    // Two failing saves: each is logged, but the user is told only once.
    QVERIFY(syncAndWait(*model));
    QVERIFY(syncAndWait(*model));
    QCOMPARE(failuresLogged(), 2);
    QCOMPARE(told.count(), 1);
    QCOMPARE(inTheWay.fileContent(), old);
    // Only the cache file remains beside it, so a failed save leaves no leftover file.
    QCOMPARE(inTheWay.filesBeside(), QStringList{QFileInfo(path).fileName()});

    // The obstacle gone, the save goes through, silently.
    inTheWay.remove();
    QVERIFY(syncAndWait(*model));
    QCOMPARE(failuresLogged(), 0);
    QCOMPARE(told.count(), 1);
    const QJsonArray saved = decode(inTheWay.fileContent(), ModelFormat(format)).array();
    QCOMPARE(saved.size(), model->rowCount());
    // The collection created while saving failed is saved now, last, in the store's order.
    QCOMPARE(saved.last().toObject().value("name").toString(), QString("Atlases"));

    // A failure after a save that worked is told again.
    old = inTheWay.fileContent();
    // A good save happened since the last time the user was told, so this failure is told again.
    QVERIFY(inTheWay.put());
    QVERIFY(syncAndWait(*model));
    QCOMPARE(failuresLogged(), 1);
    QCOMPARE(told.count(), 2);
    QCOMPARE(inTheWay.fileContent(), old);

    // The save at the end, after one that worked: logged, told to nobody.
    inTheWay.remove();
    QVERIFY(syncAndWait(*model));
    // Taken after a good save, so the old content includes everything.
    old = inTheWay.fileContent();
    QVERIFY(inTheWay.put());
    // The final save fails here; it is logged, but no signal is emitted.
    model.reset();
    QCOMPARE(failuresLogged(), 1);
    QCOMPARE(told.count(), 2);
    QCOMPARE(inTheWay.fileContent(), old);
}

// Signing out empties the model with one reset and deletes the cache file. The released
// collections go at the next deferred delete. After that, a sync sends nothing and destruction
// writes nothing.
void tst_CustomCollectionsModel::signOutEmptiesTheModelAndDeletesTheCache()
{
    startSignedIn();
    auto model = makeModel();
    QVERIFY(syncAndWait(*model));
    QVERIFY(model->rowCount() > 0);
    QVERIFY(QFile::exists(cachePath(ModelFormat::Text)));
    QPointer<Collection> held = model->collectionAt(0);
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);

    m_bed->api()->doLogout();
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(reset.count(), 1);
    QVERIFY(!QFile::exists(cachePath(ModelFormat::Text)));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!held);

    // Signed out, nothing is asked for and nothing is written.
    model->sync();
    model.reset();
    QVERIFY(!QFile::exists(cachePath(ModelFormat::Text)));
    // Only the list request from the first sync was ever sent.
    QCOMPARE((*m_store)->requests(listsPath).size(), 1);
}

// Replies to the first account's creation and removal arrive after another account has signed in.
// They must change nothing and emit nothing, and the model's final save must write only the new
// account's empty cache.
void tst_CustomCollectionsModel::nextAccountGetsNothingOfThePrevious()
{
    startSignedIn();
    auto model = makeModel();
    QVERIFY(syncAndWait(*model));
    QSignalSpy added(model.get(), &CustomCollectionsModel::collectionAdded);
    QSignalSpy failed(model.get(), &CustomCollectionsModel::collectionAddingFailed);
    QSignalSpy removalFailed(model.get(), &CustomCollectionsModel::collectionRemovalFailed);

    // A creation and a removal of the first account still on their way
    // when another account signs in.
    QVERIFY(model->addNewCollection("Late"));
    QVERIFY(model->removeCollection(model->collectionAt(0)));
    m_bed->api()->doLogout();
    QCOMPARE(model->rowCount(), 0);
    // Both have reached the store (the first list, the creation, the removal).
    QVERIFY(m_store->waitForRequests(listsPath, 3, WaitMs));

    // The second account's list fails: nothing replaces the empty model.
    const StoreAccount other = (*m_store)->addAccount("other@tamarindhall.test", "other-password");
    (*m_store)->failNextRequest(503, ReplyFault::Body::Json, listsPath);
    QSignalSpy signedIn(m_bed->api(), &RemoteAPI::loggedInChanged);
    m_bed->api()->doLogin(other.applicationKey);
    QVERIFY(waitForSignals(signedIn, 1, WaitMs));
    QVERIFY(m_bed->api()->loggedIn());
    QVERIFY(waitForReply("POST", listsPath));
    QVERIFY(waitForReply("DELETE", listsPath));
    // A second list GET follows the sign-in. Its injected 503 leaves the model empty.
    QVERIFY(waitForReply("GET", listsPath, 2));
    QCOMPARE((*m_store)->requests(listsPath).last().status, 503);

    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(added.count(), 0);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(removalFailed.count(), 0);
    // What the second account leaves in its cache is its own: nothing yet.
    model.reset();
    QCOMPARE(readCache(ModelFormat::Text), QJsonArray());
    // The file exists and holds an empty array; readCache alone could not tell that apart from a
    // missing file.
    QVERIFY(QFile::exists(cachePath(ModelFormat::Text)));
}

// A good list on a model with rows updates it in place, without a reset. Kept collections remain
// the same objects, with their members and the listed names, and are moved to the listed order. A
// dropped one is removed as a row while still alive. A new one is inserted as a row without
// collectionAdded.
void tst_CustomCollectionsModel::goodListUpdatesTheRowsInPlace()
{
    startSignedIn();
    auto model = makeModel();
    QVERIFY(syncAndWait(*model));
    const QList<StoreCollection> lists = (*m_store)->collections();
    QVERIFY(lists.size() >= 3);
    for (int row = 0; row < lists.size(); ++row)
        QTRY_COMPARE_WITH_TIMEOUT(model->collectionAt(row)->productsCount(), lists.at(row).items.size(), WaitMs);
    QList<QPointer<Collection>> before;
    for (int row = 0; row < model->rowCount(); ++row)
        before << model->collectionAt(row);
    // A persistent index survives only moves. If it ends up at row 2, the first row was moved, not
    // removed and inserted again.
    QPersistentModelIndex firstRow(model->index(0));

    // Made on the store by someone else; the store lists it last.
    NetworkReplyWrapper* creation = m_bed->api()->requestNewCollectionId("Newcomer");
    QSignalSpy created(creation, &NetworkReplyWrapper::replyFinished);
    QVERIFY(waitForSignals(created, 1, WaitMs));
    QCOMPARE((*m_store)->collections().size(), lists.size() + 1);
    const QString newcomer = (*m_store)->collections().last().id;

    // The next list: the newcomer first, the third before the first, the
    // first renamed, the second gone.
    QJsonArray next{QJsonObject{{"productListId", newcomer}, {"name", "Newcomer"}, {"itemCount", 0}},
                    QJsonObject{{"productListId", lists.at(2).id}, {"name", lists.at(2).name}, {"itemCount", 3}},
                    QJsonObject{{"productListId", lists.at(0).id}, {"name", "Renamed"}, {"itemCount", 3}}};
    for (int i = 3; i < lists.size(); ++i)
        next.append(QJsonObject{{"productListId", lists.at(i).id}, {"name", lists.at(i).name}, {"itemCount", 1}});
    (*m_store)->setListedCollections(next);

    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy aboutToBeRemoved(model.get(), &QAbstractItemModel::rowsAboutToBeRemoved);
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model.get(), &CustomCollectionsModel::collectionRemoved);
    QSignalSpy added(model.get(), &CustomCollectionsModel::collectionAdded);
    bool renameAnnounced = false;
    connect(model.get(), &QAbstractItemModel::dataChanged, this,
            [&](const QModelIndex& topLeft, const QModelIndex&, const QVector<int>& roles) {
                renameAnnounced = renameAnnounced
                                  || (model->collectionAt(topLeft.row()) == before.at(0)
                                      && roles == QVector<int>{Qt::DisplayRole, 258});
            });
    bool removedStillLives = false;
    // At rowsAboutToBeRemoved, the row being removed must still hold the old second object.
    connect(model.get(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [&](const QModelIndex&, int first) { removedStillLives = model->collectionAt(first) == before.at(1); });
    QVERIFY(syncAndWait(*model));

    QStringList expected{newcomer, lists.at(2).id, lists.at(0).id};
    for (int i = 3; i < lists.size(); ++i)
        expected << lists.at(i).id;
    QCOMPARE(idsOf(*model), expected);
    QCOMPARE(reset.count(), 0);
    // The same objects, their members kept, the listed name taken.
    QCOMPARE(model->collectionAt(1), before.at(2).data());
    QCOMPARE(model->collectionAt(2), before.at(0).data());
    for (int i = 3; i < lists.size(); ++i)
        QCOMPARE(model->collectionAt(i), before.at(i).data());
    QCOMPARE(before.at(0)->name(), QString("Renamed"));
    QCOMPARE(before.at(0)->productsCount(), lists.at(0).items.size());
    QCOMPARE(before.at(2)->productsCount(), lists.at(2).items.size());
    // The former first row is now at row 2 and the index is still valid.
    QCOMPARE(firstRow.row(), 2);
    // The rows that came and went, each announced as such.
    QCOMPARE(aboutToBeRemoved.count(), 1);
    // Row 1 is the dropped collection's row before the update.
    QCOMPARE(aboutToBeRemoved.first().at(1).toInt(), 1);
    QVERIFY(removedStillLives);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.first().first().toString(), lists.at(1).id);
    QCOMPARE(inserted.count(), 1);
    // The newcomer was inserted at row 0.
    QCOMPARE(inserted.first().at(1).toInt(), 0);
    QCOMPARE(added.count(), 0);
    QVERIFY(renameAnnounced);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The dropped object was released with deleteLater.
    QVERIFY(!before.at(1));
    QCOMPARE(readCache(ModelFormat::Text).size(), expected.size());
    // The cache was saved after the list, in the new order and with the new name.
    QCOMPARE(readCache(ModelFormat::Text).at(2).toObject().value("name").toString(), QString("Renamed"));

    // Every collection of the list asks for its members again.
    QVERIFY(waitForReply("GET", itemsPath, lists.size() + expected.size()));
    QCOMPARE(before.at(0)->productsCount(), lists.at(0).items.size());
    // The store has no members for the newcomer, while the renamed collection keeps its real
    // members after asking again.
    QCOMPARE(model->collectionAt(0)->productsCount(), 0);
    // The lambdas capture locals declared after the model, which are destroyed before it.
    // Disconnecting keeps the model's later signals, including those during its destruction, from
    // reaching them.
    disconnect(model.get(), nullptr, this, nullptr);
}

// A collection stays the same live object through a list that still includes it. A list without it
// removes the row first and deletes the object afterwards.
void tst_CustomCollectionsModel::heldCollectionStaysUntilTheStoreDropsIt()
{
    startSignedIn();
    auto model = makeModel();
    QVERIFY(syncAndWait(*model));
    QPointer<Collection> held = model->collectionAt(1);
    const QString id = held->id();
    QSignalSpy aboutToBeRemoved(model.get(), &QAbstractItemModel::rowsAboutToBeRemoved);
    QSignalSpy removed(model.get(), &CustomCollectionsModel::collectionRemoved);

    // The same list again: the same object, no row announced gone.
    QVERIFY(syncAndWait(*model));
    // Flushing deferred deletes proves that the second sync queued no deletion of the held object.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(model->collectionById(id), held.data());
    QCOMPARE(aboutToBeRemoved.count(), 0);

    // A list without it: its row goes while the object still answers for
    // its id, then the object goes.
    bool answered = false;
    connect(model.get(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [&](const QModelIndex&, int first) {
                // At that moment the object is still alive, still in the row being removed, and
                // still answers with its id.
                answered = held && model->collectionAt(first) == held && held->id() == id;
            });
    QJsonArray lists;
    for (const StoreCollection& list : (*m_store)->collections()) {
        // Every store collection except the held one, listed with no members.
        if (list.id != id)
            lists.append(QJsonObject{{"productListId", list.id}, {"name", list.name}, {"itemCount", 0}});
    }
    (*m_store)->setListedCollections(lists);
    QVERIFY(syncAndWait(*model));
    QCOMPARE(aboutToBeRemoved.count(), 1);
    QVERIFY(answered);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.first().first().toString(), id);
    QVERIFY(!model->collectionById(id));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!held);
    disconnect(model.get(), nullptr, this, nullptr);
}

void tst_CustomCollectionsModel::whiteSpaceNameIsNotSent()
{
    startSignedIn();
    auto model = makeModel();
    QVERIFY(syncAndWait(*model));
    // A name made only of white space is refused and nothing is sent; the same goes for a null
    // name.
    QVERIFY(!model->addNewCollection(" \t "));
    QVERIFY(!model->addNewCollection(QString()));
    QVERIFY(probeStore());
    // Only the sync's list GET was sent.
    QCOMPARE((*m_store)->requests(listsPath).size(), 1);
}

int main(int argc, char** argv)
{
    // While the process has one thread: the full-disk rows mount a tmpfs of
    // their own, and a read-only file binds the superuser through a mount.
    FullDisk::enterOwnMountNamespace();
    // Expands to the body of a test main: it creates the application object and runs every test
    // slot of the class.
    QTEST_MAIN_IMPL(tst_CustomCollectionsModel)
}
#include "tst_customcollectionsmodel.moc"
