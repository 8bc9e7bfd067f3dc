// The library's sort-and-filter model over a real library list model: every
// sort key, every filter kind, the search text with its wildcards (titles
// holding "/" among them), the selection summary and actions, the row helpers,
// and the collection filter against the collections model fed by the store
// simulator (removal, and a refilled model that still lists the collection).
#include "collection.h"
#include "collectionproductssource.h"
#include "customcollectionsmodel.h"
#include "downloadtestbed.h"
#include "englishtexts.h"
#include "itemfilesmodel.h"
#include "libraryfile.h"
#include "libraryitem.h"
#include "librarysortfiltermodel.h"
#include "onlinelibrary.h"
#include "samplecache.h"
#include "signalwait.h"
#include "storenetwork.h"
#include "testapplicationcontext.h"
#include "teststore.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QPersistentModelIndex>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

constexpr int WaitMs = 10000;

QJsonObject fileRecord(const QString& name, LibraryFile::Status status = LibraryFile::Remote)
{
    QJsonObject record{{"serverFileName", name}, {"totalSize", 100.0}};
    if (status != LibraryFile::Remote)
        record.insert("status", int(status));
    return record;
}

QJsonObject product(const QString& id, const QString& title, const QString& publisher = "Pub",
                    const QString& ruleSystem = "Fate", const QString& date = "2024-01-01 00:00:00",
                    const QJsonArray& files = QJsonArray{fileRecord("a.pdf")})
{
    return QJsonObject{{"productId", id},        {"title", title}, {"publisher", publisher},
                       {"ruleSystem", ruleSystem}, {"datePurchased", date}, {"files", files}};
}

QJsonObject productWithFiles(const QString& id, const QJsonArray& files)
{
    return product(id, "Title " + id, "Pub", "Fate", "2024-01-01 00:00:00", files);
}

} // namespace

class tst_LibrarySortFilterModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsNewestFirstWithEverythingShown();
    void sortKeys_data();
    void sortKeys();
    void sortChangeIsOneLayoutChange();
    void sortKeysFollowChangedProducts_data();
    void sortKeysFollowChangedProducts();
    void viewEqualsAFreshSort_data();
    void viewEqualsAFreshSort();
    void filterKinds_data();
    void filterKinds();
    void filesChangingStateMoveInAndOut();
    void mappingFollowsTheLibrary_data();
    void mappingFollowsTheLibrary();
    void onlyTheUsersChangesLayTheRowsOutAnew();
    void persistentIndexesMoveInsideLayoutChanges_data();
    void persistentIndexesMoveInsideLayoutChanges();
    void search_data();
    void search();
    void searchIsAnnouncedEveryTime();
    void selectionSummary();
    void selectionActionsWriteTheViewRowsOnly_data();
    void selectionActionsWriteTheViewRowsOnly();
    void rowHelpers();
    void withoutALibraryNothingShows();

    void collectionFilter();
    void removedCollectionFallsBackToAll();
    void collectionFilterSurvivesAGoodList();

private:
    // A library list model loaded from these products, under its own
    // application context (or the store bed's), with the proxy over it.
    void load(const QJsonArray& products);
    // The store simulator with its collections, and the collections model
    // signed in to it and filled from its list.
    void startStoreWithCollections();
    QStringList viewIds() const;
    LibraryFile* firstFile(const QString& productId) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestStore> m_store;
    std::unique_ptr<DownloadTestBed> m_bed;
    std::unique_ptr<TestApplicationContext> m_context;
    std::unique_ptr<CustomCollectionsModel> m_collections;
    std::unique_ptr<OnlineLibrary> m_library;
    std::unique_ptr<LibrarySortFilterModel> m_proxy;
};

void tst_LibrarySortFilterModel::initTestCase()
{
    // Spied on with their arguments.
    qRegisterMetaType<QList<QPersistentModelIndex>>();
    qRegisterMetaType<QAbstractItemModel::LayoutChangeHint>();
    qRegisterMetaType<QNetworkReply*>();
    QCoreApplication::setOrganizationName(QStringLiteral("Veltranor"));
    QCoreApplication::setApplicationName(QStringLiteral("Tamarindhall"));
    QVERIFY(installEnglishTexts());
}

void tst_LibrarySortFilterModel::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_LibrarySortFilterModel::cleanup()
{
    m_proxy.reset();
    m_library.reset();
    m_collections.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_context.reset();
    m_bed.reset();
    m_store.reset();
    m_dir.reset();
}

void tst_LibrarySortFilterModel::load(const QJsonArray& products)
{
    TestApplicationContext* context = nullptr;
    if (m_bed) {
        context = &m_bed->context();
    } else {
        m_context = std::make_unique<TestApplicationContext>(m_dir->path());
        context = m_context.get();
        m_collections = std::make_unique<CustomCollectionsModel>(ModelFormat::Text, nullptr);
    }
    m_library = std::make_unique<OnlineLibrary>(ModelFormat::Text);
    context->setOnlineLibrary(m_library.get());
    QFile file(m_library->libraryFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(SampleCache::encode(products, false));
    file.close();
    m_library->load();
    QCOMPARE(m_library->rowCount(), products.size());

    m_proxy = std::make_unique<LibrarySortFilterModel>(m_collections.get());
    m_proxy->setSourceModel(m_library.get());
}

QStringList tst_LibrarySortFilterModel::viewIds() const
{
    QStringList ids;
    for (int row = 0; row < m_proxy->size(); ++row)
        ids << m_proxy->get(row, "productId").toString();
    return ids;
}

LibraryFile* tst_LibrarySortFilterModel::firstFile(const QString& productId) const
{
    for (int row = 0; row < m_library->rowCount(); ++row) {
        LibraryItem* item = m_library->libraryItem(row);
        if (item->productId() == productId)
            return item->filesModel()->libraryFile(0);
    }
    return nullptr;
}

// The sort fixture, in library order. Products 2 and 4 were bought at the
// same time; 3 and 5 have the same publisher, 1 and 4 the same rule system.
static QJsonArray sortFixture()
{
    return {
        product("1", "beta", "Zeta", "Fate", "2024-03-01 10:00:00"),
        product("2", "Alpha", "acme", "D&D 5E", "2024-05-01 10:00:00"),
        product("3", "Zulu", "Mongoose", "GURPS", "2023-01-01 10:00:00"),
        product("4", "alpha", "Bard", "Fate", "2024-05-01 10:00:00"),
        product("5", "Mike", "Mongoose", "Other systems", "2022-07-07 10:00:00"),
    };
}

void tst_LibrarySortFilterModel::startsNewestFirstWithEverythingShown()
{
    load(sortFixture());
    QCOMPARE(viewIds(), QStringList({"2", "4", "1", "3", "5"}));
    QCOMPARE(m_proxy->sortRole(), QByteArray());
    QCOMPARE(m_proxy->sortOrder(), Qt::DescendingOrder);
    QCOMPARE(m_proxy->filter(), LibraryFilterType::ALL);
    QCOMPARE(m_proxy->filterString(), QString());
    QVERIFY(!m_proxy->customCollectionFilter());
    QVERIFY(!m_proxy->isAllFilteredSelected());
    QVERIFY(!m_proxy->isAnyFilteredSelected());
}

void tst_LibrarySortFilterModel::sortKeys_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("empty: the library's order") << QByteArray() << QStringList{"1", "2", "3", "4", "5"};
    QTest::newRow("purchasedNewest, ties in library order")
        << QByteArray("purchasedNewest") << QStringList{"2", "4", "1", "3", "5"};
    QTest::newRow("purchasedOldest, ties in library order")
        << QByteArray("purchasedOldest") << QStringList{"5", "3", "1", "2", "4"};
    QTest::newRow("titleAZ: upper case before lower case")
        << QByteArray("titleAZ") << QStringList{"2", "5", "3", "4", "1"};
    QTest::newRow("titleZA") << QByteArray("titleZA") << QStringList{"1", "4", "3", "5", "2"};
    QTest::newRow("publisherAZ") << QByteArray("publisherAZ") << QStringList{"4", "3", "5", "1", "2"};
    QTest::newRow("publisherZA") << QByteArray("publisherZA") << QStringList{"2", "1", "3", "5", "4"};
    QTest::newRow("ruleSystemAZ") << QByteArray("ruleSystemAZ") << QStringList{"2", "1", "4", "3", "5"};
    QTest::newRow("ruleSystemZA") << QByteArray("ruleSystemZA") << QStringList{"5", "3", "1", "4", "2"};
    QTest::newRow("reverseInitialIndex") << QByteArray("reverseInitialIndex") << QStringList{"5", "4", "3", "2", "1"};
    QTest::newRow("a role name, in the current (descending) order")
        << QByteArray("productId") << QStringList{"5", "4", "3", "2", "1"};
    QTest::newRow("no such role: every value equal") << QByteArray("nonsense") << QStringList{"1", "2", "3", "4", "5"};
}

