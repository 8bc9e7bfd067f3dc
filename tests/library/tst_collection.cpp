// The collection record against the store simulator: its member list, a
// rename, additions and removals with their exact requests, the store-first
// rule (nothing changes before the reply), the failure signals, the product
// states, and the JSON form of the cache and of the store's replies.
#include "collection.h"
#include "downloadtestbed.h"
#include "englishtexts.h"
#include "l10n.h"
#include "signalwait.h"
#include "storenetwork.h"
#include "teststore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Upper bound for every wait on the store; each wait ends as soon as its signal arrives, so
// passing runs never sit out the full ten seconds.
constexpr int WaitMs = 10000;

// The two paths the collection code calls: member items and the lists themselves. requests(...)
// filters the store's log by these, so the tests can count and inspect exactly the calls made for
// one kind of resource.
const QString itemsPath = QStringLiteral("/api/vBeta/product_list_items");
const QString listsPath = QStringLiteral("/api/vBeta/product_lists");

// Turns a store-side list into the productId to list-item id map that Collection::products()
// returns, so the two can be compared directly with QCOMPARE. A product id given twice keeps the
// later pair, because QHash::insert replaces.
QHash<QString, QString> membersOf(const StoreCollection& list)
{
    QHash<QString, QString> members;
    for (const auto& item : list.items)
        members.insert(item.first, item.second);
    return members;
}

} // namespace

// Every test gets a fresh temporary directory, a store simulator with a small library and a
// download test bed bound to both. They are made in init and torn down in cleanup, so no state
// from one test reaches the next.
class tst_Collection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void memberListIsRequestedAtConstruction();
    void memberListIsNotRequestedWithout_data();
    void memberListIsNotRequestedWithout();
    void memberListMergesAndNeverRemoves();
    void memberListWithNumbersKeepsEveryDigit();
    void failedMemberListIsOnlyLogged();
    void listedAgainKeepsMembersUntilItsMemberList();
    void listingWithMembersReplacesThemAtOnce();
    void memberListDoesNotUndoOwnChanges();

    void renameWaitsForTheStore();
    void renameSendsNothing_data();
    void renameSendsNothing();
    void renameFailure_data();
    void renameFailure();
    void renameReplyWithoutNameKeepsTheAskedName_data();
    void renameReplyWithoutNameKeepsTheAskedName();

    void additionAndRemovalWaitForTheStore();
    void burstOfRepliesIsAnnouncedOnce();
    void requestsThatAreNotSent();
    void failedAdditionOrRemoval_data();
    void failedAdditionOrRemoval();
    void additionConfirmedWithoutItemIdIsReported();
    void productOverloads();

    void jsonRoundTrip();
    void fromJson_data();
    void fromJson();
    void fromJsonArraySkipsIncompletePairs();
    void extractError_data();
    void extractError();

private:
    // A collection of the store's lists as the collections model makes it.
    std::unique_ptr<Collection> storeCollection(int index, bool requestProducts);
    // Everything sent before has reached the store once a member list asked
    // for now has come back.
    bool probeStore();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestStore> m_store;
    std::unique_ptr<DownloadTestBed> m_bed;
};

void tst_Collection::initTestCase()
{
    qRegisterMetaType<QNetworkReply*>(); // spied on with its argument
    QCoreApplication::setOrganizationName(QStringLiteral("Veltranor"));
    QCoreApplication::setApplicationName(QStringLiteral("Tamarindhall"));
    // Later checks compare against English texts such as "Unknown error", so the test stops here
    // if those texts cannot be installed.
    QVERIFY(installEnglishTexts());
    Collection::declareQML();
}

void tst_Collection::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // A library of 8 products; tests use index 7 as a product outside collection 0, and collection
    // 1 as the target of the probe.
    m_store = std::make_unique<TestStore>(TestStore::smallLibrary(8));
    QVERIFY(m_store->isRunning());
    m_bed = std::make_unique<DownloadTestBed>(m_store->simulator(), m_dir->path());
}

void tst_Collection::cleanup()
{
    // Objects scheduled with deleteLater during the test are deleted first, while the bed, store
    // and directory they may still use exist. Those are then reset in reverse order of creation.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_bed.reset();
    m_store.reset();
    m_dir.reset();
}

// With requestProducts true the member map starts empty, so the members must come from the store's
// reply. With false it is seeded with the store's current members; the tests below then see no
// member request at construction.
std::unique_ptr<Collection> tst_Collection::storeCollection(int index, bool requestProducts)
{
    const StoreCollection list = (*m_store)->collections().at(index);
    return std::make_unique<Collection>(requestProducts, m_bed->api(), list.id, list.name,
                                        requestProducts ? QHash<QString, QString>() : membersOf(list));
}

// The probe's own GET lands in requests(itemsPath), so callers that expect no other member request
// still count exactly one there.
bool tst_Collection::probeStore()
{
    auto probe = storeCollection(1, true);
    QSignalSpy counted(probe.get(), &Collection::productsCountChanged);
    return waitForSignals(counted, 1, WaitMs);
}

