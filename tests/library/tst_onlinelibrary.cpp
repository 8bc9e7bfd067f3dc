/*
 * Qt Test suite that drives OnlineLibrary as a list model and checks rows, roles, selection
 * summaries and their signals, size sums, download queuing, folder-scan input and the download
 * subfolder each product is given. Each test writes products into the JSON cache through
 * loadProducts and lets the library load them; some tests instead feed store pages through
 * onTitlesRefreshResult and closeRefresh. init builds a fresh temporary directory, application
 * context and library before every test function, and cleanup destroys them in reverse order, so
 * no test sees another's state.
 */
#include "collection.h"
#include "downloadmanager.h"
#include "folderscannerinfo.h"
#include "folderscanpreparation.h"
#include "itemfilesmodel.h"
#include "libraryfile.h"
#include "libraryitem.h"
#include "librarysortfiltermodel.h"
#include "onlinelibrary.h"
#include "samplecache.h"
#include "testapplicationcontext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {
// Builds one file entry of the cache. The status key is written only for non-Remote states, so a
// Remote entry depends on the library's default when it is read. The size is stored as a double
// because JSON numbers are doubles; fileRecord("a.pdf") gives only the name and a totalSize of
// 100.
QJsonObject fileRecord(const QString& name, LibraryFile::Status status = LibraryFile::Remote, qint64 size = 100)
{
    QJsonObject record{{"serverFileName", name}, {"totalSize", double(size)}};
    if (status != LibraryFile::Remote)
        record.insert("status", int(status));
    return record;
}

// Builds one cached product whose title is "Title " plus the id, so product("22") is read back as
// "Title 22". Its default file list is a single remote a.pdf of 100 bytes.
QJsonObject product(const QString& id, const QJsonArray& files = QJsonArray{fileRecord("a.pdf")})
{
    return QJsonObject{{"productId", id},
                       {"title", "Title " + id},
                       {"publisher", "Pub"},
                       {"datePurchased", "2024-01-01 00:00:00"},
                       {"files", files}};
}
} // namespace

// The fixtures are held by unique_ptr so that cleanup can destroy them in a fixed order instead of
// relying on member destruction order.
class TestOnlineLibrary : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function, including each data row of a data-driven test.
    void init();
    void cleanup();

    void rowsAndRoles();
    void getByRoleName_data();
    void getByRoleName();
    void objectsHandedToTheScenesStayTheLibrarys();
    void onlySelectionIsWritable();
    void selectingTheOnlyProduct();
    void selectAllAndDeselectAllAreOneChange_data();
    void selectAllAndDeselectAllAreOneChange();
    void productChangesBecomeRowChanges();
    void updateCounterFollowsListedProducts();
    void deleteRowsRemovesEachRowOnce();
    void clearEmptiesTheLibraryAndDeletesTheCache();
    void productInCollection_data();
    void productInCollection();
    void librarySums();
    void downloadAllAndSelected();
    void scanInputCoversEveryProduct();
    void scanInputPreparedInSlicesIsTheSame();
    void scanInputLeavesOutProductsRemovedMeanwhile();
    void shownNamesHaveEveryEntityDecoded();
    void productsWithOneFolderNameNeverShareIt_data();
    void productsWithOneFolderNameNeverShareIt();
    void productsWithoutTitlesHaveFoldersOfTheirOwn();
    void untitledProductGivesWayToATitledOneListedFirst_data();
    void untitledProductGivesWayToATitledOneListedFirst();
    void libraryFolderWrittenByTheEarlierRule();
    void newProductNeverTakesAListedOnesFolder();
    void newProductNeverTakesTheFolderOfOneLeavingOnItsPage_data();
    void newProductNeverTakesTheFolderOfOneLeavingOnItsPage();

private:
    void loadProducts(const QJsonArray& products);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestApplicationContext> m_context;
    std::unique_ptr<OnlineLibrary> m_library;
};

void TestOnlineLibrary::init()
{
    // The directory comes first because the context is built on its path; a failed QVERIFY returns
    // from init, and QtTest then skips the test.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_context = std::make_unique<TestApplicationContext>(m_dir->path());
    m_library = std::make_unique<OnlineLibrary>(ModelFormat::Text);
    // Registers the library with the context, through which the download manager and settings are
    // reached in the tests below.
    m_context->setOnlineLibrary(m_library.get());
}

void TestOnlineLibrary::cleanup()
{
    // The library goes first, then posted deferred deletions are flushed so objects it scheduled
    // with deleteLater are gone before the context is destroyed; the directory goes last so its
    // files are removed after nothing writes there.
    m_library.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_context.reset();
    m_dir.reset();
}