void tst_LibrarySortFilterModel::sortKeys()
{
    QFETCH(QByteArray, key);
    QFETCH(QStringList, expected);

    load(sortFixture());
    // From another key first, so that nothing of the start order survives.
    m_proxy->setSortRole("publisherAZ");
    m_proxy->setSortRole("titleZA");
    m_proxy->setSortRole(key);
    QCOMPARE(m_proxy->sortRole(), key);
    QCOMPARE(viewIds(), expected);
    QCOMPARE(m_proxy->property("sortRole").toByteArray(), key);
}

void tst_LibrarySortFilterModel::sortChangeIsOneLayoutChange()
{
    load(sortFixture());
    QSignalSpy layouts(m_proxy.get(), &QAbstractItemModel::layoutChanged);
    QSignalSpy layoutsToCome(m_proxy.get(), &QAbstractItemModel::layoutAboutToBeChanged);
    QSignalSpy resets(m_proxy.get(), &QAbstractItemModel::modelReset);
    // A new role in a new order, a new role in the same order, a new order:
    // each one layout change, on which the views rebind every delegate once.
    const QList<QPair<QByteArray, QStringList>> steps{
        {"titleAZ", {"2", "5", "3", "4", "1"}},
        {"publisherZA", {"2", "1", "3", "5", "4"}},
        {"ruleSystemZA", {"5", "3", "1", "4", "2"}},
        {"ruleSystemAZ", {"2", "1", "4", "3", "5"}},
        {"titleAZ", {"2", "5", "3", "4", "1"}},
    };
    for (const auto& step : steps) {
        layouts.clear();
        layoutsToCome.clear();
        m_proxy->setSortRole(step.first);
        QCOMPARE(layouts.count(), 1);
        QCOMPARE(layoutsToCome.count(), 1);
        QCOMPARE(viewIds(), step.second);
    }
    QCOMPARE(resets.count(), 0);

    // Turning back to the library's order after sorting off keeps the role.
    m_proxy->setSortRole(QByteArray());
    m_proxy->setSortOrder(Qt::DescendingOrder);
    QCOMPARE(viewIds(), QStringList({"1", "4", "3", "5", "2"}));
    QCOMPARE(resets.count(), 0);
}

// Going back to a sort key sorts by the products as they are then, whatever
// changed while another key sorted: a text of a product, or the rows.
void tst_LibrarySortFilterModel::sortKeysFollowChangedProducts_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("a publisher, announced with its role")
        << QByteArray("publisherAZ") << "publisher" << QStringList{"2", "4", "3", "5", "1"};
    QTest::newRow("a rule system, announced with every role")
        << QByteArray("ruleSystemAZ") << "ruleSystem" << QStringList{"5", "2", "1", "4", "3"};
    QTest::newRow("a row removed") << QByteArray("publisherAZ") << "remove" << QStringList{"3", "5", "1", "2"};
    QTest::newRow("a publisher, while sorted by it")
        << QByteArray("publisherAZ") << "publisher, sorted" << QStringList{"2", "4", "3", "5", "1"};
}

void tst_LibrarySortFilterModel::sortKeysFollowChangedProducts()
{
    QFETCH(QByteArray, key);
    QFETCH(QString, change);
    QFETCH(QStringList, expected);

    load(sortFixture());
    m_proxy->setSortRole(key);
    if (!change.endsWith(QLatin1String("sorted")))
        m_proxy->setSortRole("titleAZ");
    // Changed as the library changes its products: the texts, then the row's
    // change announced.
    const QModelIndex second = m_library->index(1);
    const QModelIndex fifth = m_library->index(4);
    if (change.startsWith(QLatin1String("publisher"))) {
        m_library->libraryItem(1)->setPublisher(QStringLiteral("Aardvark"));
        emit m_library->dataChanged(second, second, {OnlineLibrary::PublisherRole});
    } else if (change == QLatin1String("ruleSystem")) {
        m_library->libraryItem(4)->setRuleSystem(QStringLiteral("Aaa"));
        emit m_library->dataChanged(fifth, fifth, {});
    } else {
        m_library->deleteRow(3);
    }
    m_proxy->setSortRole("titleZA");
    m_proxy->setSortRole(key);
    QCOMPARE(viewIds(), expected);
}

// A library large enough that a search keystroke lays the view out anew
// (hundreds of rows come or go), with repeated titles, publishers, rule
// systems and dates, so that ties count.
static QJsonArray largeFixture()
{
    const QStringList words{"red", "Blue", "green", "blue", "Red dawn", "amber", "the grey"};
    const QStringList publishers{"Mongoose", "acme", "Bard", "Zeta", "acme"};
    const QStringList systems{"Fate", "GURPS", "D&D 5E", "Other systems"};
    QJsonArray products;
    for (int i = 0; i < 700; ++i) {
        products.append(product(QString::number(i), QStringLiteral("%1 %2").arg(words.at(i % words.size())).arg(i % 40),
                                publishers.at((i * 3) % publishers.size()), systems.at((i / 3) % systems.size()),
                                QStringLiteral("2024-0%1-01 10:00:00").arg(i % 9 + 1)));
    }
    return products;
}

// After a change of the library between searches and sorts, the view holds
// the rows, in the order, that a new model sorting and filtering the library
// as it is then shows.
void tst_LibrarySortFilterModel::viewEqualsAFreshSort_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QByteArray>("nextKey");

    QTest::newRow("widening after a row removed") << QByteArray("titleAZ") << "blue" << "remove" << "" << QByteArray("titleZA");
    QTest::newRow("narrowing after a title changed")
        << QByteArray("publisherAZ") << "" << "title" << "gr" << QByteArray("titleAZ");
    QTest::newRow("narrowing after a publisher changed")
        << QByteArray("publisherZA") << "" << "publisher" << "am" << QByteArray("publisherAZ");
    QTest::newRow("a wildcard after a row removed")
        << QByteArray("purchasedNewest") << "" << "remove" << "r*d" << QByteArray("ruleSystemZA");
    QTest::newRow("with a selection") << QByteArray("ruleSystemAZ") << "red" << "select" << "" << QByteArray("purchasedOldest");
}