// A collection asked for its members starts with none and fills them from one authorized GET. That
// GET names page 1, a page size of 65536 and the list id, and the count signal fires exactly once
// when the reply arrives.
void tst_Collection::memberListIsRequestedAtConstruction()
{
    const StoreCollection list = (*m_store)->collections().at(0);
    QVERIFY(list.items.size() >= 2);
    auto collection = storeCollection(0, true);
    QSignalSpy counted(collection.get(), &Collection::productsCountChanged);
    // The request is asynchronous, so right after construction nothing has arrived yet.
    QCOMPARE(collection->productsCount(), 0);
    QVERIFY(waitForSignals(counted, 1, WaitMs));

    const QList<StoreRequest> requests = (*m_store)->requests(itemsPath);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().method, QByteArray("GET"));
    QCOMPARE(requests.first().target,
             QByteArray("/api/vBeta/product_list_items?page=1&pageSize=65536&productListId=") + list.id.toLatin1());
    QVERIFY(!requests.first().header("Authorization").isEmpty());
    QCOMPARE(counted.count(), 1);
    QCOMPARE(collection->products(), membersOf(list));
    for (const auto& item : list.items) {
        QVERIFY(collection->containsProduct(item.first));
        QCOMPARE(collection->productState(item.first), int(Collection::InCollection));
    }
}

// Each row takes away one condition the member request needs: the wish to request members, a
// client, or a non-empty id.
void tst_Collection::memberListIsNotRequestedWithout_data()
{
    QTest::addColumn<bool>("requestProducts");
    QTest::addColumn<bool>("withClient");
    QTest::addColumn<QString>("id");

    QTest::newRow("the wish") << false << true << "8101";
    QTest::newRow("a client") << true << false << "8101";
    QTest::newRow("an id") << true << true << "";
}

void tst_Collection::memberListIsNotRequestedWithout()
{
    QFETCH(bool, requestProducts);
    QFETCH(bool, withClient);
    QFETCH(QString, id);

    Collection collection(requestProducts, withClient ? m_bed->api() : nullptr, id, "Maps", {});
    QVERIFY(probeStore());
    // The single member request seen must be the probe's, which its productListId of collection 1
    // proves.
    QCOMPARE((*m_store)->requests(itemsPath).size(), 1);
    QCOMPARE((*m_store)->requests(itemsPath).first().queryItems().queryItemValue("productListId"),
             (*m_store)->collections().at(1).id);
}

// The reply to the construction-time request merges into what the collection already knows. Listed
// members update or add entries, and a member the store no longer lists, "999", stays.
void tst_Collection::memberListMergesAndNeverRemoves()
{
    const StoreCollection list = (*m_store)->collections().at(0);
    const QString known = list.items.at(0).first;
    // Known before the reply: one member the store still lists (with an
    // older list-item id) and one it no longer lists.
    Collection collection(true, m_bed->api(), list.id, list.name, {{known, "1"}, {"999", "2"}});
    QSignalSpy counted(&collection, &Collection::productsCountChanged);
    // The store's items plus the stale "999": the known member is counted only once.
    QTRY_COMPARE_WITH_TIMEOUT(collection.productsCount(), list.items.size() + 1, WaitMs);
    // The store's list-item id replaces the older "1".
    QCOMPARE(collection.products().value(known), list.items.at(0).second);
    QVERIFY(collection.containsProduct("999"));
    // The whole merge is announced by a single count signal.
    QCOMPARE(counted.count(), 1);

    // The same members once more: nothing to announce.
    (*m_store)->setListedCollectionItems(QJsonArray{QJsonObject{{"productId", known}, {"productListItemId", "77"}}});
    Collection again(true, m_bed->api(), list.id, list.name, {{known, "1"}});
    QSignalSpy countedAgain(&again, &Collection::productsCountChanged);
    // Only the list-item id changed, from "1" to "77", and the member set is the same, so
    // products() updates without a count signal.
    QTRY_COMPARE_WITH_TIMEOUT(again.products().value(known), QString("77"), WaitMs);
    QCOMPARE(countedAgain.count(), 0);
}

// Only whole numbers and non-empty text count as ids, so of five entries just two pairs survive.
// An empty list-item id, a boolean product id and a non-object element are each dropped.
void tst_Collection::memberListWithNumbersKeepsEveryDigit()
{
    (*m_store)->setListedCollectionItems(QJsonArray{
        // 9007199254740991 is 2^53 - 1, the largest integer a double holds exactly; it must come
        // back as all 16 digits, not in exponent form.
        QJsonObject{{"productId", 1234567}, {"productListItemId", 9007199254740991.0}},
        QJsonObject{{"productId", "31"}, {"productListItemId", ""}},
        QJsonObject{{"productId", true}, {"productListItemId", "5"}},
        QJsonValue("not an object"),
        QJsonObject{{"productId", "32"}, {"productListItemId", 33}},
    });
    Collection collection(true, m_bed->api(), "8101", "Maps", {});
    QSignalSpy counted(&collection, &Collection::productsCountChanged);
    QVERIFY(waitForSignals(counted, 1, WaitMs));
    const QHash<QString, QString> expected{{"1234567", "9007199254740991"}, {"32", "33"}};
    QCOMPARE(collection.products(), expected);
}

