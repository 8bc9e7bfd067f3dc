// The models over the collections, against the collections model fed by the
// store simulator and a real library with its sort-and-filter view: the two
// products sources (the selection among the view's rows, and one product),
// the check list (check states, busy marks, ticks that become the store's
// add and removal requests, refused ticks while busy, failures), the sort
// order of the collections, and the filter list (its fixed rows and counts,
// recounted once per event-loop turn, its collection rows, the signals the
// filter box follows and the updates-acknowledged flag).
#include "collectiontestbed.h"
#include "customcollectionssortmodel.h"
#include "englishtexts.h"
#include "itemfilesmodel.h"
#include "libraryfile.h"
#include "libraryfiltermodel.h"
#include "libraryitem.h"
#include "librarysortfiltermodel.h"
#include "managecollectionsmodel.h"
#include "onlinelibrary.h"
#include "samplecache.h"
#include "signalwait.h"
#include "storenetwork.h"
#include "teststore.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

constexpr int WaitMs = 10000;

const QString itemsPath = QStringLiteral("/api/vBeta/product_list_items");

QStringList labels(const QAbstractItemModel& model)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, 0).data().toString();
    return texts;
}

} // namespace

class tst_CollectionModels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void selectionSourceFollowsTheViewRows();
    void selectionSourceRebuildsOnAReset();
    void singleProductSource();
    void checkStates_data();
    void checkStates();
    void ticksBecomeStoreRequests();
    void busyCollectionRefusesTicks();
    void failedTickEndsTheBusyMark();
    void switchingTheProductsSource();
    void roleTable();
    void equalNamesSortByMemberCount();
    void namesSortWithoutRegardToCase();

    void filterListRowsAndCounts();
    void emptyLibraryShowsAllAlone();
    void recountsOncePerEventLoopTurn();
    void changesThatKeepComingRecountAtIntervals();
    void fixedRowsComeAndGo();
    void updatesAcknowledged();
    void collectionRowsFollowTheCollections();

private:
    // The store's collections in the collections model, and a library of the
    // store's first products (their files in the given states) with its view,
    // its selection source and the check list over that source.
    // Waits for the member lists that the store's collections ask for.
    void start(const QVector<LibraryFile::Status>& states = QVector<LibraryFile::Status>(8, LibraryFile::Remote),
               bool waitForMembers = true);
    int postedItems() const;
    QString productId(int index) const { return (*m_store)->products().at(index).productId; }
    void select(int index, bool selected = true) { m_c->select(index, selected); }
    // The check list's row of the collection of that name.
    QPersistentModelIndex rowOf(const QString& name) const;
    Collection* collection(const QString& name) const { return m_c->checkList->collectionAt(rowOf(name)); }
    void setFileStatus(int index, LibraryFile::Status status) { m_c->setFileStatus(index, status); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestStore> m_store;
    std::unique_ptr<CollectionTestBed> m_c;
};

void tst_CollectionModels::initTestCase()
{
    // Spied on with their arguments.
    qRegisterMetaType<QList<QPersistentModelIndex>>();
    qRegisterMetaType<QAbstractItemModel::LayoutChangeHint>();
    qRegisterMetaType<QNetworkReply*>();
    QCoreApplication::setOrganizationName(QStringLiteral("Veltranor"));
    QCoreApplication::setApplicationName(QStringLiteral("Tamarindhall"));
    QVERIFY(installEnglishTexts());
}

void tst_CollectionModels::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_store = std::make_unique<TestStore>(TestStore::smallLibrary(8));
    QVERIFY(m_store->isRunning());
}

void tst_CollectionModels::cleanup()
{
    m_c.reset();
    m_store.reset();
    m_dir.reset();
}

void tst_CollectionModels::start(const QVector<LibraryFile::Status>& states, bool waitForMembers)
{
    m_c = std::make_unique<CollectionTestBed>(*m_store, m_dir->path());
    QVERIFY(m_c->start(states, waitForMembers));
    QCOMPARE(m_c->collections->rowCount(), 3);
}

int tst_CollectionModels::postedItems() const
{
    int posted = 0;
    for (const StoreRequest& request : (*m_store)->requests(itemsPath))
        posted += request.method == "POST" ? 1 : 0;
    return posted;
}



QPersistentModelIndex tst_CollectionModels::rowOf(const QString& name) const
{
    for (int row = 0; row < m_c->checkList->rowCount(); ++row) {
        const QModelIndex at = m_c->checkList->index(row, 0);
        if (at.data(CustomCollectionsModel::ModelDataRole).toString() == name)
            return at;
    }
    return QModelIndex();
}