void TestOnlineLibrary::loadProducts(const QJsonArray& products)
{
    // Writes the encoded products to the path the library reads its cache from and then loads it,
    // the same way the library starts up. A failed check here returns only from this helper, so
    // the calling test goes on.
    QFile file(m_library->libraryFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(SampleCache::encode(products, false));
    file.close();
    m_library->load();
    // One row per product confirms that every record was parsed.
    QCOMPARE(m_library->rowCount(), products.size());
}

// Row 1 must report its own position as InitialSortOrderRole, and the item and file-model roles
// must point at the same objects. Out-of-range rows and null items give invalid, 0 or -1.
void TestOnlineLibrary::rowsAndRoles()
{
    loadProducts({product("11"), product("22", {fileRecord("x.pdf"), fileRecord("y.pdf")})});
    const QModelIndex second = m_library->index(1);
    QCOMPARE(m_library->data(second, Qt::InitialSortOrderRole), QVariant(1));
    QCOMPARE(m_library->data(second, OnlineLibrary::TitleRole).toString(), QString("Title 22"));
    QCOMPARE(m_library->data(second, OnlineLibrary::ProductIdRole).toString(), QString("22"));
    LibraryItem* item = m_library->data(second, OnlineLibrary::LibraryItemObjectRole).value<LibraryItem*>();
    QVERIFY(item);
    QCOMPARE(m_library->data(second, OnlineLibrary::FilesModelRole).value<ItemFilesModel*>(), item->filesModel());
    QCOMPARE(m_library->indexByLibraryItem(item), 1);
    QCOMPARE(m_library->indexByLibraryItem(nullptr), -1);
    QCOMPARE(m_library->filesCount(1), 2);
    QCOMPARE(m_library->filesCount(-1), 0);
    // rowCount is one past the last row, so it counts as out of range, as -1 does.
    QCOMPARE(m_library->filesCount(m_library->rowCount()), 0);
    QVERIFY(!m_library->data(m_library->index(2), OnlineLibrary::TitleRole).isValid());
    // The model serves its own roles only; DisplayRole stays empty.
    QVERIFY(!m_library->data(second, Qt::DisplayRole).isValid());
    QVERIFY(!m_library->libraryEmpty());
}

void TestOnlineLibrary::getByRoleName_data()
{
    // get looks a role up by the name QML uses and returns an invalid QVariant for an unknown name
    // or a row outside the model.
    QTest::addColumn<int>("row");
    QTest::addColumn<QByteArray>("role");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("title") << 0 << QByteArray("title") << QVariant("Title 11");
    QTest::newRow("publisher") << 0 << QByteArray("publisher") << QVariant("Pub");
    // A freshly loaded product is not selected for sync.
    QTest::newRow("selection") << 0 << QByteArray("selectedForSync") << QVariant(false);
    QTest::newRow("unknown role name") << 0 << QByteArray("nonsense") << QVariant();
    QTest::newRow("row -1") << -1 << QByteArray("title") << QVariant();
    QTest::newRow("row past the end") << 1 << QByteArray("title") << QVariant();
}

void TestOnlineLibrary::getByRoleName()
{
    QFETCH(int, row);
    QFETCH(QByteArray, role);
    QFETCH(QVariant, expected);

    loadProducts({product("11")});
    // Each data row loads a single product, so row 1 is already past the end.
    QCOMPARE(m_library->get(row, role), expected);
}

// A scene gets a product and a file through invokables (get, data); the QML
// engine's collector must not delete them under the library.
void TestOnlineLibrary::objectsHandedToTheScenesStayTheLibrarys()
{
    // QPointer clears itself if the object is deleted, which is how the test detects a collection
    // by the QML engine.
    loadProducts({product("11")});
    QPointer<LibraryItem> item = m_library->libraryItem(0);
    QPointer<LibraryFile> file = item->filesModel()->libraryFile(0);
    QVERIFY(item && file);
    {
        QQmlEngine engine;
        engine.rootContext()->setContextProperty(QStringLiteral("onlineLibrary"), m_library.get());
        // The script fetches the item and the files model through get and reads the first file
        // through the files model's data. FileObjectRole is passed as a number because the script
        // cannot name the C++ enum.
        QQmlExpression expression(engine.rootContext(), nullptr,
                                  QStringLiteral("(function() { var item = onlineLibrary.get(0, 'libraryItemObject');"
                                                 " var files = onlineLibrary.get(0, 'filesModel');"
                                                 " var file = files.data(files.index(0, 0), %1);"
                                                 " return item !== null && file !== null })()")
                                      .arg(int(ItemFilesModel::FileObjectRole)));
        QCOMPARE(expression.evaluate().toBool(), true);
        QVERIFY(!expression.hasError());
        // Objects returned from C++ invokables to JavaScript would otherwise be owned by the
        // engine; CppOwnership keeps collectGarbage from deleting them.
        QCOMPARE(QQmlEngine::objectOwnership(item), QQmlEngine::CppOwnership);
        QCOMPARE(QQmlEngine::objectOwnership(file), QQmlEngine::CppOwnership);
        // Garbage is collected and deferred deletions are flushed while the engine is alive, then
        // again at 189 after it is destroyed, so a deletion queued by either step would have run
        // before the pointers are checked.
        engine.collectGarbage();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(item);
    QVERIFY(file);
    // The files model still hands out the same file object, not a replacement.
    QCOMPARE(item->filesModel()->libraryFile(0), file.data());
}

void TestOnlineLibrary::onlySelectionIsWritable()
{
    loadProducts({product("11")});
    QSignalSpy changes(m_library.get(), &QAbstractItemModel::dataChanged);
    const QModelIndex row = m_library->index(0);
    // The product starts unselected, so setting false leaves the value as it was, yet setData
    // still reports one change.
    QVERIFY(m_library->setData(row, false, OnlineLibrary::SelectedForSyncRole));
    QCOMPARE(changes.count(), 1);
    // The third dataChanged argument holds the changed roles; only the selection role is reported.
    QCOMPARE(changes.first().at(2).value<QVector<int>>(), QVector<int>{OnlineLibrary::SelectedForSyncRole});
    // The title is read-only: setData refuses it, the value stays and no further signal is sent.
    QVERIFY(!m_library->setData(row, "New title", OnlineLibrary::TitleRole));
    QCOMPARE(m_library->data(row, OnlineLibrary::TitleRole).toString(), QString("Title 11"));
    QCOMPARE(changes.count(), 1);
}

void TestOnlineLibrary::selectingTheOnlyProduct()
{
    loadProducts({product("11")});
    // With one unselected product, allSelected is false and noneSelected true. Selecting it flips
    // both, and each setData sends both selection signals once.
    QVERIFY(!m_library->allSelected());
    QVERIFY(m_library->noneSelected());
    QSignalSpy updated(m_library.get(), &OnlineLibrary::selectedForSyncUpdated);
    QSignalSpy mayUpdate(m_library.get(), &OnlineLibrary::selectedForSyncMayUpdated);

    QVERIFY(m_library->setData(m_library->index(0), true, OnlineLibrary::SelectedForSyncRole));
    QVERIFY(m_library->allSelected());
    QVERIFY(!m_library->noneSelected());
    QCOMPARE(updated.count(), 1);
    QCOMPARE(mayUpdate.count(), 1);

    QVERIFY(m_library->setData(m_library->index(0), false, OnlineLibrary::SelectedForSyncRole));
    QVERIFY(!m_library->allSelected());
    QVERIFY(m_library->noneSelected());
    QCOMPARE(updated.count(), 2);
    QCOMPARE(mayUpdate.count(), 2);
}

void TestOnlineLibrary::selectAllAndDeselectAllAreOneChange_data()
{
    // With 7 preselected, rows 0, 3, 6 up to 18 are selected before selectAll. The empty library
    // checks that nothing is announced when there is nothing to change.
    QTest::addColumn<int>("products");
    QTest::addColumn<int>("preselected");
    QTest::newRow("none selected before") << 50 << 0;
    QTest::newRow("some selected before") << 50 << 7;
    QTest::newRow("empty library") << 0 << 0;
}

void TestOnlineLibrary::selectAllAndDeselectAllAreOneChange()
{
    QFETCH(int, products);
    QFETCH(int, preselected);

    QJsonArray all;
    for (int i = 0; i < products; ++i)
        all.append(product(QString::number(1000 + i)));
    loadProducts(all);
    for (int i = 0; i < preselected; ++i)
        m_library->setData(m_library->index(i * 3), true, OnlineLibrary::SelectedForSyncRole);
    QSignalSpy updated(m_library.get(), &OnlineLibrary::selectedForSyncUpdated);
    QSignalSpy mayUpdate(m_library.get(), &OnlineLibrary::selectedForSyncMayUpdated);
    QSignalSpy resets(m_library.get(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(m_library.get(), &QAbstractItemModel::dataChanged);
    // One change from the first to the last row that changed, no reset: the
    // views keep their delegates and their place.
    const auto checkOneChange = [&](int first, int last) {
        QCOMPARE(resets.count(), 0);
        // first below 0 tells the helper to expect no change; takeFirst consumes the recorded
        // change so the next call counts anew.
        QCOMPARE(changes.count(), products > 0 && first >= 0 ? 1 : 0);
        if (changes.isEmpty())
            return;
        const QList<QVariant> change = changes.takeFirst();
        QCOMPARE(change.at(0).toModelIndex().row(), first);
        QCOMPARE(change.at(1).toModelIndex().row(), last);
        QCOMPARE(change.at(2).value<QVector<int>>(), QVector<int>{OnlineLibrary::SelectedForSyncRole});
    };

    m_library->selectAll();
    // With row 0 already selected the change runs from row 1 to 49, otherwise from 0 to 49. For
    // the empty library last is -1 and no change is expected.
    checkOneChange(preselected > 0 ? 1 : 0, products - 1);
    QCOMPARE(m_library->allSelected(), true);
    // An empty library is both all selected and none selected.
    QCOMPARE(m_library->noneSelected(), products == 0);
    QCOMPARE(mayUpdate.count(), products > 0 ? 1 : 0);
    QCOMPARE(updated.count(), products > 0 ? 1 : 0);
    for (int i = 0; i < products; ++i)
        QVERIFY(m_library->get(i, "selectedForSync").toBool());
    // Each product has one remote file of 100 bytes, so 50 selected products sum to 5000 bytes.
    QCOMPARE(m_library->calcSizeOfSelectedNotDownloadedItems(), qint64(100) * products);

    m_library->deselectAll();
    // After selectAll every row is selected, so deselectAll changes rows 0 to 49 whatever was
    // preselected.
    checkOneChange(0, products - 1);
    QCOMPARE(m_library->allSelected(), products == 0);
    QVERIFY(m_library->noneSelected());
    QCOMPARE(updated.count(), products > 0 ? 2 : 0);
    QCOMPARE(m_library->calcSizeOfSelectedNotDownloadedItems(), qint64(0));

    // Nothing to change, nothing announced.
    m_library->deselectAll();
    // -1 makes the helper expect no dataChanged at all.
    checkOneChange(-1, -1);
    QCOMPARE(updated.count(), products > 0 ? 2 : 0);

    // Selecting every product one by one reaches the same summary.
    for (int i = 0; i < products; ++i)
        m_library->setData(m_library->index(i), true, OnlineLibrary::SelectedForSyncRole);
    // Selecting rows one at a time must leave the same summary as selectAll.
    QCOMPARE(m_library->allSelected(), true);
    QCOMPARE(m_library->noneSelected(), products == 0);
}

void TestOnlineLibrary::productChangesBecomeRowChanges()
{
    loadProducts({product("11"), product("22")});
    // Every product signal below comes from the item at row 1 and must become a dataChanged for
    // row 1 only.
    LibraryItem* item = m_library->libraryItem(1);
    QSignalSpy changes(m_library.get(), &QAbstractItemModel::dataChanged);
    const auto rolesOf = [&changes](int i) { return changes.at(i).at(2).value<QVector<int>>(); };

    item->setTitleBadge(LibraryItemBadge::New);
    // Even an empty filter object yields one change.
    item->onFiltersInfoReceived(true, QJsonObject{});
    item->onTitleInfoReceived(false, QJsonValue());
    item->updateDownloadedDate();
    QCOMPARE(changes.count(), 4);
    for (int i = 0; i < changes.count(); ++i) {
        QCOMPARE(changes.at(i).at(0).toModelIndex().row(), 1);
        QCOMPARE(changes.at(i).at(1).toModelIndex().row(), 1);
    }
    // The role lists are compared as raw role numbers, in the order the model reports them.
    QCOMPARE(rolesOf(0), QVector<int>{263});
    QCOMPARE(rolesOf(1), QVector<int>{261});
    // The title information may bring new image addresses (259, 260).
    QCOMPARE(rolesOf(2), (QVector<int>{262, 258, 266, 259, 260}));
    QCOMPARE(rolesOf(3), (QVector<int>{262, 258, 266}));
}

void TestOnlineLibrary::updateCounterFollowsListedProducts()
{
    loadProducts({product("11", {fileRecord("a.pdf", LibraryFile::UpdateAvailable)}),
                  product("22", {fileRecord("b.pdf", LibraryFile::Downloaded)}),
                  product("33", {fileRecord("c.pdf", LibraryFile::Downloaded)})});
    // Only product 11 starts with a file in UpdateAvailable, so the counter starts at 1.
    QCOMPARE(m_library->updatedItemsCount(), 1);
    QVERIFY(m_library->anyItemUpdateAvailable());
    QSignalSpy changed(m_library.get(), &OnlineLibrary::anyItemUpdateAvailableChanged);

    DownloadManager* manager = m_context->downloadManager();
    // Moving product 22's file into UpdateAvailable raises the counter to 2.
    // anyItemUpdateAvailableChanged fires even though the flag stays true, so the signal follows
    // the counter, not just the flag.
    manager->addFileInState(m_library->libraryItem(1)->filesModel()->libraryFile(0), LibraryFile::UpdateAvailable);
    QCOMPARE(m_library->updatedItemsCount(), 2);
    QCOMPARE(changed.count(), 1);
    // Queuing product 11's file takes that product out of the count.
    manager->addFileInState(m_library->libraryItem(0)->filesModel()->libraryFile(0), LibraryFile::Queued);
    QCOMPARE(m_library->updatedItemsCount(), 1);
    QCOMPARE(changed.count(), 2);

    // A product that leaves the list takes its unit with it.
    m_library->deleteRow(1);
    // Removing product 22, the only one still counted, brings the counter to 0 with a third
    // signal.
    QCOMPARE(m_library->updatedItemsCount(), 0);
    QCOMPARE(changed.count(), 3);
    QVERIFY(!m_library->anyItemUpdateAvailable());
}

void TestOnlineLibrary::deleteRowsRemovesEachRowOnce()
{
    QJsonArray all;
    for (int i = 0; i < 7; ++i)
        all.append(product(QString::number(i)));
    loadProducts(all);
    QPointer<LibraryItem> second = m_library->libraryItem(2);
    QPointer<LibraryItem> sixth = m_library->libraryItem(5);
    QSignalSpy removals(m_library.get(), &QAbstractItemModel::rowsRemoved);

    // Row 2 is listed twice but removed once. Rows are removed from the highest down, 5 and then
    // 2, so the lower index still names the same product when its turn comes.
    m_library->deleteRows({2, 5, 2});
    QCOMPARE(removals.count(), 2);
    // The second rowsRemoved argument is the first removed row.
    QCOMPARE(removals.at(0).at(1).toInt(), 5);
    QCOMPARE(removals.at(1).at(1).toInt(), 2);
    // The removed items are deleted, not just taken out of the list.
    QVERIFY(second.isNull());
    QVERIFY(sixth.isNull());
    const QStringList expected{"0", "1", "3", "4", "6"};
    QCOMPARE(m_library->rowCount(), expected.size());
    for (int row = 0; row < expected.size(); ++row) {
        QCOMPARE(m_library->get(row, "productId").toString(), expected.at(row));
        // indexByLibraryItem must follow the shifted rows, e.g. product "3" moves from row 3 to
        // row 2.
        QCOMPARE(m_library->indexByLibraryItem(m_library->libraryItem(row)), row);
    }
}

void TestOnlineLibrary::clearEmptiesTheLibraryAndDeletesTheCache()
{
    loadProducts({product("11", {fileRecord("a.pdf", LibraryFile::UpdateAvailable)}), product("22")});
    // One product is selected and one file has an update, so clear has selection and update state
    // to reset.
    m_library->setData(m_library->index(0), true, OnlineLibrary::SelectedForSyncRole);
    QVERIFY(QFile::exists(m_library->libraryFilePath()));
    QSignalSpy updated(m_library.get(), &OnlineLibrary::selectedForSyncUpdated);

    m_library->clear();
    QCOMPARE(m_library->rowCount(), 0);
    // The emptied library is both all and none selected, and the selection change is announced
    // once.
    QVERIFY(m_library->allSelected());
    QVERIFY(m_library->noneSelected());
    QCOMPARE(updated.count(), 1);
    QVERIFY(!m_library->anyItemUpdateAvailable());
    QVERIFY(m_library->libraryEmpty());
    // clear also deletes the cache file on disk.
    QVERIFY(!QFile::exists(m_library->libraryFilePath()));

    // A cache file that appears after the library was emptied is still deleted by the next clear.
    QFile stale(m_library->libraryFilePath());
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.close();
    m_library->clear();
    QVERIFY(!QFile::exists(m_library->libraryFilePath()));
}

void TestOnlineLibrary::productInCollection_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("withCollection");
    QTest::addColumn<bool>("expected");

    // Row 1 is product 22, which the collection lists; row 0 is product 11, which it does not. A
    // null collection or a row outside the model gives false.
    QTest::newRow("member") << 1 << true << true;
    QTest::newRow("not a member") << 0 << true << false;
    QTest::newRow("no collection") << 1 << false << false;
    QTest::newRow("row before the first") << -1 << true << false;
    QTest::newRow("row after the last") << 2 << true << false;
}

void TestOnlineLibrary::productInCollection()
{
    QFETCH(int, row);
    QFETCH(bool, withCollection);
    QFETCH(bool, expected);

    loadProducts({product("11"), product("22")});
    // Only the product ids in the list matter to these rows.
    const Collection collection(false, nullptr, "8101", "Maps", {{"22", "550001"}, {"33", "550002"}});
    QCOMPARE(m_library->hasProductInCollection(row, withCollection ? &collection : nullptr), expected);
}

void TestOnlineLibrary::librarySums()
{
    QJsonObject partial = fileRecord("p.pdf", LibraryFile::DownloadPaused, 1000);
    partial.insert("downloadedSize", 400); // no partial file on disk: read as 0
    // Sizes above the 32-bit range check that the sums are held in 64 bits.
    loadProducts({product("11", {fileRecord("a.pdf", LibraryFile::Downloaded, 3000000000LL),
                                 fileRecord("b.pdf", LibraryFile::UpdateAvailable, 5000000000LL)}),
                  product("22", {fileRecord("c.pdf", LibraryFile::Remote, 7), partial})});
    // Not downloaded means everything but the Downloaded file: 5000000000 from the update, 7 from
    // the remote file and 1000 from the paused one.
    QCOMPARE(m_library->calcSizeOfNotDownloadedItems(), qint64(5000000000LL) + 7 + 1000);
    QCOMPARE(m_library->calcSizeOfSelectedNotDownloadedItems(), qint64(0));
    m_library->setData(m_library->index(1), true, OnlineLibrary::SelectedForSyncRole);
    // Only product 22 is selected: 7 + 1000 = 1007.
    QCOMPARE(m_library->calcSizeOfSelectedNotDownloadedItems(), qint64(1007));
    // Product 11 has one downloaded file and one with an update and counts as fully downloaded.
    // Product 22 has no downloaded file, and row 2 does not exist.
    QVERIFY(m_library->isAnyFileDownloaded(0));
    QVERIFY(m_library->isAnyFileUpdateAvailable(0));
    QVERIFY(!m_library->isAnyFileNotDownloaded(0));
    QVERIFY(m_library->isAnyFileNotDownloaded(1));
    QVERIFY(!m_library->isAnyFileDownloaded(1));
    QVERIFY(!m_library->isAnyFileDownloaded(2));
}

void TestOnlineLibrary::downloadAllAndSelected()
{
    loadProducts({product("11", {fileRecord("a.pdf"), fileRecord("b.pdf", LibraryFile::Downloaded)}),
                  product("22", {fileRecord("c.pdf", LibraryFile::DownloadError)})});
    DownloadManager* manager = m_context->downloadManager();
    m_library->setData(m_library->index(1), true, OnlineLibrary::SelectedForSyncRole);
    // Only product 22 is selected, so only its file that failed to download is queued; product
    // 11's remote file stays Remote.
    m_library->downloadSelected();
    QCOMPARE(manager->downloadsRemain(), 1);
    QCOMPARE(m_library->libraryItem(1)->filesModel()->libraryFile(0)->status(), LibraryFile::Queued);
    QCOMPARE(m_library->libraryItem(0)->filesModel()->libraryFile(0)->status(), LibraryFile::Remote);
    m_library->downloadAll();
    // downloadAll adds product 11's remote a.pdf, but neither its downloaded b.pdf nor a second
    // copy of the file already queued, so two downloads remain.
    QCOMPARE(manager->downloadsRemain(), 2);
    QCOMPARE(m_library->libraryItem(0)->filesModel()->libraryFile(0)->status(), LibraryFile::Queued);
    QCOMPARE(m_library->libraryItem(0)->filesModel()->libraryFile(1)->status(), LibraryFile::Downloaded);
}

void TestOnlineLibrary::scanInputCoversEveryProduct()
{
    QJsonObject a = fileRecord("a.pdf", LibraryFile::Downloaded);
    // hashesMap is a JSON document stored as a string inside the record.
    a.insert("hashesMap", R"({"hashes":[{"hash":"h1","hashdate":""}]})");
    QJsonObject b = fileRecord("b.pdf");
    b.insert("hashesMap", R"({"hashes":[{"hash":"h1","hashdate":""},{"hash":"h2","hashdate":""}]})");
    loadProducts({product("11", {a}), product("22", {b}), product("33")});
    FolderScannerInfo info;
    m_library->prepareFilesHashMap(info);
    // Three hash entries: h1 for a.pdf, h1 and h2 for b.pdf; product 33's file has no hashes and
    // adds none.
    QCOMPARE(info.filesByHash.size(), 3);
    QCOMPARE(info.filesByHash.values("h1").size(), 2);
    // Only downloaded files are listed by path, keyed by their full local file name.
    QCOMPARE(info.downloadedFilesByPath.size(), 1);
    QCOMPARE(info.downloadedFilesByPath.firstKey(),
             m_library->libraryItem(0)->filesModel()->libraryFile(0)->fullLocalFileName());
}

namespace {

// Products whose files share checksums, some downloaded, enough for several
// slices of preparation.
QJsonArray productsForScan(int count)
{
    // Each product has three files, only the first downloaded. Hash h(i*3+f) is unique, while
    // s(i%7) is shared by products whose index differs by a multiple of 7. For i = 8, f = 2 the
    // hashes are h26 and s1 with a date on day 3.
    QJsonArray products;
    for (int i = 0; i < count; ++i) {
        QJsonArray files;
        for (int f = 0; f < 3; ++f) {
            QJsonObject file = fileRecord(QStringLiteral("f%1-%2.pdf").arg(i).arg(f),
                                          f == 0 ? LibraryFile::Downloaded : LibraryFile::Remote);
            file.insert("hashesMap", QStringLiteral(R"({"hashes":[{"hash":"h%1","hashdate":""},)"
                                                    R"({"hash":"s%2","hashdate":"2020-01-0%3T00:00:00"}]})")
                                         .arg(i * 3 + f)
                                         .arg(i % 7)
                                         .arg(f + 1));
            files.append(file);
        }
        products.append(product(QString::number(1000 + i), files));
    }
    return products;
}

// The files each checksum names, in the order a scan reports them.
QMap<QString, QList<LibraryFile*>> filesByHash(const FolderScannerInfo& info)
{
    // Lists keep the order in which values returns them, so the comparison also checks the order
    // of files under each hash.
    QMap<QString, QList<LibraryFile*>> result;
    for (const QString& hash : info.filesByHash.uniqueKeys()) {
        for (const QPointer<LibraryFile>& file : info.filesByHash.values(hash))
            result[hash].append(file.data());
    }
    return result;
}

// Converts the guarded pointers to raw ones so the two results can be compared as plain maps.
QMap<QString, QPair<LibraryFile*, QDateTime>> downloadedByPath(const FolderScannerInfo& info)
{
    QMap<QString, QPair<LibraryFile*, QDateTime>> result;
    for (auto it = info.downloadedFilesByPath.cbegin(); it != info.downloadedFilesByPath.cend(); ++it)
        result.insert(it.key(), qMakePair(it.value().first.data(), it.value().second));
    return result;
}

// False when the preparation does not end.
bool prepareInSlices(const OnlineLibrary* library, FolderScannerInfo& info, const std::function<void()>& meanwhile = {})
{
    // The preparation reads the library across event loop turns and sends prepared once when it is
    // done.
    FolderScanPreparation preparation(library);
    QSignalSpy prepared(&preparation, &FolderScanPreparation::prepared);
    preparation.start();
    // Nothing is built before the event loop turns.
    if (meanwhile)
        meanwhile();
    // Waits up to ten seconds; a second prepared signal also counts as failure. takeInfo then
    // moves the result out.
    if (!QTest::qWaitFor([&prepared] { return prepared.count() > 0; }, 10000) || prepared.count() != 1)
        return false;
    info = preparation.takeInfo();
    return true;
}

} // namespace

void TestOnlineLibrary::scanInputPreparedInSlicesIsTheSame()
{
    // 400 products give enough work for several slices, and the result must equal the one built in
    // a single pass.
    loadProducts(productsForScan(400));
    FolderScannerInfo atOnce;
    m_library->prepareFilesHashMap(atOnce);
    FolderScannerInfo sliced;
    QVERIFY(prepareInSlices(m_library.get(), sliced));
    QCOMPARE(sliced.filesByHash.size(), atOnce.filesByHash.size());
    QCOMPARE(filesByHash(sliced), filesByHash(atOnce));
    QCOMPARE(downloadedByPath(sliced), downloadedByPath(atOnce));
    // Each product has exactly one downloaded file, so 400 paths are expected.
    QCOMPARE(sliced.downloadedFilesByPath.size(), 400);
}

void TestOnlineLibrary::scanInputLeavesOutProductsRemovedMeanwhile()
{
    loadProducts(productsForScan(50));
    QPointer<LibraryFile> removed = m_library->libraryItem(10)->filesModel()->libraryFile(0);
    FolderScannerInfo sliced;
    // The row is deleted before the first slice runs, so the preparation must skip product 1010
    // and its files.
    QVERIFY(prepareInSlices(m_library.get(), sliced, [this] { m_library->deleteRow(10); }));
    QVERIFY(removed.isNull());
    FolderScannerInfo atOnce;
    m_library->prepareFilesHashMap(atOnce);
    QCOMPARE(filesByHash(sliced), filesByHash(atOnce));
    QCOMPARE(downloadedByPath(sliced), downloadedByPath(atOnce));
    // The one-pass result is built after the deletion, so both describe the 49 remaining products.
    QCOMPARE(sliced.downloadedFilesByPath.size(), 49);
}

namespace {
// A product as a cache of the earlier rule holds it: the names as the store's
// entities leave them after "&amp;" and the apostrophes are decoded.
QJsonObject namedProduct(const QString& id, const QString& publisher, const QString& title, const QJsonArray& files)
{
    // Starts from product so the remaining fields are filled, then replaces publisher and title.
    QJsonObject object = product(id, files);
    object.insert("publisher", publisher);
    object.insert("title", title);
    return object;
}

QJsonObject downloadedRecord(const QString& name, const QString& libraryFolder)
{
    // A downloaded file with its folder and local name set, so the library looks for the copy on
    // disk in that folder.
    QJsonObject record = fileRecord(name, LibraryFile::Downloaded);
    record.insert("localDir", libraryFolder);
    record.insert("localFileName", name);
    return record;
}

bool writeFile(const QString& path, const QByteArray& content)
{
    // Creates the parent folders first; the result is true only if every byte was written.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // Gives an empty array when the file cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

void TestOnlineLibrary::shownNamesHaveEveryEntityDecoded()
{
    // The folder path below holds names written under the earlier rule, with special characters
    // replaced by underscores.
    const QString folder = m_dir->path() + "/Library";
    const QString earlierPath =
        folder + QString::fromUtf8("/Gift _ Co _ndash_ Verlag/Ein Fl_schchen _lt_Gift_gt_/Gift.pdf");
    QVERIFY(writeFile(earlierPath, "copy"));
    QJsonObject item = namedProduct("11", QString::fromUtf8("Gift & Co &ndash; Verlag"),
                                    QString::fromUtf8("Ein Fläschchen &lt;Gift&gt;"),
                                    {downloadedRecord("Gift.pdf", folder)});
    // The rule system mixes hexadecimal and decimal numeric references with plain ampersands; all
    // of them must be decoded for display.
    item.insert("ruleSystem", "D&D &#x2013; 5e &#60;b&#62;");
    loadProducts({item, product("22")});

    const QModelIndex row = m_library->index(0);
    // The roles return decoded text: "&lt;" and "&gt;" become angle brackets, and "&ndash;" and
    // "&#x2013;" both become an en dash.
    QCOMPARE(m_library->data(row, OnlineLibrary::TitleRole).toString(), QString::fromUtf8("Ein Fläschchen <Gift>"));
    QCOMPARE(m_library->data(row, OnlineLibrary::PublisherRole).toString(),
             QString::fromUtf8("Gift & Co \u2013 Verlag"));
    QCOMPARE(m_library->data(row, OnlineLibrary::RuleSystemRole).toString(),
             QString::fromUtf8("D&D \u2013 5e <b>"));
    QCOMPARE(m_library->get(0, "title").toString(), QString::fromUtf8("Ein Fläschchen <Gift>"));

    // The copy written under the earlier rule is found where it is, and the
    // cache keeps the names as they were.
    const LibraryFile* file = m_library->libraryItem(0)->filesModel()->libraryFile(0);
    // A copy exists at the earlier path, so the file resolves there instead of to a newly computed
    // folder.
    QCOMPARE(file->localFilePath(), earlierPath);
    QCOMPARE(readFile(file->localFilePath()), QByteArray("copy"));
    m_library->save();
    m_library->load();
    // After a save and reload, title() still returns the stored text with its entities; only the
    // shown roles decode it.
    QCOMPARE(m_library->libraryItem(0)->title(), QString::fromUtf8("Ein Fläschchen &lt;Gift&gt;"));
    QCOMPARE(m_library->libraryItem(0)->filesModel()->libraryFile(0)->localFilePath(), earlierPath);

    // Searching and sorting go by what is shown.
    LibrarySortFilterModel sorted(nullptr);
    sorted.setSourceModel(m_library.get());
    // The filter matches the decoded title, so "<Gift>" finds the product and "&lt;" does not.
    sorted.setFilterString(QStringLiteral("<Gift>"));
    QCOMPARE(sorted.rowCount(), 1);
    sorted.setFilterString(QStringLiteral("&lt;"));
    QCOMPARE(sorted.rowCount(), 0);
}

void TestOnlineLibrary::productsWithOneFolderNameNeverShareIt_data()
{
    QTest::addColumn<QString>("firstTitle");
    QTest::addColumn<QString>("secondTitle");
    QTest::addColumn<QString>("folder");

    // Each row gives two titles that name one folder: equal, equal after case folding, or, for the
    // non-Latin titles, the same underscores after sanitizing.
    QTest::newRow("equal titles of one publisher") << "Maps" << "Maps" << "Maps";
    QTest::newRow("titles that differ in letter case") << "Maps" << "MAPS" << "Maps";
    QTest::newRow("non-Latin titles of one length") << QString::fromUtf8("Кот") << QString::fromUtf8("Пёс")
                                                    << "___";
}

void TestOnlineLibrary::productsWithOneFolderNameNeverShareIt()
{
    QFETCH(QString, firstTitle);
    QFETCH(QString, secondTitle);
    QFETCH(QString, folder);

    const QString library = m_dir->path() + "/Library";
    // Sets the library directory so that full local file names are built under the temporary
    // directory.
    m_context->settings()->setLibraryDirectory(library);
    loadProducts({namedProduct("11", "Pub", firstTitle, {fileRecord("a.pdf")}),
                  namedProduct("22", "Pub", secondTitle, {fileRecord("a.pdf")}), product("33")});
    const LibraryFile* first = m_library->libraryItem(0)->filesModel()->libraryFile(0);
    const LibraryFile* second = m_library->libraryItem(1)->filesModel()->libraryFile(0);
    // The earlier product keeps its folder; the later one gets the title's
    // folder with its id.
    QCOMPARE(first->subdirToDownloadFile(), "Pub/" + folder);
    // The later product's folder is the sanitized title, a space and its id, e.g. "Maps 22".
    const QString secondFolder = LibraryFile::sanitizeFileNamePart(secondTitle) + " 22";
    QCOMPARE(second->subdirToDownloadFile(), "Pub/" + secondFolder);
    // Product 33 clashes with no one and keeps the plain title folder.
    QCOMPARE(m_library->libraryItem(2)->filesModel()->libraryFile(0)->subdirToDownloadFile(),
             QStringLiteral("Pub/Title 33"));

    // Compared case-folded, so names that differ only in letter case still count as the same path.
    QVERIFY(first->fullLocalFileName().toCaseFolded() != second->fullLocalFileName().toCaseFolded());

    // The folder given stays with the product, also when the product that
    // kept the name is gone.
    m_library->save();
    // Product 11 is removed and the library reloaded; product 22 keeps "Maps 22" and does not take
    // back the plain folder, so the folder is stored with the product.
    m_library->deleteRow(0);
    m_library->save();
    m_library->load();
    QCOMPARE(m_library->rowCount(), 2);
    QCOMPARE(m_library->libraryItem(0)->filesModel()->libraryFile(0)->subdirToDownloadFile(),
             "Pub/" + secondFolder);
}

void TestOnlineLibrary::productsWithoutTitlesHaveFoldersOfTheirOwn()
{
    const QString library = m_dir->path() + "/Library";
    // Products with neither title nor publisher go into a folder named by their id right under the
    // library; blank titles and file names count as missing.
    loadProducts({namedProduct("11", "", "", {fileRecord("a.pdf")}),
                  namedProduct("22", "", "", {fileRecord("a.pdf")}),
                  namedProduct("33", "Pub", "   ", {fileRecord("   ")}),
                  // A title that names the folder of the untitled product 33.
                  namedProduct("44", "Pub", "33", {fileRecord("a.pdf")})});
    QStringList paths;
    for (int row = 0; row < m_library->rowCount(); ++row) {
        LibraryFile* file = m_library->libraryItem(row)->filesModel()->libraryFile(0);
        // Setting the local directory roots fullLocalFileName in the library folder.
        file->setLocalDir(library);
        const QString path = QDir::cleanPath(file->fullLocalFileName());
        paths.append(path);
        // In a folder of its product's, not loose in the library folder.
        QVERIFY2(QFileInfo(QFileInfo(path).path()).fileName() == m_library->libraryItem(row)->titleFolderName(),
                 qPrintable(path));
    }
    // The blank file name becomes "___", and product 44, whose title names product 33's folder,
    // gets "33 44".
    QCOMPARE(paths, QStringList({library + "/11/a.pdf", library + "/22/a.pdf", library + "/Pub/33/___",
                                 library + "/Pub/33 44/a.pdf"}));
}

void TestOnlineLibrary::untitledProductGivesWayToATitledOneListedFirst_data()
{
    QTest::addColumn<bool>("fromStore");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("folders");

    // The untitled product 33 comes last; each earlier product keeps the
    // folder its title names.
    const QList<QPair<const char*, bool>> sources{{"read from the cache", false}, {"listed by the store", true}};
    for (const auto& source : sources) {
        // Titled products get ids 44, 55 and so on. In the first case product 44 keeps "33" and
        // the untitled 33 falls back to "33 33"; when "33 33" is also taken, the fallback gets the
        // suffix "-2".
        QTest::addRow("%s: title that is the id", source.first)
            << source.second << QStringList{"33"} << QStringList{"33", "33 33"};
        QTest::addRow("%s: titles that are the id and the id's own folder", source.first)
            << source.second << QStringList{"33", "33 33"} << QStringList{"33", "33 33", "33 33-2"};
        // A leading blank keeps " 33" a folder of its own, so the untitled product can still use
        // "33".
        QTest::addRow("%s: title of a blank and the id", source.first)
            << source.second << QStringList{" 33"} << QStringList{" 33", "33"};
    }
}

void TestOnlineLibrary::untitledProductGivesWayToATitledOneListedFirst()
{
    QFETCH(bool, fromStore);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, folders);

    const QString library = m_dir->path() + "/Library";
    m_context->settings()->setLibraryDirectory(library);
    QJsonArray products;
    for (int i = 0; i < titles.size(); ++i)
        products.append(namedProduct(QString::number(44 + 11 * i), "Pub", titles.at(i), {fileRecord("a.pdf")}));
    products.append(namedProduct("33", "Pub", "", {fileRecord("a.pdf")}));
    if (fromStore) {
        // Store pages use other keys than the cache. A page with index 1 is handed over and the
        // refresh closed, which merges it into the model.
        const QJsonObject file{{"filename", "a.pdf"}, {"bundle_id", 7}, {"raw_filesize_bytes", 10}};
        QJsonArray page;
        for (const QJsonValue& value : qAsConst(products)) {
            const QJsonObject product = value.toObject();
            page.append(QJsonObject{{"products_id", product.value("productId")},
                                    {"products_name", product.value("title")},
                                    {"publishers_name", "Pub"},
                                    {"date_purchased", "2024-01-01 00:00:00"},
                                    {"files", QJsonArray{file}}});
        }
        m_library->onTitlesRefreshResult(1, page);
        m_library->closeRefresh();
    } else {
        loadProducts(products);
    }

    const auto check = [&] {
        QCOMPARE(m_library->rowCount(), folders.size());
        QSet<QString> paths;
        for (int row = 0; row < m_library->rowCount(); ++row) {
            LibraryFile* file = m_library->libraryItem(row)->filesModel()->libraryFile(0);
            file->setLocalDir(library);
            QCOMPARE(file->subdirToDownloadFile(), "Pub/" + folders.at(row));
            paths.insert(file->fullLocalFileName().toCaseFolded());
        }
        // No two products share a folder.
        QCOMPARE(paths.size(), folders.size());
    };
    check();
    // A failed QCOMPARE inside the lambda returns only from the lambda, so the test stops here
    // before the reload check.
    if (QTest::currentTestFailed())
        return;
    // The folders given stay with their products at the next start.
    m_library->save();
    m_library->load();
    check();
}

void TestOnlineLibrary::libraryFolderWrittenByTheEarlierRule()
{
    // Two products of one title, downloaded under the earlier rule into one
    // folder: a.pdf of the first, b.pdf of the second, c.pdf that both list
    // (the copy there is the first's as far as the library can tell), and
    // d.pdf that the second downloaded and the first has not yet.
    const QString folder = m_dir->path() + "/Library";
    m_context->settings()->setLibraryDirectory(folder);
    // The folder both products were written into under the earlier rule.
    const QString shared = folder + "/Pub/Same title";
    for (const char* name : {"a", "b", "c", "d"})
        QVERIFY(writeFile(shared + "/" + name + ".pdf", name));
    loadProducts({namedProduct("11", "Pub", "Same title",
                               {downloadedRecord("a.pdf", folder), downloadedRecord("c.pdf", folder),
                                fileRecord("d.pdf")}),
                  namedProduct("22", "Pub", "Same title",
                               {downloadedRecord("b.pdf", folder), downloadedRecord("c.pdf", folder),
                                downloadedRecord("d.pdf", folder)})});

    const auto files = [this](int row) { return m_library->libraryItem(row)->filesModel(); };
    // The second product's own folder under the current rule.
    const QString own = folder + "/Pub/Same title 22";
    const auto check = [&]() {
        QCOMPARE(files(0)->libraryFile(0)->localFilePath(), shared + "/a.pdf");
        QCOMPARE(files(0)->libraryFile(1)->localFilePath(), shared + "/c.pdf");
        QCOMPARE(files(1)->libraryFile(0)->localFilePath(), shared + "/b.pdf");
        // b.pdf is listed only by the second product, so its copy in the shared folder is taken as
        // its own.
        QCOMPARE(readFile(files(1)->libraryFile(0)->localFilePath()), QByteArray("b"));
        // Paths that files of the first product have stay its own.
        QCOMPARE(files(1)->libraryFile(1)->localFilePath(), own + "/c.pdf");
        QCOMPARE(files(1)->libraryFile(2)->localFilePath(), own + "/d.pdf");
        // The existing copy is found in the shared folder, but a new download of b.pdf would go to
        // the product's own folder.
        QCOMPARE(files(1)->libraryFile(0)->fullLocalFileName(), own + "/b.pdf");
    };
    check();
    // So it stays after the next start.
    m_library->save();
    m_library->load();
    check();
}

void TestOnlineLibrary::newProductNeverTakesAListedOnesFolder()
{
    // Product 11 already owns "Pub/Maps" from the cache before the first page arrives.
    loadProducts({namedProduct("11", "Pub", "Maps", {fileRecord("a.pdf")})});
    const QJsonObject file{{"filename", "a.pdf"}, {"bundle_id", 7}, {"raw_filesize_bytes", 10}};
    // Builds one product record in the store's page format.
    const auto page = [&file](const QString& id, const QString& title, const QString& publisher) {
        return QJsonObject{{"products_id", id}, {"products_name", title}, {"publishers_name", publisher},
                           {"date_purchased", "2024-01-01 00:00:00"}, {"files", QJsonArray{file}}};
    };
    const auto folders = [this]() {
        QStringList list;
        for (int row = 0; row < m_library->rowCount(); ++row)
            list << m_library->libraryItem(row)->filesModel()->libraryFile(0)->subdirToDownloadFile();
        return list;
    };
    m_library->onTitlesRefreshResult(1, {page("11", "Maps", "Pub"), page("44", "Maps", "Pub"),
                                         page("55", "Maps", "Pub"), page("66", "Globe", "Pub")});
    m_library->closeRefresh();
    // New products 44 and 55 share the listed product's title and get folders named with their
    // ids; "Globe" clashes with no one.
    QCOMPARE(folders(), (QStringList{"Pub/Maps", "Pub/Maps 44", "Pub/Maps 55", "Pub/Globe"}));

    // A product renamed into a taken folder gets one of its own as well; a
    // folder given stays with its product.
    m_library->onTitlesRefreshResult(1, {page("11", "Maps", "Pub"), page("44", "Atlas", "Pub"),
                                         page("55", "Maps", "Pub"), page("66", "Maps", "Pub")});
    // Product 44, renamed "Atlas", keeps "Maps 44"; product 66, renamed "Maps", gets "Maps 66"
    // rather than the folder product 11 holds.
    QCOMPARE(folders(), (QStringList{"Pub/Maps", "Pub/Maps 44", "Pub/Maps 55", "Pub/Maps 66"}));
}

void TestOnlineLibrary::newProductNeverTakesTheFolderOfOneLeavingOnItsPage_data()
{
    QTest::addColumn<int>("slice");
    // The page is merged in one pass or one product per event loop turn; the outcome must be the
    // same either way.
    QTest::newRow("page merged in one go") << OnlineLibrary::DefaultRefreshSlice;
    QTest::newRow("one product per turn") << 1;
}

// The folder of a product the page lists without files is let go at the
// page's end, after the page's new products have claimed theirs: its files on
// disk are never taken for a new product's.
void TestOnlineLibrary::newProductNeverTakesTheFolderOfOneLeavingOnItsPage()
{
    QFETCH(int, slice);
    loadProducts({namedProduct("11", "Pub", "Maps", {fileRecord("a.pdf")})});
    // The slice size sets how many page products are merged per turn.
    m_library->setRefreshSlice(slice);
    const QJsonObject file{{"filename", "a.pdf"}, {"bundle_id", 7}, {"raw_filesize_bytes", 10}};
    // The leaving record has no files key; the page lists product 11 this way, and the merge
    // removes it.
    QJsonObject leaving{{"products_id", "11"}, {"products_name", "Maps"}, {"publishers_name", "Pub"}};
    QJsonObject added = leaving;
    added.insert("products_id", "77");
    added.insert("files", QJsonArray{file});
    // The removal is logged at debug level; ignoreMessage makes the test expect that exact line
    // and keeps it out of the output.
    QTest::ignoreMessage(QtDebugMsg, "INFO: Delete these items from model: 11:Maps");
    m_library->onTitlesRefreshResult(1, {leaving, added});
    // Merging may run across event loop turns, so the test waits until it is finished.
    QTRY_VERIFY(!m_library->mergingPages());
    QCOMPARE(m_library->rowCount(), 1);
    QCOMPARE(m_library->libraryItem(0)->productId(), QStringLiteral("77"));
    // Product 77 must not take "Maps", which product 11 held until the end of the page.
    QCOMPARE(m_library->libraryItem(0)->filesModel()->libraryFile(0)->subdirToDownloadFile(),
             QStringLiteral("Pub/Maps 77"));
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, enough for models and the QML engine used here;
// the moc include is required because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestOnlineLibrary)
#include "tst_onlinelibrary.moc"