// A failed member list leaves the seeded members in place and emits no count signal. ignoreMessage
// also makes the test fail if the expected debug line never appears.
void tst_Collection::failedMemberListIsOnlyLogged()
{
    (*m_store)->failNextRequest(500, ReplyFault::Body::Json, itemsPath);
    // No collection signal is expected, so the test waits on the network reply itself.
    QSignalSpy finished(m_bed->api()->storeNetwork(), &StoreNetwork::replyArrived);
    Collection collection(true, m_bed->api(), "8101", "Maps", {{"11", "1"}});
    QSignalSpy counted(&collection, &Collection::productsCountChanged);
    QTest::ignoreMessage(QtDebugMsg,
                         QRegularExpression("^ERROR: WebAPI: unable to request products list for collection: "));
    QVERIFY(waitForSignals(finished, 1, WaitMs));
    QCOMPARE(counted.count(), 0);
    QCOMPARE(collection.products(), (QHash<QString, QString>{{"11", "1"}}));
}

// A collection built without a member request takes a listing's name at once. It keeps its members
// until the member list that the listing starts comes back, and that list then replaces them.
void tst_Collection::listedAgainKeepsMembersUntilItsMemberList()
{
    const StoreCollection list = (*m_store)->collections().at(0);
    const QString member = list.items.at(0).first;
    // Known before: one member the store still has, one it no longer has.
    Collection collection(false, m_bed->api(), list.id, list.name, {{member, "1"}, {"999", "2"}});
    QSignalSpy renamed(&collection, &Collection::nameChanged);
    QSignalSpy counted(&collection, &Collection::productsCountChanged);

    // The store's listing carries a count, not the members.
    collection.updateFromListing(QJsonObject{{"productListId", list.id}, {"name", "Listed"}, {"itemCount", 7}});
    QCOMPARE(collection.name(), QString("Listed"));
    QCOMPARE(renamed.count(), 1);
    // The listing's itemCount is a plain number, so the two seeded members, "999" included, are
    // still there.
    QCOMPARE(collection.productsCount(), 2);
    QVERIFY(collection.containsProduct("999"));
    QCOMPARE(counted.count(), 0);

    // Its own member list says which products are members now.
    QVERIFY(waitForSignals(counted, 1, WaitMs));
    QCOMPARE(counted.count(), 1);
    // The reply replaces the seeded set outright, so "999" is gone, unlike the merge done for a
    // construction-time request.
    QCOMPARE(collection.products(), membersOf(list));
    // One member request so far, and it came from the listing, because the collection was built
    // without one.
    QCOMPARE((*m_store)->requests(itemsPath).size(), 1);

    // Listed again with the same name and members: nothing to announce.
    collection.updateFromListing(QJsonObject{{"productListId", list.id}, {"name", "Listed"}, {"itemCount", 7}});
    // The second listing starts a second member request; probeStore then waits until its reply has
    // been handled.
    QVERIFY(m_store->waitForRequests(itemsPath, 2, WaitMs));
    QVERIFY(probeStore());
    // Same name and same members: neither signal fires again.
    QCOMPARE(renamed.count(), 1);
    QCOMPARE(counted.count(), 1);
    QCOMPARE(collection.products(), membersOf(list));
}

void tst_Collection::listingWithMembersReplacesThemAtOnce()
{
    (*m_store)->setListedCollectionItems(QJsonArray{QJsonObject{{"productId", "12"}, {"productListItemId", "5012"}}});
    // The store will list product 12, the listing names 13 and the seed is 11, so each source of
    // members can be told apart.
    Collection collection(false, m_bed->api(), "8101", "Maps", {{"11", "1"}});
    QSignalSpy counted(&collection, &Collection::productsCountChanged);
    collection.updateFromListing(
        QJsonObject{{"productListId", "8101"},
                    {"name", "Maps"},
                    {"itemCount", QJsonArray{QJsonObject{{"productId", "13"}, {"productListItemId", "5013"}}}}});
    // When itemCount is an array of pairs, updateFromListing swaps the members in synchronously.
    // One count signal fires and the seeded 11 is gone.
    QCOMPARE(counted.count(), 1);
    QCOMPARE(collection.products(), (QHash<QString, QString>{{"13", "5013"}}));
    // Then the member list, as for every collection listed.
    QVERIFY(waitForSignals(counted, 2, WaitMs));
    // The member list started by the listing then wins, as it does for any listed collection.
    QCOMPARE(collection.products(), (QHash<QString, QString>{{"12", "5012"}}));
}