void tst_CollectionModels::selectionSourceFollowsTheViewRows()
{
    start();
    QVERIFY(m_c->selection->isEmpty());
    QSignalSpy changed(m_c->selection.get(), &CollectionProductsSource::changed);

    select(1);
    QCOMPARE(m_c->selection->productIds(), QSet<QString>({productId(1)}));
    QCOMPARE(changed.count(), 1);
    select(4);
    select(1, false);
    QCOMPARE(m_c->selection->productIds(), QSet<QString>({productId(4)}));
    QCOMPARE(changed.count(), 3);

    // Hidden by the search text it leaves; shown again it comes back, still selected.
    m_c->view->setFilterString(QStringLiteral("Title 2"));
    QVERIFY(m_c->selection->isEmpty());
    m_c->view->setFilterString(QString());
    QCOMPARE(m_c->selection->productIds(), QSet<QString>({productId(4)}));
    QVERIFY(m_c->library->libraryItem(4)->selectedForSync());

    // The same with the filter kind.
    setFileStatus(4, LibraryFile::Downloaded);
    m_c->view->setFilter(LibraryFilterType::NOT_DOWNLOADED);
    QVERIFY(m_c->selection->isEmpty());
    m_c->view->setFilter(LibraryFilterType::ALL);
    QCOMPARE(m_c->selection->productIds(), QSet<QString>({productId(4)}));
}

void tst_CollectionModels::selectionSourceRebuildsOnAReset()
{
    start();
    select(0);
    select(3);
    QSignalSpy changed(m_c->selection.get(), &CollectionProductsSource::changed);

    // Selecting every product changes the rows not selected yet (one change
    // of the library over their span): each comes in with its own signal,
    // the two already in stay.
    m_c->library->selectAll();
    QCOMPARE(m_c->selection->productIds().size(), 8);
    QCOMPARE(changed.count(), 8 - 2);

    changed.clear();
    m_c->library->deselectAll();
    QVERIFY(m_c->selection->isEmpty());
    QCOMPARE(changed.count(), 8);

    // A new source model of the view rebuilds as well.
    select(2);
    changed.clear();
    m_c->view->setSourceModel(nullptr);
    QVERIFY(m_c->selection->isEmpty());
    m_c->view->setSourceModel(m_c->library.get());
    QCOMPARE(m_c->selection->productIds(), QSet<QString>({productId(2)}));

    // A rebuild while the search text hides a selected product leaves it out.
    select(5);
    m_c->view->setFilterString(QStringLiteral("Title 2"));
    m_c->view->setSourceModel(nullptr);
    m_c->view->setSourceModel(m_c->library.get());
    QCOMPARE(m_c->selection->productIds(), QSet<QString>({productId(2)}));
    m_c->view->setFilterString(QString());
    QCOMPARE(m_c->selection->productIds(), QSet<QString>({productId(2), productId(5)}));
}

void tst_CollectionModels::singleProductSource()
{
    CollectionSingleProductSource source;
    QSignalSpy changed(&source, &CollectionProductsSource::changed);

    source.setProductId(QString());
    QCOMPARE(changed.count(), 0);
    source.setProductId(QStringLiteral("101"));
    QCOMPARE(changed.count(), 1);
    // The same id again: emptied, then held again.
    source.setProductId(QStringLiteral("101"));
    QCOMPARE(changed.count(), 3);
    QCOMPARE(source.productIds(), QSet<QString>({QStringLiteral("101")}));

    // Nothing for an empty id or one already held.
    source.addProduct(QString());
    source.addProduct(QStringLiteral("101"));
    source.addProduct(static_cast<const LibraryItem*>(nullptr));
    QCOMPARE(changed.count(), 3);

    source.resetProductId();
    QVERIFY(source.isEmpty());
    QCOMPARE(changed.count(), 4);
    source.resetProductId();
    QCOMPARE(changed.count(), 4);
}

void tst_CollectionModels::checkStates_data()
{
    // The store's "Favourites" holds products 0, 2 and 4.
    QTest::addColumn<QVector<int>>("selected");
    QTest::addColumn<int>("state");

    QTest::newRow("nothing selected") << QVector<int>{} << int(Qt::Unchecked);
    QTest::newRow("none in it") << QVector<int>{1, 3} << int(Qt::Unchecked);
    QTest::newRow("all in it") << QVector<int>{0, 2, 4} << int(Qt::Checked);
    QTest::newRow("one of one") << QVector<int>{2} << int(Qt::Checked);
    QTest::newRow("some in it") << QVector<int>{0, 1} << int(Qt::PartiallyChecked);
}