void tst_LibrarySortFilterModel::viewEqualsAFreshSort()
{
    QFETCH(QByteArray, key);
    QFETCH(QString, before);
    QFETCH(QString, change);
    QFETCH(QString, after);
    QFETCH(QByteArray, nextKey);

    load(largeFixture());
    const auto freshIds = [this](const QByteArray& sortKey) {
        LibrarySortFilterModel fresh(nullptr);
        fresh.setSourceModel(m_library.get());
        fresh.setSortRole(sortKey);
        fresh.setFilterString(m_proxy->filterString());
        QStringList ids;
        for (int row = 0; row < fresh.size(); ++row)
            ids << fresh.get(row, "productId").toString();
        return ids;
    };
    m_proxy->setSortRole(nextKey);
    m_proxy->setSortRole(key);
    m_proxy->setFilterString(before);
    QCOMPARE(viewIds(), freshIds(key));

    const QModelIndex sixth = m_library->index(5);
    if (change == QLatin1String("remove")) {
        m_library->deleteRow(10);
    } else if (change == QLatin1String("title")) {
        m_library->libraryItem(5)->setTitle(QStringLiteral("Aaa first"));
        emit m_library->dataChanged(sixth, sixth, {OnlineLibrary::TitleRole});
    } else if (change == QLatin1String("publisher")) {
        m_library->libraryItem(5)->setPublisher(QStringLiteral("Zzz last"));
        emit m_library->dataChanged(sixth, sixth, {OnlineLibrary::PublisherRole});
    } else {
        m_library->setData(m_library->index(7), true, OnlineLibrary::SelectedForSyncRole);
    }
    QCOMPARE(viewIds(), freshIds(key));
    // Hundreds of rows come or go: the view is laid out anew.
    const int shownBefore = m_proxy->size();
    m_proxy->setFilterString(after);
    QVERIFY2(qAbs(m_proxy->size() - shownBefore) > 256, qPrintable(QString::number(m_proxy->size())));
    QCOMPARE(viewIds(), freshIds(key));
    m_proxy->setSortRole(nextKey);
    QCOMPARE(viewIds(), freshIds(nextKey));
    m_proxy->setSortRole(key);
    QCOMPARE(viewIds(), freshIds(key));
}

void tst_LibrarySortFilterModel::filterKinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("expected");

    // The fixture: one product per state of its only file (named after the
    // state), one with two files, one without files.
    QTest::newRow("ALL: every product with files")
        << int(LibraryFilterType::ALL)
        << QStringList{"remote", "local", "downloaded", "update", "queued", "downloading", "paused", "error", "mixed"};
    QTest::newRow("DOWNLOADED: downloaded or with an update")
        << int(LibraryFilterType::DOWNLOADED) << QStringList{"downloaded", "update", "mixed"};
    QTest::newRow("NOT_DOWNLOADED: remote, queued, paused or failed")
        << int(LibraryFilterType::NOT_DOWNLOADED) << QStringList{"remote", "queued", "paused", "error", "mixed"};
    QTest::newRow("UPDATE_AVAILABLE") << int(LibraryFilterType::UPDATE_AVAILABLE) << QStringList{"update"};
    QTest::newRow("CUSTOM_COLLECTION without a collection")
        << int(LibraryFilterType::CUSTOM_COLLECTION) << QStringList{};
}

void tst_LibrarySortFilterModel::filterKinds()
{
    QFETCH(int, kind);
    QFETCH(QStringList, expected);

    load({productWithFiles("remote", {fileRecord("a.pdf")}),
          productWithFiles("local", {fileRecord("a.pdf", LibraryFile::Local)}),
          productWithFiles("downloaded", {fileRecord("a.pdf", LibraryFile::Downloaded)}),
          productWithFiles("update", {fileRecord("a.pdf", LibraryFile::UpdateAvailable)}),
          productWithFiles("queued", {fileRecord("a.pdf", LibraryFile::Queued)}),
          productWithFiles("downloading", {fileRecord("a.pdf", LibraryFile::Queued)}),
          productWithFiles("paused", {fileRecord("a.pdf", LibraryFile::DownloadPaused)}),
          productWithFiles("error", {fileRecord("a.pdf", LibraryFile::DownloadError)}),
          productWithFiles("mixed", {fileRecord("a.pdf", LibraryFile::Downloaded), fileRecord("b.pdf")}),
          productWithFiles("nofiles", {})});
    // A cache never holds a running download: it comes back queued.
    firstFile("downloading")->setStatus(LibraryFile::Downloading);
    m_proxy->setSortRole(QByteArray());

    QSignalSpy kindChanged(m_proxy.get(), &LibrarySortFilterModel::filterTypeChanged);
    m_proxy->setFilter(LibraryFilterType::EnFilterType(kind));
    QCOMPARE(kindChanged.count(), kind == LibraryFilterType::ALL ? 0 : 1);
    QCOMPARE(int(m_proxy->filter()), kind);
    QCOMPARE(viewIds(), expected);
    // Writing the same kind again changes nothing.
    m_proxy->setFilter(LibraryFilterType::EnFilterType(kind));
    QCOMPARE(kindChanged.count(), kind == LibraryFilterType::ALL ? 0 : 1);
}

void tst_LibrarySortFilterModel::filesChangingStateMoveInAndOut()
{
    load({productWithFiles("a", {fileRecord("a.pdf")}), productWithFiles("b", {fileRecord("b.pdf")})});
    m_proxy->setSortRole(QByteArray());
    m_proxy->setFilter(LibraryFilterType::DOWNLOADED);
    QCOMPARE(viewIds(), QStringList());

    // A file state change reaches the proxy as a row change of its product.
    LibraryFile* file = firstFile("b");
    file->setStatus(LibraryFile::Downloaded);
    emit m_library->libraryItem(1)->filesInfoUpdated(m_library->libraryItem(1));
    QCOMPARE(viewIds(), QStringList({"b"}));
}

void tst_LibrarySortFilterModel::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    const QStringList everything{"maps", "ab", "dungeon", "brackets", "other", "photo", "otto", "lot"};
    QTest::newRow("empty: everything") << "" << everything;
    QTest::newRow("any letter case") << "MAPS" << QStringList{"maps"};
    QTest::newRow("a slash alone") << "/" << QStringList{"maps", "ab", "dungeon"};
    QTest::newRow("text around a slash") << "s / c" << QStringList{"maps"};
    QTest::newRow("slash in the middle of a word") << "a/b" << QStringList{"ab"};
    QTest::newRow("question mark: any one character") << "m?ps" << QStringList{"maps"};
    QTest::newRow("question mark with a slash") << "a?b" << QStringList{"ab"};
    QTest::newRow("star with a slash") << "s*/*ch" << QStringList{"maps"};
    QTest::newRow("star alone") << "*" << everything;
    QTest::newRow("character set") << "[mn]aps" << QStringList{"maps"};
    QTest::newRow("negated set") << "dun[!x]eon" << QStringList{"dungeon"};
    QTest::newRow("a lone opening bracket stands for itself") << "[ab" << QStringList{"brackets"};
    // Each text is matched on its own: no wildcard reaches from the title
    // into the publisher, nor from one product's texts into the next one's.
    QTest::newRow("a star within one text") << "eon*slash" << QStringList{};
    QTest::newRow("a question mark within one text") << "eon?sla" << QStringList{};
    QTest::newRow("a negated set within one text") << "eon[!x]sla" << QStringList{};
    QTest::newRow("a star within one product") << "heroes*dun" << QStringList{};
    // A question mark takes a character of the text, never the end of a
    // text, be it followed by another text of the product or by nothing.
    QTest::newRow("a question mark on a title's last character") << "ki?" << QStringList{"photo"};
    QTest::newRow("a question mark past a title's end") << "kit?" << QStringList{};
    QTest::newRow("a question mark past a publisher's end") << "pub?" << QStringList{};
    QTest::newRow("a question mark past the last text") << "fate?" << QStringList{};
    // The parts between stars follow one another: the next one begins after
    // the end of the one before, side by side ("Otto") or further on ("Lot
    // To"), never on its last character ("Photo" holds "ot" and "to" only
    // as "oto").
    QTest::newRow("parts never overlap") << "ot*to" << QStringList{"otto", "lot"};
    QTest::newRow("publisher alone") << "slash/press" << QStringList{"dungeon"};
    QTest::newRow("rule system alone") << "gurps" << QStringList{"other"};
    QTest::newRow("regular expression characters stand for themselves") << "(1.5)" << QStringList{"other"};
    QTest::newRow("no match") << "zzz" << QStringList{};
}