// An addition confirmed while an older member list is held back must survive that list's late
// arrival.
void tst_Collection::memberListDoesNotUndoOwnChanges()
{
    const StoreCollection list = (*m_store)->collections().at(0);
    auto collection = storeCollection(0, false);
    const QString added = m_store->simulator().products().at(7).productId;
    QVERIFY(!collection->containsProduct(added));

    // A member list served before the addition (here: one that lists no
    // member at all) arrives after the addition's reply.
    ReplyFault early;
    early.pathPrefix = itemsPath;
    early.status = 200;
    early.body = ReplyFault::Body::JsonArray;
    // The next member-list reply, a 200 with an empty JSON array, is held until
    // releaseHeldReplies.
    early.held = true;
    (*m_store)->injectReplyFault(early);
    collection->updateFromListing(QJsonObject{{"productListId", list.id}, {"name", list.name}, {"itemCount", 3}});
    // The addition starts only after the listing's member request is actually held, so that reply
    // is known to predate the addition.
    QTRY_COMPARE_WITH_TIMEOUT((*m_store)->heldReplies(), 1, WaitMs);
    QSignalSpy counted(collection.get(), &Collection::productsCountChanged);
    QVERIFY(collection->addProduct(added));
    // The first count signal comes from the addition's confirmation.
    QVERIFY(waitForSignals(counted, 1, WaitMs));
    QVERIFY(collection->containsProduct(added));

    (*m_store)->releaseHeldReplies();
    // The second comes from the empty member list. It drops the members the collection had before,
    // but not the product added after that list was served.
    QVERIFY(waitForSignals(counted, 2, WaitMs));
    // The listing's word holds for the others; the addition stands.
    QCOMPARE(collection->products().keys(), QStringList{added});
}

// Renaming is store-first: name() keeps the old value until the PATCH reply arrives. The body
// escapes quotes and backslashes and sends non-ASCII text as raw UTF-8.
void tst_Collection::renameWaitsForTheStore()
{
    auto collection = storeCollection(0, false);
    const QString oldName = collection->name();
    QSignalSpy renamed(collection.get(), &Collection::nameChanged);
    // Quotes, a backslash and non-ASCII letters together exercise the JSON escaping of the request
    // body.
    const QString name = QString::fromUtf8("Kapitel \"Zwölf\" \\ Ünïcode «x»");

    collection->setName(name);
    // Right after setName nothing has changed locally.
    QCOMPARE(collection->name(), oldName);
    QVERIFY(waitForSignals(renamed, 1, WaitMs));
    QCOMPARE(renamed.count(), 1);
    QCOMPARE(collection->name(), name);
    // The simulator's list carries the new name too, so the request really reached it.
    QCOMPARE((*m_store)->collections().at(0).name, name);

    const QList<StoreRequest> requests = (*m_store)->requests(listsPath);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().method, QByteArray("PATCH"));
    QCOMPARE(requests.first().target, QByteArray("/api/vBeta/product_lists/") + collection->id().toLatin1());
    QCOMPARE(requests.first().header("Content-Type"), QByteArray("application/vnd.api+json"));
    // Each quote must arrive as backslash-quote and the backslash as two backslashes; every other
    // character goes through as its UTF-8 bytes.
    QCOMPARE(requests.first().body,
             "{\"data\":{\"attributes\":{\"name\":\"Kapitel \\\"Zw" + QString::fromUtf8("ö").toUtf8() + "lf\\\" \\\\ "
                 + QString::fromUtf8("Ünïcode «x»").toUtf8() + "\"}}}");
}

// Rows in which setName must send nothing: the current name, an empty or whitespace-only name, no
// client, or no id.
void tst_Collection::renameSendsNothing_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("withClient");
    QTest::addColumn<QString>("name");

    QTest::newRow("the current name") << "8101" << true << "Maps";
    QTest::newRow("an empty name") << "8101" << true << "";
    QTest::newRow("white space only") << "8101" << true << " \t\n ";
    QTest::newRow("without client") << "8101" << false << "Atlases";
    QTest::newRow("without id") << "" << true << "Atlases";
}

void tst_Collection::renameSendsNothing()
{
    QFETCH(QString, id);
    QFETCH(bool, withClient);
    QFETCH(QString, name);

    Collection collection(false, withClient ? m_bed->api() : nullptr, id, "Maps", {});
    // This spy counts every reply on the shared network, so any request setName made would show up
    // here.
    QSignalSpy sent(m_bed->api()->storeNetwork(), &StoreNetwork::replyArrived);
    collection.setName(name);
    QVERIFY(probeStore());
    // A request sent would have been answered by now, also one that went
    // out on another connection than the probe.
    QTest::qWait(100);
    // Exactly one reply arrived, the probe's member list.
    QCOMPARE(sent.count(), 1);
    QCOMPARE((*m_store)->requests(listsPath).size(), 0);
    // The name is unchanged in every row; even the whitespace-only name is neither trimmed nor
    // applied locally.
    QCOMPARE(collection.name(), QString("Maps"));
}

// The reason comes from the store's error message when the 422 body has one, and otherwise from
// the English fallback text.
void tst_Collection::renameFailure_data()
{
    QTest::addColumn<int>("body");
    QTest::addColumn<QString>("why");

    QTest::newRow("with the store's message") << int(ReplyFault::Body::Json) << "Unprocessable Entity";
    QTest::newRow("without a message") << int(ReplyFault::Body::JsonArray) << "Unknown error";
}

// A refused rename keeps the old name and emits renamingFailed with the reason, never nameChanged.
void tst_Collection::renameFailure()
{
    QFETCH(int, body);
    QFETCH(QString, why);

    auto collection = storeCollection(0, false);
    const QString oldName = collection->name();
    QSignalSpy renamed(collection.get(), &Collection::nameChanged);
    QSignalSpy failed(collection.get(), &Collection::renamingFailed);
    (*m_store)->failNextRequest(422, ReplyFault::Body(body), listsPath);
    // The injected 422 answers this PATCH, the next request on the lists path.
    collection->setName("Atlases");
    QVERIFY(waitForSignals(failed, 1, WaitMs));
    QCOMPARE(failed.first().first().toString(), why);
    QCOMPARE(renamed.count(), 0);
    QCOMPARE(collection->name(), oldName);
}