void tst_CollectionModels::checkStates()
{
    QFETCH(QVector<int>, selected);
    QFETCH(int, state);

    start();
    for (const int index : selected)
        select(index);
    const QPersistentModelIndex row = rowOf(QStringLiteral("Favourites"));
    QVERIFY(row.isValid());
    QCOMPARE(row.data(ManageCollectionsModel::SelectionStateRole).toInt(), state);
    QCOMPARE(row.data(Qt::CheckStateRole).toInt(), state);
    QCOMPARE(row.data(ManageCollectionsModel::HasNetworkIOStateRole).toBool(), false);
    QVERIFY(!row.data(ManageCollectionsModel::ToggleStateRole).isValid());
    // The collections model's roles come through.
    QCOMPARE(row.data(CustomCollectionsModel::ProductsCountRole).toInt(), 3);
    if (selected.isEmpty()) {
        // Nothing to add or take out: no request. The toggle reports that it
        // was handled; the check state refuses.
        QVERIFY(m_c->checkList->setData(row, true, ManageCollectionsModel::ToggleStateRole));
        QVERIFY(!m_c->checkList->setData(row, Qt::Checked, Qt::CheckStateRole));
        QVERIFY(!m_c->checkList->setData(row, Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(postedItems(), 0);
    }
}

void tst_CollectionModels::ticksBecomeStoreRequests()
{
    start();
    select(0);
    select(1);
    const QPersistentModelIndex row = rowOf(QStringLiteral("Favourites"));
    Collection* favourites = collection(QStringLiteral("Favourites"));
    QCOMPARE(row.data(ManageCollectionsModel::SelectionStateRole).toInt(), int(Qt::PartiallyChecked));

    // Half-checked: the toggle adds the missing product, and only that one.
    QSignalSpy refreshed(m_c->checkList.get(), &QAbstractItemModel::dataChanged);
    QVERIFY(m_c->checkList->setData(row, true, m_c->checkList->roleType("toggleState")));
    QCOMPARE(refreshed.count(), 1);
    QCOMPARE(refreshed.first().at(2).value<QVector<int>>(), ManageCollectionsModel::_defaultRoles);
    QVERIFY(row.data(ManageCollectionsModel::HasNetworkIOStateRole).toBool());
    QTRY_VERIFY_WITH_TIMEOUT(!row.data(ManageCollectionsModel::HasNetworkIOStateRole).toBool(), WaitMs);
    QCOMPARE(row.data(ManageCollectionsModel::SelectionStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(postedItems(), 1);
    QVERIFY(favourites->containsProduct(productId(1)));

    // Checked: the toggle takes every product of the source out.
    QVERIFY(m_c->checkList->setData(row, true, ManageCollectionsModel::ToggleStateRole));
    QTRY_COMPARE_WITH_TIMEOUT(row.data(ManageCollectionsModel::SelectionStateRole).toInt(), int(Qt::Unchecked),
                              WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!row.data(ManageCollectionsModel::HasNetworkIOStateRole).toBool(), WaitMs);
    for (const StoreCollection& list : (*m_store)->collections()) {
        if (list.id == favourites->id()) {
            QCOMPARE(list.items.size(), 2); // products 2 and 4 stay
            QVERIFY(list.items.first().first != productId(0) && list.items.last().first != productId(0));
        }
    }

    // The check-state role: half-checked is no wish; checked adds all.
    select(2);
    QCOMPARE(row.data(ManageCollectionsModel::SelectionStateRole).toInt(), int(Qt::PartiallyChecked));
    QVERIFY(!m_c->checkList->setData(row, Qt::PartiallyChecked, Qt::CheckStateRole));
    QVERIFY(m_c->checkList->setData(row, Qt::Checked, Qt::CheckStateRole));
    QTRY_COMPARE_WITH_TIMEOUT(row.data(ManageCollectionsModel::SelectionStateRole).toInt(), int(Qt::Checked), WaitMs);
    // Nothing left to add: no request, false.
    QTRY_VERIFY_WITH_TIMEOUT(!row.data(ManageCollectionsModel::HasNetworkIOStateRole).toBool(), WaitMs);
    QVERIFY(!m_c->checkList->setData(row, Qt::Checked, Qt::CheckStateRole));
    // A value that is no check state counts as unchecked: all out.
    QVERIFY(m_c->checkList->setData(row, QStringLiteral("no state"), Qt::CheckStateRole));
    QTRY_COMPARE_WITH_TIMEOUT(row.data(ManageCollectionsModel::SelectionStateRole).toInt(), int(Qt::Unchecked),
                              WaitMs);
}

void tst_CollectionModels::busyCollectionRefusesTicks()
{
    start();
    select(1);
    const QPersistentModelIndex row = rowOf(QStringLiteral("Favourites"));
    QVERIFY(m_c->checkList->setData(row, Qt::Checked, Qt::CheckStateRole));
    QVERIFY(row.data(ManageCollectionsModel::HasNetworkIOStateRole).toBool());
    // Still unchecked: the store has not confirmed yet.
    QCOMPARE(row.data(ManageCollectionsModel::SelectionStateRole).toInt(), int(Qt::Unchecked));
    QVERIFY(!m_c->checkList->setData(row, true, ManageCollectionsModel::ToggleStateRole));
    QVERIFY(!m_c->checkList->setData(row, Qt::Unchecked, Qt::CheckStateRole));
    // Another collection is not busy.
    const QPersistentModelIndex other = rowOf(QStringLiteral("To print & bind"));
    QVERIFY(!other.data(ManageCollectionsModel::HasNetworkIOStateRole).toBool());

    // The member count's change ends the busy mark with a refresh of the row.
    QSignalSpy refreshed(m_c->checkList.get(), &QAbstractItemModel::dataChanged);
    QTRY_VERIFY_WITH_TIMEOUT(!row.data(ManageCollectionsModel::HasNetworkIOStateRole).toBool(), WaitMs);
    bool announced = false;
    for (const QList<QVariant>& change : qAsConst(refreshed)) {
        const QModelIndex first = change.at(0).toModelIndex();
        announced = announced
                    || (first.row() <= rowOf(QStringLiteral("Favourites")).row()
                        && change.at(2).value<QVector<int>>() == ManageCollectionsModel::_defaultRoles);
    }
    QVERIFY(announced);
    QCOMPARE(postedItems(), 1);
}

void tst_CollectionModels::failedTickEndsTheBusyMark()
{
    start();
    select(1);
    const QPersistentModelIndex row = rowOf(QStringLiteral("Favourites"));
    (*m_store)->failNextRequest(422, ReplyFault::Body::Json, itemsPath);
    QSignalSpy failed(m_c->collections.get(), &CustomCollectionsModel::collectionProductAddingFailed);
    QSignalSpy refreshed(m_c->checkList.get(), &QAbstractItemModel::dataChanged);
    QVERIFY(m_c->checkList->setData(row, true, ManageCollectionsModel::ToggleStateRole));
    QVERIFY(waitForSignals(failed, 1, WaitMs));
    QCOMPARE(failed.first().at(0).toString(), collection(QStringLiteral("Favourites"))->id());
    QVERIFY(!row.data(ManageCollectionsModel::HasNetworkIOStateRole).toBool());
    QCOMPARE(row.data(ManageCollectionsModel::SelectionStateRole).toInt(), int(Qt::Unchecked));
    // The tick's refresh, then the failure's: the busy mark of that row only.
    QCOMPARE(refreshed.count(), 2);
    QCOMPARE(refreshed.last().at(0).toModelIndex(), QModelIndex(row));
    QCOMPARE(refreshed.last().at(1).toModelIndex(), QModelIndex(row));
    QCOMPARE(refreshed.last().at(2).value<QVector<int>>(), QVector<int>{ManageCollectionsModel::HasNetworkIOStateRole});
}

void tst_CollectionModels::switchingTheProductsSource()
{
    start();
    select(0);
    select(1);
    QSignalSpy switched(m_c->checkList.get(), &ManageCollectionsModel::productsSourceChanged);
    QSignalSpy refreshed(m_c->checkList.get(), &QAbstractItemModel::dataChanged);

    // One product: the details scene's.
    m_c->single->setProductId(productId(5));
    m_c->checkList->setProductsSource(m_c->single.get());
    QCOMPARE(switched.count(), 1);
    QCOMPARE(refreshed.count(), 1);
    QCOMPARE(refreshed.first().at(0).toModelIndex().row(), 0);
    QCOMPARE(refreshed.first().at(1).toModelIndex().row(), m_c->checkList->rowCount() - 1);
    QCOMPARE(rowOf(QStringLiteral("To print & bind")).data(ManageCollectionsModel::SelectionStateRole).toInt(),
             int(Qt::Checked));
    QCOMPARE(rowOf(QStringLiteral("Favourites")).data(ManageCollectionsModel::SelectionStateRole).toInt(),
             int(Qt::Unchecked));
    // A tick works on that one product.
    QVERIFY(m_c->checkList->setData(rowOf(QStringLiteral("Favourites")), true, ManageCollectionsModel::ToggleStateRole));
    QTRY_COMPARE_WITH_TIMEOUT(
        rowOf(QStringLiteral("Favourites")).data(ManageCollectionsModel::SelectionStateRole).toInt(),
        int(Qt::Checked), WaitMs);
    QVERIFY(!collection(QStringLiteral("Favourites"))->containsProduct(productId(1)));

    // The same source again changes nothing.
    refreshed.clear();
    m_c->checkList->setProductsSource(m_c->single.get());
    QCOMPARE(switched.count(), 1);
    QCOMPARE(refreshed.count(), 0);

    // Back to the selection: the single product stays held.
    m_c->checkList->setProductsSource(m_c->selection.get());
    QCOMPARE(switched.count(), 2);
    QCOMPARE(m_c->single->productIds(), QSet<QString>({productId(5)}));
    QCOMPARE(rowOf(QStringLiteral("Favourites")).data(ManageCollectionsModel::SelectionStateRole).toInt(),
             int(Qt::PartiallyChecked));

    // No source at all: unchecked everywhere, every tick refused.
    m_c->checkList->setProductsSource(nullptr);
    QCOMPARE(switched.count(), 3);
    QCOMPARE(rowOf(QStringLiteral("Favourites")).data(ManageCollectionsModel::SelectionStateRole).toInt(),
             int(Qt::Unchecked));
    QVERIFY(!m_c->checkList->setData(rowOf(QStringLiteral("Favourites")), Qt::Checked, Qt::CheckStateRole));
}

void tst_CollectionModels::roleTable()
{
    start();
    QCOMPARE(m_c->checkList->roleType("toggleState"), 261);
    QCOMPARE(m_c->checkList->roleType("selectionState"), 260);
    QCOMPARE(m_c->checkList->roleType("hasNetworkIOState"), 262);
    QCOMPARE(m_c->checkList->roleType("modelData"), 258);
    QCOMPARE(m_c->checkList->roleType("collectionObject"), 259);
    QCOMPARE(m_c->checkList->roleType("productsCount"), 257);
    QCOMPARE(m_c->checkList->roleType("noSuchRole"), -1);
    QCOMPARE(m_c->checkList->roleType(QByteArray()), -1);

    const QHash<int, QByteArray> filterRoles = m_c->filterList->roleNames();
    QCOMPARE(filterRoles.value(Qt::DisplayRole), QByteArray("display"));
    QCOMPARE(filterRoles.value(257), QByteArray("filterType"));
    QCOMPARE(filterRoles.value(258), QByteArray("collectionObject"));
    QCOMPARE(filterRoles.value(259), QByteArray("productsCount"));
    QCOMPARE(filterRoles.value(260), QByteArray("modelData"));
}

void tst_CollectionModels::equalNamesSortByMemberCount()
{
    // Two names that differ only in letter case, ids of the store's own
    // lists so that members can be added; their members as listed here.
    const QList<StoreCollection> lists = (*m_store)->collections();
    const auto members = [this](std::initializer_list<int> indexes) {
        QJsonArray items;
        int item = 9000;
        for (const int index : indexes)
            items.append(QJsonObject{{"productId", productId(index)}, {"productListItemId", QString::number(++item)}});
        return items;
    };
    (*m_store)->setListedCollections(
        {QJsonObject{{"productListId", lists.at(0).id}, {"name", "Maps"}, {"itemCount", members({0, 2})}},
         QJsonObject{{"productListId", lists.at(2).id}, {"name", "zines"}, {"itemCount", members({})}},
         QJsonObject{{"productListId", lists.at(1).id}, {"name", "maps"}, {"itemCount", members({1})}}});
    (*m_store)->setListedCollectionItems(QJsonArray());
    start(QVector<LibraryFile::Status>(8, LibraryFile::Remote), false);

    CustomCollectionsSortModel sorted;
    sorted.setSourceModel(m_c->collections.get());
    QCOMPARE(labels(sorted), (QStringList{"maps", "Maps", "zines"}));

    // Two more members: "maps" now has more than "Maps" and moves after it.
    Collection* small = m_c->collections->collectionById(lists.at(1).id);
    QSignalSpy counted(small, &Collection::productsCountChanged);
    QSignalSpy layout(&sorted, &QAbstractItemModel::layoutChanged);
    QVERIFY(small->addProduct(productId(6)));
    QVERIFY(small->addProduct(productId(7)));
    QTRY_COMPARE_WITH_TIMEOUT(small->productsCount(), 3, WaitMs);
    QTRY_VERIFY(!counted.isEmpty());
    QCOMPARE(labels(sorted), (QStringList{"Maps", "maps", "zines"}));
    QVERIFY(layout.count() >= 1);
}

void tst_CollectionModels::namesSortWithoutRegardToCase()
{
    // Lower-case names among capitals, in neither order; the store's own
    // ids for the first three, so that they can be renamed.
    const QList<StoreCollection> lists = (*m_store)->collections();
    const QStringList names{"Maps", "atlases", "Zines", "campaigns", "Bestiary", "dungeons"};
    QJsonArray listed;
    for (int i = 0; i < names.size(); ++i) {
        const QString id = i < lists.size() ? lists.at(i).id : QString::number(8900 + i);
        listed.append(QJsonObject{{"productListId", id}, {"name", names.at(i)}, {"itemCount", QJsonArray()}});
    }
    (*m_store)->setListedCollections(listed);
    (*m_store)->setListedCollectionItems(QJsonArray());
    m_c = std::make_unique<CollectionTestBed>(*m_store, m_dir->path());
    QVERIFY(m_c->start(QVector<LibraryFile::Status>(8, LibraryFile::Remote), false));

    const QStringList sorted{"atlases", "Bestiary", "campaigns", "dungeons", "Maps", "Zines"};
    // The filter box's list, after its fixed rows, and the collection button's.
    QCOMPARE(labels(*m_c->filterList).mid(2), sorted);
    QCOMPARE(labels(*m_c->checkList), sorted);

    // Renamed to a lower-case name: it moves to its place in both.
    Collection* zines = m_c->collections->collectionById(lists.at(2).id);
    QSignalSpy renamed(zines, &Collection::nameChanged);
    zines->setName("cartography");
    QVERIFY(waitForSignals(renamed, 1, WaitMs));
    const QStringList resorted{"atlases", "Bestiary", "campaigns", "cartography", "dungeons", "Maps"};
    QCOMPARE(labels(*m_c->filterList).mid(2), resorted);
    QCOMPARE(labels(*m_c->checkList), resorted);
    QCOMPARE(m_c->filterList->customCollectionAt(5), zines);
}

void tst_CollectionModels::filterListRowsAndCounts()
{
    start({LibraryFile::Downloaded, LibraryFile::UpdateAvailable, LibraryFile::Remote, LibraryFile::DownloadError,
           LibraryFile::Downloaded, LibraryFile::Remote, LibraryFile::DownloadError, LibraryFile::Remote});
    // Downloaded: a file downloaded or with an update; not downloaded: one
    // remote, queued, paused or failed; downloading counts as neither.
    QCOMPARE(labels(*m_c->filterList).mid(0, 4),
             (QStringList{"Has Updates (1)", "All (8)", "Downloaded (3)", "Not Downloaded (5)"}));
    setFileStatus(5, LibraryFile::Downloading);
    QTRY_COMPARE(labels(*m_c->filterList),
             (QStringList{"Has Updates (1)", "All (8)", "Downloaded (3)", "Not Downloaded (4)",
                          QStringLiteral("Campaign «Nordlicht» (2)"), "Favourites (3)", "To print & bind (1)"}));
    const QVector<int> types{LibraryFilterType::UPDATE_AVAILABLE, LibraryFilterType::ALL, LibraryFilterType::DOWNLOADED,
                             LibraryFilterType::NOT_DOWNLOADED,   LibraryFilterType::CUSTOM_COLLECTION,
                             LibraryFilterType::CUSTOM_COLLECTION, LibraryFilterType::CUSTOM_COLLECTION};
    for (int row = 0; row < types.size(); ++row) {
        const QModelIndex at = m_c->filterList->index(row, 0);
        QCOMPARE(at.data(LibraryFilterModel::FilterTypeRole).toInt(), types.at(row));
        QCOMPARE(at.data(LibraryFilterModel::ModelDataRole), at.data(Qt::DisplayRole));
    }
    QCOMPARE(m_c->filterList->index(2, 0).data(LibraryFilterModel::ProductsCountRole).toInt(), 3);
    QCOMPARE(m_c->filterList->index(5, 0).data(LibraryFilterModel::ProductsCountRole).toInt(), 3);
    QVERIFY(!m_c->filterList->index(1, 0).data(LibraryFilterModel::CollectionObjectRole).isValid());

    QVERIFY(!m_c->filterList->customCollectionAt(0));
    QVERIFY(!m_c->filterList->customCollectionAt(3));
    QVERIFY(!m_c->filterList->customCollectionAt(7));
    QVERIFY(!m_c->filterList->customCollectionAt(-1));
    QCOMPARE(m_c->filterList->customCollectionAt(5), collection(QStringLiteral("Favourites")));
    QCOMPARE(m_c->filterList->customCollection(4), collection(QStringLiteral("Campaign «Nordlicht»")));
    QCOMPARE(m_c->filterList->index(5, 0).data(LibraryFilterModel::CollectionObjectRole).value<Collection*>(),
             collection(QStringLiteral("Favourites")));
    QVERIFY(!m_c->filterList->index(7, 0).data().isValid());
}

void tst_CollectionModels::emptyLibraryShowsAllAlone()
{
    start({});
    QCOMPARE(labels(*m_c->filterList),
             (QStringList{"All", QStringLiteral("Campaign «Nordlicht» (2)"), "Favourites (3)", "To print & bind (1)"}));

    // Without a library only the collections.
    m_c->filterList->setOnlineLibrary(nullptr);
    QCOMPARE(m_c->filterList->rowCount(), 3);
    QCOMPARE(m_c->filterList->index(0, 0).data(LibraryFilterModel::FilterTypeRole).toInt(),
             int(LibraryFilterType::CUSTOM_COLLECTION));
}

// Products that change turn after turn (downloads ending one after another)
// are counted at most once per interval, and the counts end right.
void tst_CollectionModels::changesThatKeepComingRecountAtIntervals()
{
    start();
    QSignalSpy changed(m_c->filterList.get(), &QAbstractItemModel::dataChanged);
    QElapsedTimer elapsed;
    elapsed.start();
    // Each turn changes the counts: a recount per turn would announce each.
    int turns = 0;
    while (elapsed.elapsed() < LibraryFilterModel::recountIntervalMs / 2) {
        setFileStatus(0, turns % 2 ? LibraryFile::Remote : LibraryFile::Downloaded);
        QTest::qWait(5);
        ++turns;
    }
    QVERIFY2(turns >= 6, "the machine is too slow for this test");
    QVERIFY2(changed.count() <= 2, qPrintable(QString::number(changed.count())));
    const bool lastDownloaded = (turns - 1) % 2 == 0;
    QTRY_COMPARE(labels(*m_c->filterList).mid(0, 2),
                 (lastDownloaded ? QStringList{"All (8)", "Downloaded (1)"} : QStringList{"All (8)", "Not Downloaded (8)"}));
}

void tst_CollectionModels::recountsOncePerEventLoopTurn()
{
    start();
    QCOMPARE(labels(*m_c->filterList).mid(0, 2), (QStringList{"All (8)", "Not Downloaded (8)"}));
    QSignalSpy changed(m_c->filterList.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(m_c->filterList.get(), &LibraryFilterModel::itemInserted);

    // Five products change in one turn: the counts follow once, when the
    // turn ends, and each row is announced once.
    for (int index = 0; index < 5; ++index)
        setFileStatus(index, LibraryFile::Downloaded);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(inserted.count(), 0);
    QTRY_COMPARE(inserted.count(), 1);
    QCOMPARE(inserted.first().at(0).toInt(), 1);
    QCOMPARE(changed.count(), 1); // the not-downloaded row's count
    QCOMPARE(changed.first().at(0).toModelIndex().row(), 2);
    QCOMPARE(changed.first().at(2).value<QVector<int>>(), (QVector<int>{Qt::DisplayRole, 259}));
    QCOMPARE(labels(*m_c->filterList).mid(0, 3), (QStringList{"All (8)", "Downloaded (5)", "Not Downloaded (3)"}));

    // Selections are row changes too, and change no count: nothing announced.
    QTest::qWait(0);
    changed.clear();
    for (int index = 0; index < 8; ++index)
        select(index);
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 0);
}

void tst_CollectionModels::fixedRowsComeAndGo()
{
    start({LibraryFile::UpdateAvailable, LibraryFile::Remote, LibraryFile::Remote});
    QCOMPARE(labels(*m_c->filterList).mid(0, 4),
             (QStringList{"Has Updates (1)", "All (3)", "Downloaded (1)", "Not Downloaded (2)"}));
    QSignalSpy inserted(m_c->filterList.get(), &LibraryFilterModel::itemInserted);
    QSignalSpy removed(m_c->filterList.get(), &LibraryFilterModel::itemRemoved);
    QSignalSpy acknowledged(m_c->filterList.get(), &LibraryFilterModel::updatesWasAcknowledgedChanged);
    QSignalSpy rowsRemoved(m_c->filterList.get(), &QAbstractItemModel::rowsRemoved);
    QVERIFY(!m_c->filterList->updatesWasAcknowledged());

    // The last update applied: the first row goes.
    setFileStatus(0, LibraryFile::Downloaded);
    QTRY_COMPARE(removed.count(), 1);
    QCOMPARE(removed.first().at(0).toInt(), 0);
    QCOMPARE(acknowledged.count(), 1);
    QVERIFY(m_c->filterList->updatesWasAcknowledged());
    QCOMPARE(rowsRemoved.first().at(1).toInt(), 0);
    QCOMPARE(labels(*m_c->filterList).mid(0, 3), (QStringList{"All (3)", "Downloaded (1)", "Not Downloaded (2)"}));
    QCOMPARE(m_c->filterList->customCollectionAt(3), collection(QStringLiteral("Campaign «Nordlicht»")));

    // Nothing left to download: that row goes too, the collections move up.
    setFileStatus(1, LibraryFile::Downloaded);
    setFileStatus(2, LibraryFile::Downloaded);
    QTRY_COMPARE(removed.count(), 2);
    QCOMPARE(removed.last().at(0).toInt(), 2);
    QCOMPARE(m_c->filterList->customCollectionAt(2), collection(QStringLiteral("Campaign «Nordlicht»")));

    // An update appears: the first row comes back, the rest move down.
    setFileStatus(1, LibraryFile::UpdateAvailable);
    QTRY_COMPARE(inserted.count(), 1);
    QCOMPARE(inserted.first().at(0).toInt(), 0);
    QCOMPARE(acknowledged.count(), 2);
    QVERIFY(!m_c->filterList->updatesWasAcknowledged());
    QCOMPARE(labels(*m_c->filterList).mid(0, 3), (QStringList{"Has Updates (1)", "All (3)", "Downloaded (3)"}));
    QCOMPARE(m_c->filterList->customCollectionAt(3), collection(QStringLiteral("Campaign «Nordlicht»")));
}

void tst_CollectionModels::updatesAcknowledged()
{
    start({LibraryFile::Remote, LibraryFile::Remote});
    QSignalSpy acknowledged(m_c->filterList.get(), &LibraryFilterModel::updatesWasAcknowledgedChanged);
    // Without an update row there is nothing to acknowledge.
    QVERIFY(m_c->filterList->updatesWasAcknowledged());
    m_c->filterList->setUpdatesWasAcknowledged();
    QCOMPARE(acknowledged.count(), 0);

    setFileStatus(0, LibraryFile::UpdateAvailable);
    QTRY_COMPARE(acknowledged.count(), 1);
    QVERIFY(!m_c->filterList->updatesWasAcknowledged());
    QSignalSpy changed(m_c->filterList.get(), &QAbstractItemModel::dataChanged);
    m_c->filterList->setUpdatesWasAcknowledged();
    QVERIFY(m_c->filterList->updatesWasAcknowledged());
    QCOMPARE(acknowledged.count(), 2);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex().row(), 0);

    // It stays for the run: the row goes, comes back with a new update.
    setFileStatus(0, LibraryFile::Downloaded);
    QTRY_VERIFY(m_c->filterList->index(0, 0).data(LibraryFilterModel::FilterTypeRole).toInt()
                == LibraryFilterType::ALL);
    setFileStatus(1, LibraryFile::UpdateAvailable);
    QTRY_VERIFY(m_c->filterList->index(0, 0).data(LibraryFilterModel::FilterTypeRole).toInt()
                == LibraryFilterType::UPDATE_AVAILABLE);
    QVERIFY(m_c->filterList->updatesWasAcknowledged());

    // A new library starts unacknowledged.
    m_c->filterList->setOnlineLibrary(nullptr);
    m_c->filterList->setOnlineLibrary(m_c->library.get());
    QVERIFY(!m_c->filterList->updatesWasAcknowledged());
}

void tst_CollectionModels::collectionRowsFollowTheCollections()
{
    start({LibraryFile::Remote});
    // Rows: All (1), Not Downloaded (1), then the three collections.
    QCOMPARE(m_c->filterList->rowCount(), 5);
    Collection* favourites = collection(QStringLiteral("Favourites"));
    QPersistentModelIndex held(m_c->filterList->index(3, 0));
    QCOMPARE(held.data().toString(), QStringLiteral("Favourites (3)"));

    // A member count: roles 259 and 0 of that row.
    QSignalSpy changed(m_c->filterList.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy counted(favourites, &Collection::productsCountChanged);
    QVERIFY(favourites->addProduct(productId(7)));
    QVERIFY(waitForSignals(counted, 1, WaitMs));
    QCOMPARE(held.data().toString(), QStringLiteral("Favourites (4)"));
    bool countAnnounced = false;
    for (const QList<QVariant>& change : qAsConst(changed)) {
        countAnnounced = countAnnounced
                         || (change.at(0).toModelIndex().row() == 3
                             && change.at(2).value<QVector<int>>() == (QVector<int>{259, Qt::DisplayRole}));
    }
    QVERIFY(countAnnounced);

    // A rename that sorts elsewhere: a layout change, the name as role 0, and
    // an index held on the row follows it.
    changed.clear();
    QSignalSpy layout(m_c->filterList.get(), &QAbstractItemModel::layoutChanged);
    QSignalSpy renamed(favourites, &Collection::nameChanged);
    favourites->setName(QStringLiteral("Zeppelins"));
    QVERIFY(waitForSignals(renamed, 1, WaitMs));
    QCOMPARE(layout.count(), 1);
    QCOMPARE(m_c->filterList->index(4, 0).data().toString(), QStringLiteral("Zeppelins (4)"));
    QCOMPARE(held.row(), 4);
    QVERIFY(!changed.isEmpty());
    QCOMPARE(changed.first().at(2).value<QVector<int>>(), QVector<int>{Qt::DisplayRole});

    // A new collection: inserted after the fixed rows at its sorted place.
    QSignalSpy rowsInserted(m_c->filterList.get(), &QAbstractItemModel::rowsInserted);
    QVERIFY(m_c->collections->addNewCollection(QStringLiteral("Adventures")));
    QVERIFY(waitForSignals(rowsInserted, 1, WaitMs));
    QCOMPARE(labels(*m_c->filterList).mid(2, 1), QStringList{"Adventures"});
    QCOMPARE(rowsInserted.first().at(1).toInt(), 2);

    // A removal: the row goes.
    QSignalSpy rowsRemoved(m_c->filterList.get(), &QAbstractItemModel::rowsRemoved);
    QVERIFY(m_c->collections->removeCollection(favourites));
    QVERIFY(waitForSignals(rowsRemoved, 1, WaitMs));
    QCOMPARE(rowsRemoved.first().at(1).toInt(), 5);
    QCOMPARE(m_c->filterList->rowCount(), 5);

    // A good list that says the same changes no row; the fixed rows stay.
    const QStringList before = labels(*m_c->filterList);
    QSignalSpy resets(m_c->filterList.get(), &QAbstractItemModel::modelReset);
    QSignalSpy layout2(m_c->filterList.get(), &QAbstractItemModel::layoutChanged);
    rowsInserted.clear();
    rowsRemoved.clear();
    QSignalSpy replies(m_c->bed->api()->storeNetwork(), &StoreNetwork::replyArrived);
    m_c->collections->sync();
    // The list, then the member list of each collection.
    QTRY_COMPARE_WITH_TIMEOUT(replies.count(), 1 + m_c->collections->rowCount(), WaitMs);
    QCoreApplication::processEvents();
    QCOMPARE(resets.count(), 0);
    QCOMPARE(rowsInserted.count(), 0);
    QCOMPARE(rowsRemoved.count(), 0);
    QCOMPARE(layout2.count(), 0);
    QCOMPARE(labels(*m_c->filterList), before);
    QCOMPARE(labels(*m_c->filterList).mid(0, 2), (QStringList{"All (1)", "Not Downloaded (1)"}));
    QCOMPARE(m_c->filterList->rowCount(), 5);
}

QTEST_MAIN(tst_CollectionModels)
#include "tst_collectionmodels.moc"