void tst_LibrarySortFilterModel::search()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);

    load({product("maps", "Maps / Charts"), product("ab", "A/B Testing for Heroes"),
          product("dungeon", "Dungeon", "Slash/Press"), product("brackets", "The [abc] Notes"),
          product("other", "Other (1.5)", "Pub", "GURPS"), product("photo", "Photo Kit"),
          product("otto", "Otto Almanac"), product("lot", "Lot To Go")});
    m_proxy->setSortRole(QByteArray());
    m_proxy->setFilterString(text);
    QCOMPARE(m_proxy->filterString(), text);
    QCOMPARE(viewIds(), expected);
}

void tst_LibrarySortFilterModel::searchIsAnnouncedEveryTime()
{
    load(sortFixture());
    QSignalSpy announced(m_proxy.get(), &LibrarySortFilterModel::filterStringChanged);
    m_proxy->setFilterString("alpha");
    m_proxy->setFilterString("alpha");
    QCOMPARE(announced.count(), 2);
    QCOMPARE(viewIds(), QStringList({"2", "4"}));
    m_proxy->setFilterString(QString());
    QCOMPARE(announced.count(), 3);
    QCOMPARE(m_proxy->size(), 5);
}

void tst_LibrarySortFilterModel::selectionSummary()
{
    load(sortFixture());
    QSignalSpy allChanged(m_proxy.get(), &LibrarySortFilterModel::isAllFilteredSelectedChanged);
    QSignalSpy anyChanged(m_proxy.get(), &LibrarySortFilterModel::isAnyFilteredSelectedChanged);

    // An empty view: all of nothing is selected, none is.
    m_proxy->setFilterString("zzz");
    QCOMPARE(m_proxy->size(), 0);
    QVERIFY(m_proxy->isAllFilteredSelected());
    QVERIFY(!m_proxy->isAnyFilteredSelected());
    QCOMPARE(allChanged.count(), 1);
    QCOMPARE(anyChanged.count(), 0);

    m_proxy->setFilterString("alpha");
    QVERIFY(!m_proxy->isAllFilteredSelected());
    QCOMPARE(allChanged.count(), 2);

    // A product of the view selected through the library.
    m_library->setData(m_library->index(1), true, OnlineLibrary::SelectedForSyncRole);
    QVERIFY(m_proxy->isAnyFilteredSelected());
    QVERIFY(!m_proxy->isAllFilteredSelected());
    QCOMPARE(anyChanged.count(), 1);
    m_library->setData(m_library->index(3), true, OnlineLibrary::SelectedForSyncRole);
    QVERIFY(m_proxy->isAllFilteredSelected());
    QCOMPARE(allChanged.count(), 3);
    QCOMPARE(anyChanged.count(), 1);

    // Deselecting all in the library is one summary.
    m_library->deselectAll();
    QVERIFY(!m_proxy->isAllFilteredSelected());
    QVERIFY(!m_proxy->isAnyFilteredSelected());
    QCOMPARE(allChanged.count(), 4);
    QCOMPARE(anyChanged.count(), 2);

    // With every product in view, one product selected and deselected.
    m_proxy->setFilterString(QString());
    m_library->setData(m_library->index(4), true, OnlineLibrary::SelectedForSyncRole);
    QVERIFY(m_proxy->isAnyFilteredSelected());
    QVERIFY(!m_proxy->isAllFilteredSelected());
    m_library->setData(m_library->index(4), false, OnlineLibrary::SelectedForSyncRole);
    QVERIFY(!m_proxy->isAnyFilteredSelected());
    QCOMPARE(anyChanged.count(), 4);

    // Every product of the library selected: so is every one in view, and
    // all of an empty view.
    m_library->selectAll();
    m_proxy->setFilterString("alpha");
    QVERIFY(m_proxy->isAllFilteredSelected());
    QVERIFY(m_proxy->isAnyFilteredSelected());
    m_proxy->setFilterString("zzz");
    QVERIFY(m_proxy->isAllFilteredSelected());
    QVERIFY(!m_proxy->isAnyFilteredSelected());
    m_library->deselectAll();
    m_proxy->setFilterString(QString());
    QVERIFY(!m_proxy->isAllFilteredSelected());
    QVERIFY(!m_proxy->isAnyFilteredSelected());
    anyChanged.clear();

    // Writes change the value and announce only a change.
    m_proxy->setIsAnyFilteredSelected(true);
    m_proxy->setIsAnyFilteredSelected(true);
    QCOMPARE(anyChanged.count(), 1);
}

void tst_LibrarySortFilterModel::selectionActionsWriteTheViewRowsOnly_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QByteArray>("key");

    QTest::newRow("search, sorted by title") << "alpha" << QByteArray("titleAZ");
    QTest::newRow("everything, library order") << "" << QByteArray();
    // Rows move while they are written when the view sorts by the selection.
    QTest::newRow("sorted by the selection itself") << "" << QByteArray("selectedForSync");
}

void tst_LibrarySortFilterModel::selectionActionsWriteTheViewRowsOnly()
{
    QFETCH(QString, search);
    QFETCH(QByteArray, key);

    QJsonArray products = sortFixture();
    for (int i = 0; i < 200; ++i)
        products.append(product(QString::number(100 + i), QString("Filler %1").arg(i)));
    load(products);
    m_proxy->setSortRole(key);
    m_proxy->setFilterString(search);
    const int shown = m_proxy->size();
    QVERIFY(shown > 0);

    QSignalSpy allChanged(m_proxy.get(), &LibrarySortFilterModel::isAllFilteredSelectedChanged);
    QSignalSpy anyChanged(m_proxy.get(), &LibrarySortFilterModel::isAnyFilteredSelectedChanged);
    QSignalSpy rowWrites(m_library.get(), &QAbstractItemModel::dataChanged);
    m_proxy->selectFiltered();
    // One change over the span of the rows written.
    QCOMPARE(rowWrites.count(), 1);
    QVERIFY(m_proxy->isAllFilteredSelected());
    QVERIFY(m_proxy->isAnyFilteredSelected());
    // Summarised once, not once per row.
    QCOMPARE(anyChanged.count(), 1);
    QCOMPARE(allChanged.count(), 1);
    int selected = 0;
    for (int row = 0; row < m_library->rowCount(); ++row) {
        const bool isSelected = m_library->libraryItem(row)->selectedForSync();
        selected += isSelected ? 1 : 0;
        const bool inView = LibrarySortFilterModel::searchMatches(search, m_library->libraryItem(row)->title());
        QCOMPARE(isSelected, inView);
    }
    QCOMPARE(selected, shown);
    QCOMPARE(m_proxy->size(), shown);
    // The view is in the order of its key also for the selection itself.
    if (!key.isEmpty()) {
        for (int row = 1; row < m_proxy->size(); ++row)
            QVERIFY(!(m_proxy->get(row, "title").toString() < m_proxy->get(row - 1, "title").toString())
                    || key != "titleAZ");
    }

    m_proxy->unselectFiltered();
    QVERIFY(!m_proxy->isAllFilteredSelected());
    QVERIFY(!m_proxy->isAnyFilteredSelected());
    QCOMPARE(anyChanged.count(), 2);
    QCOMPARE(allChanged.count(), 2);
    QVERIFY(m_library->noneSelected());
}