void tst_Collection::renameReplyWithoutNameKeepsTheAskedName_data()
{
    QTest::addColumn<int>("body");

    // A success whose object has no "name" (the service's error object
    // stands in), and one that is not an object at all.
    QTest::newRow("an object without a name") << int(ReplyFault::Body::Json);
    QTest::newRow("not an object") << int(ReplyFault::Body::JsonArray);
}

// A 200 reply counts as a rename only when its body is an object; then the asked name is taken,
// even without a "name" field. A body that is not an object changes nothing and reports no failure
// either.
void tst_Collection::renameReplyWithoutNameKeepsTheAskedName()
{
    QFETCH(int, body);

    auto collection = storeCollection(0, false);
    const QString oldName = collection->name();
    QSignalSpy renamed(collection.get(), &Collection::nameChanged);
    QSignalSpy failed(collection.get(), &Collection::renamingFailed);
    QSignalSpy finished(m_bed->api()->storeNetwork(), &StoreNetwork::replyArrived);
    (*m_store)->failNextRequest(200, ReplyFault::Body(body), listsPath);
    collection->setName("Atlases");
    QVERIFY(waitForSignals(finished, 1, WaitMs));
    // After the reply arrives, pending events are processed so the collection has handled it
    // before the checks.
    QCoreApplication::processEvents();
    QCOMPARE(failed.count(), 0);
    if (ReplyFault::Body(body) == ReplyFault::Body::Json) {
        // The store confirmed the rename without saying the name: the name
        // asked for, never an empty one.
        QCOMPARE(renamed.count(), 1);
        QCOMPARE(collection->name(), QString("Atlases"));
    } else {
        QCOMPARE(renamed.count(), 0);
        QCOMPARE(collection->name(), oldName);
    }
}

// A product is added and then removed. The test checks the pending states, the refusal of a second
// request for a busy product, the exact POST and DELETE, and that local members match the store
// after each step.
void tst_Collection::additionAndRemovalWaitForTheStore()
{
    const StoreCollection list = (*m_store)->collections().at(0);
    auto collection = storeCollection(0, false);
    const QString product = m_store->simulator().products().at(7).productId;
    QVERIFY(!collection->containsProduct(product));
    QSignalSpy counted(collection.get(), &Collection::productsCountChanged);
    QSignalSpy addingFailed(collection.get(), &Collection::productAddingFailed);
    QSignalSpy removalFailed(collection.get(), &Collection::productRemovalFailed);

    // An addition: pending until the store answers, and only one at a time.
    QVERIFY(collection->addProduct(product));
    // Pending is not membership: containsProduct stays false until the reply arrives.
    QCOMPARE(collection->productState(product), int(Collection::AdditionPending));
    QVERIFY(!collection->containsProduct(product));
    // While the product is pending, both add and remove return false and send nothing.
    QVERIFY(!collection->addProduct(product));
    QVERIFY(!collection->removeProduct(product));
    QVERIFY2(waitForSignals(counted, 1, WaitMs, &addingFailed), failureText(addingFailed).constData());
    QCOMPARE(collection->productState(product), int(Collection::InCollection));
    QCOMPARE(collection->productsCount(), list.items.size() + 1);

    QList<StoreRequest> requests = (*m_store)->requests(itemsPath);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().method, QByteArray("POST"));
    QCOMPARE(requests.first().target, QByteArray("/api/vBeta/product_list_items"));
    QCOMPARE(requests.first().header("Content-Type"), QByteArray("application/json"));
    // The ids go into the POST body unquoted and with a space after the first comma, so this pins
    // the exact bytes the collection writes.
    QCOMPARE(requests.first().body,
             "{\"productId\":" + product.toLatin1() + ", \"productListId\":" + list.id.toLatin1() + "}");
    const StoreCollection stored = (*m_store)->collections().at(0);
    QCOMPARE(collection->products(), membersOf(stored));

    // A removal of the member just added, by its list-item id.
    const QString itemId = collection->products().value(product);
    QVERIFY(collection->removeProduct(product));
    QCOMPARE(collection->productState(product), int(Collection::RemovalPending));
    // During removal the product still counts as a member.
    QVERIFY(collection->containsProduct(product));
    QVERIFY(!collection->removeProduct(product));
    QVERIFY2(waitForSignals(counted, 2, WaitMs, &removalFailed), failureText(removalFailed).constData());
    QCOMPARE(counted.count(), 2);
    QCOMPARE(collection->productState(product), int(Collection::NotInCollection));
    QCOMPARE(collection->products(), membersOf(list));
    // The store is back to its starting members as well.
    QCOMPARE(membersOf((*m_store)->collections().at(0)), membersOf(list));

    requests = (*m_store)->requests(itemsPath);
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.last().method, QByteArray("DELETE"));
    // DELETE names the list item by its id in the path and carries no body.
    QCOMPARE(requests.last().target, QByteArray("/api/vBeta/product_list_items/") + itemId.toLatin1());
    QVERIFY(requests.last().body.isEmpty());
}

// Several additions in flight give one count signal, after the last reply. A burst of removals
// with one refusal likewise gives a single signal for the two that went through.
void tst_Collection::burstOfRepliesIsAnnouncedOnce()
{
    const StoreCollection list = (*m_store)->collections().at(0);
    auto collection = storeCollection(0, false);
    QStringList products;
    // Every simulator product not yet in collection 0; the removal step needs at least three of
    // them.
    for (const SampleProduct& product : m_store->simulator().products()) {
        if (!collection->containsProduct(product.productId))
            products << product.productId;
    }
    QVERIFY(products.size() >= 3);
    QSignalSpy counted(collection.get(), &Collection::productsCountChanged);
    for (const QString& product : products)
        QVERIFY(collection->addProduct(product));

    // Every reply ends its product's pending state; the members are
    // announced once, with the last reply.
    QVERIFY(waitForSignals(counted, 1, WaitMs));
    QCOMPARE(counted.count(), 1);
    QCOMPARE(collection->productsCount(), list.items.size() + products.size());
    for (const QString& product : products)
        QCOMPARE(collection->productState(product), int(Collection::InCollection));
    QCOMPARE(collection->products(), membersOf((*m_store)->collections().at(0)));

    // A refusal among the replies: the removals that went through are
    // announced once all replies are in.
    ReplyFault refusal;
    // A 404 fault on the item path; exactly one of the three removals is expected to fail, and
    // which one is read from the failure signal.
    refusal.pathPrefix = itemsPath;
    refusal.status = 404;
    (*m_store)->injectReplyFault(refusal);
    QSignalSpy failed(collection.get(), &Collection::productRemovalFailed);
    for (int i = 0; i < 3; ++i)
        QVERIFY(collection->removeProduct(products.at(i)));
    QTRY_COMPARE_WITH_TIMEOUT(counted.count(), 2, WaitMs);
    QCOMPARE(failed.count(), 1);
    const QString refused = failed.first().first().toString();
    // Three removals, one refused: two fewer members than after the additions.
    QCOMPARE(collection->productsCount(), list.items.size() + products.size() - 2);
    for (int i = 0; i < 3; ++i) {
        // Only the refused product is still a member, and none is left pending.
        QCOMPARE(collection->containsProduct(products.at(i)), products.at(i) == refused);
        QVERIFY(collection->productState(products.at(i)) != int(Collection::RemovalPending));
    }
    // A short wait shows that no further count signal trails the burst.
    QTest::qWait(50);
    QCOMPARE(counted.count(), 2);
}

// Each of these calls must return false and send nothing: adding a member, removing a non-member,
// using an empty product id, or working without a client or an id.
void tst_Collection::requestsThatAreNotSent()
{
    auto collection = storeCollection(0, false);
    const QString member = collection->products().keys().first();
    const QString other = m_store->simulator().products().at(7).productId;

    QVERIFY(!collection->addProduct(member));
    QVERIFY(!collection->removeProduct(other));
    QVERIFY(!collection->addProduct(QString()));
    QVERIFY(!collection->removeProduct(QString()));
    // An empty product id reports NotInCollection and is never a member.
    QCOMPARE(collection->productState(QString()), int(Collection::NotInCollection));
    QVERIFY(!collection->containsProduct(QString()));

    Collection withoutClient(false, nullptr, "8101", "Maps", {{member, "1"}});
    QVERIFY(!withoutClient.addProduct(other));
    QVERIFY(!withoutClient.removeProduct(member));
    Collection withoutId(false, m_bed->api(), "", "Maps", {{member, "1"}});
    QVERIFY(!withoutId.addProduct(other));
    QVERIFY(!withoutId.removeProduct(member));
    QCOMPARE(withoutClient.productState(other), int(Collection::NotInCollection));
    // Without a client, productState still reflects the seeded members.
    QCOMPARE(withoutClient.productState(member), int(Collection::InCollection));

    QVERIFY(probeStore());
    // Only the probe's GET reached the item path.
    QCOMPARE((*m_store)->requests(itemsPath).size(), 1);
    QCOMPARE((*m_store)->requests(itemsPath).first().method, QByteArray("GET"));
}

// Addition and removal each fail with a 404, once with a message in the body and once without.
void tst_Collection::failedAdditionOrRemoval_data()
{
    QTest::addColumn<bool>("add");
    QTest::addColumn<int>("body");
    QTest::addColumn<QString>("why");

    QTest::newRow("addition, with the store's message") << true << int(ReplyFault::Body::Json) << "Not Found";
    QTest::newRow("addition, without a message") << true << int(ReplyFault::Body::JsonArray) << "Unknown error";
    QTest::newRow("removal, with the store's message") << false << int(ReplyFault::Body::Json) << "Not Found";
    QTest::newRow("removal, without a message") << false << int(ReplyFault::Body::JsonArray) << "Unknown error";
}