void tst_LibrarySortFilterModel::rowHelpers()
{
    load(sortFixture());
    m_proxy->setSortRole("titleAZ");
    m_proxy->setFilterString("a");
    QCOMPARE(viewIds(), QStringList({"2", "4", "1"}));

    QCOMPARE(m_proxy->size(), 3);
    QCOMPARE(m_proxy->rowToSource(0), 1);
    QCOMPARE(m_proxy->rowToSource(2), 0);
    QCOMPARE(m_proxy->rowToSource(m_proxy->size()), -1);
    QCOMPARE(m_proxy->rowToSource(-1), -1);
    QCOMPARE(m_proxy->get(0, "title").toString(), QString("Alpha"));
    QVERIFY(!m_proxy->get(0, "nonsense").isValid());
    QVERIFY(!m_proxy->get(3, "title").isValid());
    QCOMPARE(m_proxy->filesCount(0), 1);
    QCOMPARE(m_proxy->filesCount(9), 0);
    QCOMPARE(m_proxy->indexByLibraryItem(m_library->libraryItem(3)), 1);
    QCOMPARE(m_proxy->indexByLibraryItem(m_library->libraryItem(4)), -1); // "Mike" is filtered out
    QCOMPARE(m_proxy->indexByLibraryItem(nullptr), -1);
    QCOMPARE(m_proxy->roleNames(), m_library->roleNames());
    m_proxy->deleteRows({0, 1});
    QCOMPARE(m_proxy->size(), 3);
    QCOMPARE(m_library->rowCount(), 5);
}

void tst_LibrarySortFilterModel::withoutALibraryNothingShows()
{
    LibrarySortFilterModel proxy(nullptr);
    QVERIFY(proxy.roleNames().isEmpty());
    QCOMPARE(proxy.size(), 0);
    QCOMPARE(proxy.rowToSource(0), -1);
    QCOMPARE(proxy.filesCount(0), 0);
    QCOMPARE(proxy.indexByLibraryItem(nullptr), -1);

    // Another kind of source model is rejected row by row.
    QStringListModel other({"a", "b"});
    proxy.setSourceModel(&other);
    QCOMPARE(proxy.size(), 0);
}

void tst_LibrarySortFilterModel::collectionFilter()
{
    load(sortFixture());
    m_proxy->setSortRole(QByteArray());
    Collection collection(false, nullptr, "77", "Favourites", {{"2", "9002"}, {"5", "9005"}});
    QSignalSpy collectionChanged(m_proxy.get(), &LibrarySortFilterModel::customCollectionFilterChanged);
    QSignalSpy kindChanged(m_proxy.get(), &LibrarySortFilterModel::filterTypeChanged);

    // The scenes set the kind first: in between nothing shows.
    m_proxy->setFilter(LibraryFilterType::CUSTOM_COLLECTION);
    QCOMPARE(viewIds(), QStringList());
    m_proxy->setCustomCollectionFilter(&collection);
    QCOMPARE(viewIds(), QStringList({"2", "5"}));
    QCOMPARE(m_proxy->customCollectionFilter(), &collection);
    m_proxy->setCustomCollectionFilter(&collection);
    QCOMPARE(collectionChanged.count(), 1);

    // The search still applies within the collection.
    m_proxy->setFilterString("mike");
    QCOMPARE(viewIds(), QStringList({"5"}));
    m_proxy->setFilterString(QString());

    // Another kind drops the collection.
    m_proxy->setFilter(LibraryFilterType::ALL);
    QVERIFY(!m_proxy->customCollectionFilter());
    QCOMPARE(collectionChanged.count(), 2);
    QCOMPARE(kindChanged.count(), 2);
    QCOMPARE(m_proxy->size(), 5);

    // A collection that goes away reads as none.
    {
        Collection shortLived(false, nullptr, "78", "Gone", {{"1", "9101"}});
        m_proxy->setCustomCollectionFilter(&shortLived);
        m_proxy->setFilter(LibraryFilterType::CUSTOM_COLLECTION);
        QCOMPARE(viewIds(), QStringList({"1"}));
    }
    QVERIFY(!m_proxy->customCollectionFilter());
    m_proxy->invalidate();
    QCOMPARE(viewIds(), QStringList());
}

// The rows a plain computation shows: the products with files that pass
// the kind and the search, sorted by the key with ties in library order.
static QStringList referenceIds(OnlineLibrary& library, const QByteArray& key, const QString& search,
                                LibraryFilterType::EnFilterType kind)
{
    QVector<int> rows;
    for (int row = 0; row < library.rowCount(); ++row) {
        const LibraryItem* item = library.libraryItem(row);
        const ItemFilesModel* files = item->filesModel();
        if (files->count() == 0 || (kind == LibraryFilterType::DOWNLOADED && !files->anyFileDownloaded()))
            continue;
        if (!search.isEmpty() && !LibrarySortFilterModel::searchMatches(search, item->shownTitle())
            && !LibrarySortFilterModel::searchMatches(search, item->shownPublisher())
            && !LibrarySortFilterModel::searchMatches(search, item->shownRuleSystem()))
            continue;
        rows.append(row);
    }
    const auto text = [&library, &key](int row) {
        const LibraryItem* item = library.libraryItem(row);
        if (key.startsWith("title"))
            return item->shownTitle();
        if (key.startsWith("publisher"))
            return item->shownPublisher();
        if (key.startsWith("ruleSystem"))
            return item->shownRuleSystem();
        return item->datePurchased();
    };
    const bool descending = key.endsWith("ZA") || key == "purchasedNewest";
    if (key == "reverseInitialIndex") {
        std::reverse(rows.begin(), rows.end());
    } else if (!key.isEmpty()) {
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            const int order = QString::compare(text(a), text(b), Qt::CaseSensitive);
            return descending ? order > 0 : order < 0;
        });
    }
    QStringList ids;
    for (const int row : qAsConst(rows))
        ids << library.libraryItem(row)->productId();
    return ids;
}

// Steps, separated by ";": "add N" (a refresh page of N new products),
// "remove a,b" (library rows), "title r text" (a product's title changed and
// announced), "download r" (a product's file downloaded), "search text",
// "sort key", "kind downloaded|all".
void tst_LibrarySortFilterModel::mappingFollowsTheLibrary_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("steps");

    QTest::newRow("keystrokes narrowing and widening")
        << QByteArray("titleAZ") << "search r;search re;search red;search re;search r;search ;search z;search ";
    QTest::newRow("keystrokes under the newest first")
        << QByteArray("purchasedNewest") << "search b;search bl;search blue 1;search blue;search ";
    QTest::newRow("a few rows removed and added") << QByteArray("publisherAZ") << "remove 3,4,5;add 2;remove 0";
    QTest::newRow("many rows removed under a search")
        << QByteArray("titleZA") << "search e;remove 1,3,5,7,9,11,13,15,17,19,21,23,25,27,29,31;search ";
    QTest::newRow("the only titles of a search removed")
        << QByteArray("titleAZ") << "search amber;remove 5,285,565;search amber 5;search amber;add 3;search ed 2";
    QTest::newRow("a refresh page under a search and a sort")
        << QByteArray("ruleSystemAZ") << "search 1;add 40;search ;add 300;sort titleAZ;search re";
    QTest::newRow("a title that moves its row and leaves the search")
        << QByteArray("titleAZ")
        << "search red;title 0 zzz;title 7 aaa red;title 14 Red dawn 0;search ;search zz;search aaa r;search red";
    QTest::newRow("a title changed under another sort, then sorted by")
        << QByteArray("purchasedOldest") << "title 3 Aaa;title 4 red;sort titleAZ;title 5 a;sort titleZA";
    QTest::newRow("downloads under the downloaded kind")
        << QByteArray("titleAZ") << "kind downloaded;download 3;download 10;search red;download 7;kind all";
    QTest::newRow("sort keys with a search")
        << QByteArray("titleAZ")
        << "search a;sort publisherZA;sort ruleSystemAZ;sort reverseInitialIndex;sort ;sort purchasedNewest";
    QTest::newRow("rows added, then every key") << QByteArray("titleAZ")
                                                << "add 50;sort publisherAZ;remove 2,700;sort titleAZ;search gr";
}

void tst_LibrarySortFilterModel::mappingFollowsTheLibrary()
{
    QFETCH(QByteArray, key);
    QFETCH(QString, steps);

    load(largeFixture());
    QAbstractItemModelTester tester(m_proxy.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_proxy->setSortRole(key);
    // What a view sees: the rows as the announcements tell them.
    QStringList mirror = viewIds();
    const auto idAt = [this](int row) { return m_proxy->get(row, "productId").toString(); };
    connect(m_proxy.get(), &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex&, int first, int last) {
        for (int row = first; row <= last; ++row)
            mirror.insert(row, idAt(row));
    });
    connect(m_proxy.get(), &QAbstractItemModel::rowsRemoved, this, [&](const QModelIndex&, int first, int last) {
        mirror.erase(mirror.begin() + first, mirror.begin() + last + 1);
    });
    connect(m_proxy.get(), &QAbstractItemModel::dataChanged, this,
            [&](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
                    mirror[row] = idAt(row);
            });
    connect(m_proxy.get(), &QAbstractItemModel::layoutChanged, this, [&] { mirror = viewIds(); });
    connect(m_proxy.get(), &QAbstractItemModel::modelReset, this, [&] { mirror = viewIds(); });

    LibraryFilterType::EnFilterType kind = LibraryFilterType::ALL;
    int added = 0;
    for (const QString& step : steps.split(QLatin1Char(';'))) {
        // A persistent index on every row, to follow its product.
        QVector<QPair<QPersistentModelIndex, QString>> held;
        for (int row = 0; row < m_proxy->size(); ++row)
            held.append({QPersistentModelIndex(m_proxy->index(row, 0)), idAt(row)});

        const QString verb = step.section(QLatin1Char(' '), 0, 0);
        const QString rest = step.section(QLatin1Char(' '), 1);
        if (verb == QLatin1String("add")) {
            const QJsonObject file{{"filename", "a.pdf"}, {"bundle_id", 7}, {"raw_filesize_bytes", 10}};
            QJsonArray page;
            for (int i = 0; i < rest.toInt(); ++i, ++added) {
                page.append(QJsonObject{{"products_id", QString::number(5000 + added)},
                                        {"products_name", QStringLiteral("new red %1").arg(added % 17)},
                                        {"publishers_name", added % 2 ? "acme" : "Zeta"},
                                        {"date_purchased", QStringLiteral("2024-0%1-02 10:00:00").arg(added % 9 + 1)},
                                        {"files", QJsonArray{file}}});
            }
            m_library->onTitlesRefreshResult(2, page);
        } else if (verb == QLatin1String("remove")) {
            QList<int> rows;
            for (const QString& row : rest.split(QLatin1Char(',')))
                rows << row.toInt();
            m_library->deleteRows(rows);
        } else if (verb == QLatin1String("title")) {
            const int row = rest.section(QLatin1Char(' '), 0, 0).toInt();
            m_library->libraryItem(row)->setTitle(rest.section(QLatin1Char(' '), 1));
            emit m_library->dataChanged(m_library->index(row), m_library->index(row), {OnlineLibrary::TitleRole});
        } else if (verb == QLatin1String("download")) {
            LibraryItem* item = m_library->libraryItem(rest.toInt());
            item->filesModel()->libraryFile(0)->setStatus(LibraryFile::Downloaded);
            emit item->filesInfoUpdated(item);
        } else if (verb == QLatin1String("search")) {
            m_proxy->setFilterString(rest);
        } else if (verb == QLatin1String("sort")) {
            key = rest.toLatin1();
            m_proxy->setSortRole(key);
        } else if (verb == QLatin1String("kind")) {
            kind = rest == QLatin1String("downloaded") ? LibraryFilterType::DOWNLOADED : LibraryFilterType::ALL;
            m_proxy->setFilter(kind);
        } else {
            QFAIL(qPrintable(step));
        }

        const QStringList ids = viewIds();
        QCOMPARE(ids, referenceIds(*m_library, key, m_proxy->filterString(), kind));
        QCOMPARE(mirror, ids);
        for (const auto& index : qAsConst(held)) {
            if (ids.contains(index.second)) {
                QVERIFY2(index.first.isValid(), qPrintable(step + ": " + index.second));
                QCOMPARE(idAt(index.first.row()), index.second);
            } else {
                QVERIFY2(!index.first.isValid(), qPrintable(step + ": " + index.second));
            }
        }
        for (int row = 0; row < ids.size(); ++row)
            QCOMPARE(m_proxy->indexByLibraryItem(m_library->libraryItem(m_proxy->rowToSource(row))), row);
    }
}

void tst_LibrarySortFilterModel::onlyTheUsersChangesLayTheRowsOutAnew()
{
    load(largeFixture());
    m_proxy->setSortRole("titleAZ");
    QSignalSpy laidOut(m_proxy.get(), &LibrarySortFilterModel::rowsLaidOutAnew);
    QSignalSpy resets(m_proxy.get(), &QAbstractItemModel::modelReset);
    QSignalSpy removals(m_proxy.get(), &QAbstractItemModel::rowsRemoved);

    // Rows of every part of the view go: the views are told once, and
    // show the new rows from the top.
    m_proxy->setFilterString(QStringLiteral("r"));
    QCOMPARE(laidOut.count(), 1);
    QCOMPARE(resets.count(), 0);
    QVERIFY(removals.count() <= 1);
    m_proxy->setFilterString(QString());
    QCOMPARE(laidOut.count(), 2);

    // A sort keeps the rows the user looks at; so does a refresh page whose
    // products land all over the view.
    m_proxy->setSortRole("publisherZA");
    QJsonArray page;
    for (int i = 0; i < 300; ++i) {
        page.append(QJsonObject{{"products_id", QString::number(7000 + i)},
                                {"products_name", QStringLiteral("%1 new").arg(QChar('a' + i % 26))},
                                {"publishers_name", QString(QChar('a' + i % 26))},
                                {"date_purchased", "2024-01-02 10:00:00"},
                                {"files", QJsonArray{QJsonObject{{"filename", "a.pdf"}, {"bundle_id", 7}}}}});
    }
    const int before = m_proxy->size();
    m_library->onTitlesRefreshResult(2, page);
    QTRY_COMPARE(m_proxy->size(), before + 300);
    QCOMPARE(laidOut.count(), 2);

    // The same search after the refresh is told again.
    m_proxy->setFilterString(QStringLiteral("r"));
    QCOMPARE(laidOut.count(), 3);
    QCOMPARE(resets.count(), 0);
}