void tst_Collection::failedAdditionOrRemoval()
{
    QFETCH(bool, add);
    QFETCH(int, body);
    QFETCH(QString, why);

    auto collection = storeCollection(0, false);
    const QHash<QString, QString> before = collection->products();
    const QString product = add ? m_store->simulator().products().at(7).productId : before.keys().first();
    QSignalSpy counted(collection.get(), &Collection::productsCountChanged);
    QSignalSpy addingFailed(collection.get(), &Collection::productAddingFailed);
    QSignalSpy removalFailed(collection.get(), &Collection::productRemovalFailed);

    (*m_store)->failNextRequest(404, ReplyFault::Body(body), itemsPath);
    QVERIFY(add ? collection->addProduct(product) : collection->removeProduct(product));
    QSignalSpy& failed = add ? addingFailed : removalFailed;
    QVERIFY(waitForSignals(failed, 1, WaitMs));
    QCOMPARE(failed.count(), 1);
    // The failure signal carries the product id first and the reason second.
    QCOMPARE(failed.first().at(0).toString(), product);
    QCOMPARE(failed.first().at(1).toString(), why);
    // Only the signal for the operation tried fires.
    QCOMPARE((add ? removalFailed : addingFailed).count(), 0);

    // The busy mark has ended, the membership is as before.
    QCOMPARE(collection->productState(product),
             int(add ? Collection::NotInCollection : Collection::InCollection));
    QCOMPARE(collection->products(), before);
    QCOMPARE(counted.count(), 0);
    // And the product can be asked for again.
    QVERIFY(add ? collection->addProduct(product) : collection->removeProduct(product));
    // The retry goes through, so the failure left no pending mark behind.
    QVERIFY(waitForSignals(counted, 1, WaitMs));
}

// A 200 addition reply without "productListItemId" counts as a failed addition with the fallback
// reason, and the product stays out.
void tst_Collection::additionConfirmedWithoutItemIdIsReported()
{
    auto collection = storeCollection(0, false);
    const QString product = m_store->simulator().products().at(7).productId;
    QSignalSpy counted(collection.get(), &Collection::productsCountChanged);
    QSignalSpy failed(collection.get(), &Collection::productAddingFailed);

    // A success whose object has no "productListItemId".
    (*m_store)->failNextRequest(200, ReplyFault::Body::Json, itemsPath);
    QVERIFY(collection->addProduct(product));
    QVERIFY(waitForSignals(failed, 1, WaitMs));
    // The reply carries no message the collection uses, so the fallback reason is given.
    QCOMPARE(failed.first().at(1).toString(), QString("Unknown error"));
    QCOMPARE(collection->productState(product), int(Collection::NotInCollection));
    QCOMPARE(counted.count(), 0);
}

// The LibraryItem overloads act like the string ones, keyed by productId. A null pointer is never
// a member, has state 0 and can be neither added nor removed.
void tst_Collection::productOverloads()
{
    auto collection = storeCollection(0, false);
    const QString memberId = collection->products().keys().first();
    LibraryItem member;
    member.setProductId(memberId);
    LibraryItem other;
    other.setProductId(m_store->simulator().products().at(7).productId);

    QVERIFY(collection->containsProduct(&member));
    QVERIFY(!collection->containsProduct(&other));
    QVERIFY(!collection->containsProduct(static_cast<const LibraryItem*>(nullptr)));
    QCOMPARE(collection->productState(static_cast<const LibraryItem*>(nullptr)), 0);
    QVERIFY(!collection->addProduct(static_cast<const LibraryItem*>(nullptr)));
    QVERIFY(!collection->removeProduct(static_cast<const LibraryItem*>(nullptr)));
    // The product is already a member, so adding it through the overload is refused as with a
    // string id.
    QVERIFY(!collection->addProduct(&member));

    QSignalSpy counted(collection.get(), &Collection::productsCountChanged);
    QSignalSpy addingFailed(collection.get(), &Collection::productAddingFailed);
    QSignalSpy removalFailed(collection.get(), &Collection::productRemovalFailed);
    QVERIFY(collection->addProduct(&other));
    QCOMPARE(collection->productState(&other), int(Collection::AdditionPending));
    QVERIFY2(waitForSignals(counted, 1, WaitMs, &addingFailed), failureText(addingFailed).constData());
    QCOMPARE(collection->productState(&other), int(Collection::InCollection));
    QVERIFY(collection->removeProduct(&member));
    QCOMPARE(collection->productState(&member), int(Collection::RemovalPending));
    QVERIFY2(waitForSignals(counted, 2, WaitMs, &removalFailed), failureText(removalFailed).constData());
    QVERIFY(!collection->containsProduct(&member));
}

// toJson writes the members as an array of pairs under "itemCount", the same key the store's
// listing uses for a plain count. fromJson reads that back to the same id, name and members.
void tst_Collection::jsonRoundTrip()
{
    const QHash<QString, QString> members{{"11", "550001"}, {"12", "550002"}, {"abc-1", "x7"}};
    const Collection original(false, nullptr, "8101", QString::fromUtf8("Campaign «Nordlicht»"), members);
    const QJsonObject json = original.toJson();
    // QJsonObject::keys() comes back sorted, so this also shows that no other key is written.
    QCOMPARE(json.keys(), (QStringList{"itemCount", "name", "productListId"}));
    QCOMPARE(json.value("itemCount").toArray().size(), 3);
    for (const QJsonValue& item : json.value("itemCount").toArray())
        QCOMPARE(item.toObject().keys(), (QStringList{"productId", "productListItemId"}));

    std::unique_ptr<Collection> read(Collection::fromJson(m_bed->api(), json, false));
    QVERIFY(read);
    QCOMPARE(read->id(), original.id());
    QCOMPARE(read->name(), original.name());
    QCOMPARE(read->products(), members);
    // The array helpers round-trip a member map on their own.
    QCOMPARE(Collection::fromJsonArray(Collection::toJsonArray(members)), members);
}