namespace {

// What a view or a model stacked on the proxy learns of its rows: the
// products of the rows as the announcements tell them, and a persistent
// index on every row. At every announcement the indexes point at the rows
// told for their products (or are invalid for products no longer told);
// only between layoutAboutToBeChanged and layoutChanged may they move
// unannounced. A data change never shows another product in a row.
class AnnouncementWatcher final : public QObject
{
public:
    explicit AnnouncementWatcher(LibrarySortFilterModel* model) : m_model(model)
    {
        m_told = ids();
        hold();
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { check("before a removal"); });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
            ++rowRuns;
            m_told.erase(m_told.begin() + first, m_told.begin() + last + 1);
            check("after a removal");
        });
        connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] { check("before an insertion"); });
        connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
            ++rowRuns;
            for (int row = first; row <= last; ++row)
                m_told.insert(row, idAt(row));
            check("after an insertion");
        });
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& top, const QModelIndex& bottom) {
                    for (int row = top.row(); row <= bottom.row(); ++row) {
                        if (idAt(row) != m_told.value(row))
                            faults << QStringLiteral("row %1 shows %2 for %3 by a data change")
                                          .arg(row)
                                          .arg(idAt(row), m_told.value(row));
                    }
                    check("at a data change");
                });
        connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] {
            check("before a layout change");
            m_inLayout = true;
        });
        connect(model, &QAbstractItemModel::layoutChanged, this,
                [this](const QList<QPersistentModelIndex>&, QAbstractItemModel::LayoutChangeHint hint) {
                    m_inLayout = false;
                    hints << hint;
                    m_told = ids();
                    check("after a layout change");
                });
        connect(model, &QAbstractItemModel::modelReset, this, [this] {
            ++resets;
            m_told = ids();
            hold();
        });
    }

    // A persistent index on each row told, as a view that was just shown.
    void hold()
    {
        m_held.clear();
        for (int row = 0; row < m_told.size(); ++row)
            m_held.append({QPersistentModelIndex(m_model->index(row, 0)), m_told.at(row)});
    }

    QStringList told() const { return m_told; }
    QStringList ids() const
    {
        QStringList all;
        for (int row = 0; row < m_model->rowCount(); ++row)
            all << idAt(row);
        return all;
    }

    int rowRuns = 0;
    int resets = 0;
    QList<QAbstractItemModel::LayoutChangeHint> hints;
    QStringList faults;

private:
    QString idAt(int row) const { return m_model->get(row, "productId").toString(); }

    void check(const char* when)
    {
        if (m_inLayout) {
            faults << QStringLiteral("rows announced inside a layout change");
            return;
        }
        for (const auto& held : qAsConst(m_held)) {
            const int told = m_told.indexOf(held.second);
            if (held.first.row() != told)
                faults << QStringLiteral("%1: the index of %2 at row %3, told at %4")
                              .arg(QLatin1String(when), held.second)
                              .arg(held.first.row())
                              .arg(told);
        }
    }

    LibrarySortFilterModel* m_model;
    QStringList m_told;
    QVector<QPair<QPersistentModelIndex, QString>> m_held;
    bool m_inLayout = false;
};

} // namespace

// A change that shows other products in many rows is one layout change, by
// which the views build their rows anew, whether or not a product is
// selected; inside it, and only there, persistent indexes follow their
// products. A change of the library itself keeps the rows the user looks at:
// its rows are told as they come and go.
void tst_LibrarySortFilterModel::persistentIndexesMoveInsideLayoutChanges_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("selection");
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("layoutHint");
    QTest::addColumn<bool>("rowsTold");

    const int anew = int(QAbstractItemModel::NoLayoutChangeHint);
    QTest::newRow("a search hiding rows all over the view") << "" << false << "search red" << anew << false;
    QTest::newRow("the same with a product selected") << "" << true << "search red" << anew << false;
    QTest::newRow("a wildcard with a product selected") << "" << true << "search b*e" << anew << false;
    QTest::newRow("a search bringing rows back all over the view") << "red" << false << "search " << anew << false;
    QTest::newRow("bringing them back with a product selected") << "red" << true << "search " << anew << false;
    QTest::newRow("a filter kind") << "" << false << "kind downloaded" << anew << false;
    QTest::newRow("a sort") << "gr" << true << "sort titleAZ" << int(QAbstractItemModel::VerticalSortHint) << false;
    QTest::newRow("a search hiding two runs") << "amber" << true << "search amber 1" << -1 << true;
    QTest::newRow("a refresh page landing all over the view") << "" << false << "add 200" << -1 << true;
}