// fromJson needs a "name" key and an id that is text or a number. A name of another type gives an
// empty name, and a numeric itemCount gives no members.
void tst_Collection::fromJson_data()
{
    QTest::addColumn<QJsonObject>("object");
    QTest::addColumn<bool>("made");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("members");

    const QJsonArray items{QJsonObject{{"productId", "11"}, {"productListItemId", "1"}}};
    QTest::newRow("store's list object") << QJsonObject{{"productListId", "8101"}, {"name", "Maps"}, {"itemCount", 3}}
                                         << true << "8101" << "Maps" << 0;
    QTest::newRow("members in the array")
        << QJsonObject{{"productListId", "8101"}, {"name", "Maps"}, {"itemCount", items}} << true << "8101" << "Maps"
        << 1;
    // Numeric ids become their decimal digits, 1234567 and the 14-digit 12345678901234, with no
    // exponent or fraction.
    QTest::newRow("id as a number of seven digits")
        << QJsonObject{{"productListId", 1234567}, {"name", "Maps"}} << true << "1234567" << "Maps" << 0;
    QTest::newRow("id as a large number")
        << QJsonObject{{"productListId", 12345678901234.0}, {"name", "Maps"}} << true << "12345678901234" << "Maps"
        << 0;
    // An empty id string still makes a collection; only a missing id, or one of another type,
    // makes none.
    QTest::newRow("empty id text") << QJsonObject{{"productListId", ""}, {"name", "Maps"}} << true << "" << "Maps" << 0;
    QTest::newRow("name not text") << QJsonObject{{"productListId", "8101"}, {"name", 5}} << true << "8101" << ""
                                   << 0;
    QTest::newRow("no id") << QJsonObject{{"name", "Maps"}} << false << "" << "" << 0;
    QTest::newRow("id neither text nor number")
        << QJsonObject{{"productListId", true}, {"name", "Maps"}} << false << "" << "" << 0;
    QTest::newRow("no name") << QJsonObject{{"productListId", "8101"}} << false << "" << "" << 0;
}

void tst_Collection::fromJson()
{
    QFETCH(QJsonObject, object);
    QFETCH(bool, made);
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(int, members);

    std::unique_ptr<Collection> collection(Collection::fromJson(m_bed->api(), object, false));
    QCOMPARE(bool(collection), made);
    if (!collection)
        return;
    QCOMPARE(collection->id(), id);
    QCOMPARE(collection->name(), name);
    QCOMPARE(collection->productsCount(), members);
}

// Pairs with an empty, missing, null or fractional id are dropped, as are elements that are not
// objects. Whole numbers become their digits, so two of eight entries survive.
void tst_Collection::fromJsonArraySkipsIncompletePairs()
{
    const QJsonArray array{
        QJsonObject{{"productId", "11"}, {"productListItemId", "1"}},
        QJsonObject{{"productId", ""}, {"productListItemId", "2"}},
        QJsonObject{{"productId", "13"}},
        QJsonObject{{"productId", QJsonValue::Null}, {"productListItemId", "4"}},
        QJsonValue(7),
        QJsonObject{{"productId", 1234567}, {"productListItemId", 76543210}},
        // A number that is no whole number is no id.
        QJsonObject{{"productId", 15}, {"productListItemId", 5.5}},
        QJsonObject{{"productId", 16.25}, {"productListItemId", 6}},
    };
    const QHash<QString, QString> expected{{"11", "1"}, {"1234567", "76543210"}};
    QCOMPARE(Collection::fromJsonArray(array), expected);
}

// extractError reads only error.message from an object. Anything else gives an empty string, which
// failureReason replaces with the localized unknown-error text.
void tst_Collection::extractError_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("why");

    QTest::newRow("error object") << QJsonValue(QJsonObject{{"error", QJsonObject{{"message", "taken"}}}}) << "taken";
    QTest::newRow("error without message") << QJsonValue(QJsonObject{{"error", QJsonObject{{"status", 500}}}}) << "";
    QTest::newRow("error not an object") << QJsonValue(QJsonObject{{"error", "taken"}}) << "";
    QTest::newRow("no error") << QJsonValue(QJsonObject{{"message", "taken"}}) << "";
    QTest::newRow("not an object") << QJsonValue(QJsonArray{"taken"}) << "";
    QTest::newRow("null") << QJsonValue() << "";
}

void tst_Collection::extractError()
{
    QFETCH(QJsonValue, value);
    QFETCH(QString, why);

    QCOMPARE(Collection::extractError(value), why);
    // failureReason is extractError with the fallback applied, so both are checked on the same
    // row.
    QCOMPARE(Collection::failureReason(value), why.isEmpty() ? L10n().unknownError() : why);
}

QTEST_MAIN(tst_Collection)
#include "tst_collection.moc"