void tst_LibrarySortFilterModel::persistentIndexesMoveInsideLayoutChanges()
{
    QFETCH(QString, before);
    QFETCH(bool, selection);
    QFETCH(QString, change);
    QFETCH(int, layoutHint);
    QFETCH(bool, rowsTold);

    load(largeFixture());
    QAbstractItemModelTester tester(m_proxy.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Dates in nine groups and words by turns: every key but the titles
    // scatters each word over the view.
    m_proxy->setSortRole(change == QLatin1String("search amber 1") ? "titleAZ" : "purchasedNewest");
    m_proxy->setFilterString(before);
    // Every other product downloaded, for the filter kind.
    for (int row = 0; row < m_library->rowCount(); row += 2) {
        LibraryItem* item = m_library->libraryItem(row);
        item->filesModel()->libraryFile(0)->setStatus(LibraryFile::Downloaded);
        emit item->filesInfoUpdated(item);
    }
    if (selection)
        m_library->setData(m_library->index(7), true, OnlineLibrary::SelectedForSyncRole);
    // Selected products in view, as the collection check list follows them.
    CollectionOnlineLibraryProductsSource selectedInView(m_proxy.get());
    QSignalSpy laidOut(m_proxy.get(), &LibrarySortFilterModel::rowsLaidOutAnew);

    AnnouncementWatcher watcher(m_proxy.get());
    const QStringList shownBefore = watcher.told();
    const QString verb = change.section(QLatin1Char(' '), 0, 0);
    const QString rest = change.section(QLatin1Char(' '), 1);
    if (verb == QLatin1String("search")) {
        m_proxy->setFilterString(rest);
    } else if (verb == QLatin1String("kind")) {
        m_proxy->setFilter(LibraryFilterType::DOWNLOADED);
    } else if (verb == QLatin1String("sort")) {
        m_proxy->setSortRole(rest.toLatin1());
    } else {
        QJsonArray page;
        for (int i = 0; i < rest.toInt(); ++i) {
            page.append(QJsonObject{{"products_id", QString::number(9000 + i)},
                                    {"products_name", QStringLiteral("new %1").arg(i)},
                                    {"date_purchased", QStringLiteral("2024-0%1-01 10:00:00").arg(i % 9 + 1)},
                                    {"files", QJsonArray{QJsonObject{{"filename", "a.pdf"}, {"bundle_id", 7}}}}});
        }
        m_library->setRefreshSlice(page.size());
        m_library->onTitlesRefreshResult(2, page);
    }

    QVERIFY2(watcher.faults.isEmpty(), qPrintable(watcher.faults.mid(0, 5).join(QLatin1Char('\n'))));
    QCOMPARE(watcher.told(), watcher.ids());
    QCOMPARE(watcher.resets, 0);
    // The runs of rows that went and came: many, but for the few of one
    // search.
    const auto runsMissingFrom = [](const QStringList& rows, const QStringList& other) {
        int runs = 0;
        for (int at = 0; at < rows.size(); ++at)
            runs += !other.contains(rows.at(at)) && (at == 0 || other.contains(rows.at(at - 1))) ? 1 : 0;
        return runs;
    };
    const int runs = runsMissingFrom(shownBefore, watcher.told()) + runsMissingFrom(watcher.told(), shownBefore);
    if (verb != QLatin1String("sort"))
        QVERIFY2(change == QLatin1String("search amber 1") ? runs <= 2 : runs > 8, qPrintable(QString::number(runs)));
    if (layoutHint >= 0) {
        QCOMPARE(watcher.hints, QList<QAbstractItemModel::LayoutChangeHint>{
                                    QAbstractItemModel::LayoutChangeHint(layoutHint)});
        QCOMPARE(watcher.rowRuns, 0);
    } else {
        QVERIFY(watcher.hints.isEmpty());
    }
    if (rowsTold)
        QVERIFY(watcher.rowRuns > 0);
    // Only a new layout of the user's making shows the view from the top.
    QCOMPARE(laidOut.count(), layoutHint == int(QAbstractItemModel::NoLayoutChangeHint) ? 1 : 0);
    // The selected product counts as in view exactly while it is shown.
    const bool selectedShown = selection && watcher.told().contains(m_library->libraryItem(7)->productId());
    QCOMPARE(selectedInView.productIds().size(), selectedShown ? 1 : 0);
}

void tst_LibrarySortFilterModel::startStoreWithCollections()
{
    m_store = std::make_unique<TestStore>(TestStore::smallLibrary(8));
    QVERIFY(m_store->isRunning());
    m_bed = std::make_unique<DownloadTestBed>(m_store->simulator(), m_dir->path(), true);
    m_collections = std::make_unique<CustomCollectionsModel>(ModelFormat::Text, m_bed->api());
    QSignalSpy reset(m_collections.get(), &QAbstractItemModel::modelReset);
    QSignalSpy replies(m_bed->api()->storeNetwork(), &StoreNetwork::replyArrived);
    m_collections->sync();
    QVERIFY(waitForSignals(reset, 1, WaitMs));
    QVERIFY(m_collections->rowCount() >= 2);
    // Each new collection asks for its member list: all of them are answered
    // here, so that none arrives while a test counts the replies of its own
    // requests.
    QVERIFY(waitForSignals(replies, 1 + m_collections->rowCount(), WaitMs));
}

void tst_LibrarySortFilterModel::removedCollectionFallsBackToAll()
{
    startStoreWithCollections();
    if (QTest::currentTestFailed())
        return;
    load(sortFixture());

    Collection* chosen = m_collections->collectionAt(1);
    m_proxy->setFilter(LibraryFilterType::CUSTOM_COLLECTION);
    m_proxy->setCustomCollectionFilter(chosen);
    QSignalSpy kindChanged(m_proxy.get(), &LibrarySortFilterModel::filterTypeChanged);
    QSignalSpy collectionChanged(m_proxy.get(), &LibrarySortFilterModel::customCollectionFilterChanged);

    // Removing another collection leaves the filter alone.
    QSignalSpy removed(m_collections.get(), &QAbstractItemModel::rowsRemoved);
    QVERIFY(m_collections->removeCollection(m_collections->collectionAt(0)));
    QVERIFY(waitForSignals(removed, 1, WaitMs));
    QCOMPARE(m_proxy->customCollectionFilter(), chosen);
    QCOMPARE(m_proxy->filter(), LibraryFilterType::CUSTOM_COLLECTION);

    QVERIFY(m_collections->removeCollection(chosen));
    QVERIFY(waitForSignals(removed, 2, WaitMs));
    QCOMPARE(m_proxy->filter(), LibraryFilterType::ALL);
    QVERIFY(!m_proxy->customCollectionFilter());
    QCOMPARE(kindChanged.count(), 1);
    QCOMPARE(collectionChanged.count(), 1);
    QCOMPARE(m_proxy->size(), 5);
}

void tst_LibrarySortFilterModel::collectionFilterSurvivesAGoodList()
{
    startStoreWithCollections();
    if (QTest::currentTestFailed())
        return;

    // The library holds the store's products, so that members show.
    const StoreCollection listed = (*m_store)->collections().at(1);
    QVERIFY(!listed.items.isEmpty());
    QJsonArray products;
    for (const auto& member : listed.items)
        products.append(product(member.first, "Member " + member.first));
    products.append(product("outsider", "Not a member"));
    load(products);

    QPointer<Collection> chosen = m_collections->collectionAt(1);
    QTRY_COMPARE_WITH_TIMEOUT(chosen->productsCount(), listed.items.size(), WaitMs);
    m_proxy->setFilter(LibraryFilterType::CUSTOM_COLLECTION);
    m_proxy->setCustomCollectionFilter(chosen);
    QCOMPARE(m_proxy->size(), listed.items.size());
    QSignalSpy kindChanged(m_proxy.get(), &LibrarySortFilterModel::filterTypeChanged);
    QSignalSpy collectionChanged(m_proxy.get(), &LibrarySortFilterModel::customCollectionFilterChanged);
    // The fewest rows the view shows at any change while the list comes in;
    // sampled for as long as the sampler lives, which a failing comparison
    // below ends too.
    int fewest = m_proxy->size();
    auto sampler = std::make_unique<QObject>();
    const auto sample = [&] { fewest = qMin(fewest, m_proxy->size()); };
    connect(m_proxy.get(), &QAbstractItemModel::rowsRemoved, sampler.get(), sample);
    connect(m_proxy.get(), &QAbstractItemModel::modelReset, sampler.get(), sample);
    connect(m_proxy.get(), &QAbstractItemModel::layoutChanged, sampler.get(), sample);
    connect(m_collections.get(), &QAbstractItemModel::modelReset, sampler.get(), sample);
    connect(m_collections.get(), &QAbstractItemModel::rowsRemoved, sampler.get(), sample);

    // A good list, and the member lists it asks for: the filter keeps its
    // collection object and the view its rows throughout.
    QSignalSpy replies(m_bed->api()->storeNetwork(), &StoreNetwork::replyArrived);
    const int rows = m_collections->rowCount();
    m_collections->sync();
    QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 1 + rows, WaitMs);
    QCoreApplication::processEvents();
    QCOMPARE(m_proxy->customCollectionFilter(), chosen.data());
    QCOMPARE(m_proxy->filter(), LibraryFilterType::CUSTOM_COLLECTION);
    QCOMPARE(kindChanged.count(), 0);
    QCOMPARE(collectionChanged.count(), 0);
    QCOMPARE(fewest, listed.items.size());
    QCOMPARE(m_proxy->size(), listed.items.size());
    QVERIFY(!viewIds().contains("outsider"));
    sampler.reset();

    // A list without it: back to every product, announced once.
    QJsonArray lists;
    for (const StoreCollection& list : (*m_store)->collections()) {
        if (list.id != listed.id)
            lists.append(QJsonObject{{"productListId", list.id}, {"name", list.name}, {"itemCount", 0}});
    }
    (*m_store)->setListedCollections(lists);
    QSignalSpy removed(m_collections.get(), &QAbstractItemModel::rowsRemoved);
    m_collections->sync();
    QVERIFY(waitForSignals(removed, 1, WaitMs));
    QCOMPARE(m_proxy->filter(), LibraryFilterType::ALL);
    QVERIFY(!m_proxy->customCollectionFilter());
    QCOMPARE(kindChanged.count(), 1);
    QCOMPARE(collectionChanged.count(), 1);
    QCOMPARE(m_proxy->size(), products.size());

    // Emptied at a change of account: the same.
    m_proxy->setFilter(LibraryFilterType::CUSTOM_COLLECTION);
    m_proxy->setCustomCollectionFilter(m_collections->collectionAt(0));
    m_collections->clear();
    QCOMPARE(m_proxy->filter(), LibraryFilterType::ALL);
    QVERIFY(!m_proxy->customCollectionFilter());
}

QTEST_MAIN(tst_LibrarySortFilterModel)
#include "tst_librarysortfiltermodel.moc"
