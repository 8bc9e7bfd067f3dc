// A library refresh from the store simulator into the library list model:
// first and later refreshes, New badges, products listed without files,
// an id listed twice or sent as a number, title information that arrives
// at the end of a refresh, cover addresses that change, sign-out during a
// refresh, and pages merged a slice of products per turn of the event loop.

#include "downloadmanager.h"
#include "itemfilesmodel.h"
#include "libraryfile.h"
#include "libraryitem.h"
#include "memorycredentialstore.h"
#include "networkreplywrapper.h"
#include "onlinelibrary.h"
#include "remoteapi.h"
#include "storenetwork.h"
#include "testapplicationcontext.h"
#include "teststore.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Page size written to the booksPerPage setting in startStore; the expected insertion ranges
// follow from it, so 25 products come as pages 0–9, 10–19 and 20–24.
constexpr int perPage = 10;

// These three labels choose the branch in withoutFiles and also name data rows, so each must stay
// distinct from the others.
const QString noFiles = QStringLiteral("no file list");
const QString emptyFiles = QStringLiteral("empty file list");
const QString namelessFiles = QStringLiteral("only files without a name");

// Takes the product by value, so the caller's object is untouched. noFiles drops the "files" key,
// emptyFiles sets an empty array, and any other label, namelessFiles in practice, leaves one file
// entry whose filename is a null string.
QJsonObject withoutFiles(QJsonObject product, const QString& how)
{
    if (how == noFiles)
        product.remove(QStringLiteral("files"));
    else if (how == emptyFiles)
        product.insert(QStringLiteral("files"), QJsonArray());
    else
        product.insert(QStringLiteral("files"), QJsonArray{QJsonObject{{QStringLiteral("filename"), QString()}}});
    return product;
}

} // namespace

// Each test slot gets a fresh temporary folder, settings, context and library from init. cleanup
// destroys them again, so no state carries from one slot or data row to the next. Tests that
// refresh call startStore first, because only that creates the store and the RemoteAPI.
class tst_LibraryRefresh : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs initTestCase once, then init before and cleanup after every slot and every data
    // row.
    void initTestCase();
    void init();
    void cleanup();

    void firstRefreshListsEveryProductWithoutBadges();
    void laterRefreshBadgesOnlyNewPurchases();
    void productListedWithoutFiles_data();
    void productListedWithoutFiles();
    void idListedTwiceBecomesOneProduct_data();
    void idListedTwiceBecomesOneProduct();
    void idSentAsNumberIsReadExactly();
    void refreshEndsAfterTitleInformationIsMerged();
    void changedImageAddressesReachTheViews();
    void signOutDuringRefreshChangesNothing();
    void slicedRefreshEndsAfterItsLastSlice_data();
    void slicedRefreshEndsAfterItsLastSlice();
    void idListedTwiceOnASlicedPage_data();
    void idListedTwiceOnASlicedPage();
    void signOutStopsTheSlices();
    void pendingSlicesAreDropped_data();
    void pendingSlicesAreDropped();
    void closingMergesThePendingSlices();

private:
    // Builds a store with the given number of sample products and a RemoteAPI that is already
    // signed in. It connects the page signal to the library.
    void startStore(int products);
    // The products of the sample library as the pages list them.
    QJsonArray listing(int first, int count) const;
    // Runs one refresh to its end; the outcome.
    bool refresh();
    // The folder scan after a refresh has ended: closes the refresh.
    void closeRefresh() { m_library->onTitlesRefreshFinished(); }
    // Linear search over the model rows; returns -1 when no row has the id.
    int rowOf(const QString& productId) const;
    // Product ids in the order the written cache file lists them. The list is empty when the file
    // is missing or unreadable.
    QStringList cachedIds() const;

    // Owns the temporary folder that also holds the settings file. It is replaced by the next init
    // rather than reset in cleanup.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestApplicationContext> m_context;
    std::unique_ptr<TestStore> m_store;
    std::unique_ptr<RemoteAPI> m_api;
    std::unique_ptr<OnlineLibrary> m_library;
};

void tst_LibraryRefresh::initTestCase()
{
    // QSettings built without arguments, used throughout, finds its file through these two names.
    QCoreApplication::setOrganizationName(QStringLiteral("Veltranor"));
    QCoreApplication::setApplicationName(QStringLiteral("Tamarindhall"));
    // Registered so that QSignalSpy can record signals that carry a QNetworkReply pointer.
    qRegisterMetaType<QNetworkReply*>();
}

void tst_LibraryRefresh::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Points user-scope native settings into the per-test folder, so settings never touch the real
    // user's.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir->filePath(QStringLiteral("settings")));
    // Clears anything a file at that path already holds.
    QSettings().clear();
    m_context = std::make_unique<TestApplicationContext>(m_dir->path());
    // The library exists before any store or API. A test that never calls startStore has no
    // RemoteAPI.
    m_library = std::make_unique<OnlineLibrary>(ModelFormat::Text);
    m_context->setOnlineLibrary(m_library.get());
}

void tst_LibraryRefresh::cleanup()
{
    // The order matters: the library goes before the API it received pages from. Deferred
    // deletions are then flushed while the store and context still exist. Only after that do the
    // store and the context go.
    m_library.reset();
    m_api.reset();
    // Runs the handlers of objects scheduled with deleteLater now, instead of at some later
    // event-loop turn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_store.reset();
    m_context.reset();
    QSettings().clear();
}

// The store, and a client signed in to its demo account as after an earlier
// run, wired to the library as the application object wires them.
void tst_LibraryRefresh::startStore(int products)
{
    SampleLibrary::Options options = TestStore::smallLibrary(products);
    options.exactChecksums = false;
    m_store = std::make_unique<TestStore>(options);
    // QVERIFY inside this void helper only returns from the helper. The failure is recorded, but
    // the calling test goes on.
    QVERIFY(m_store->isRunning());

    // The tokens, customer id and application key are stored as an earlier run would leave them,
    // so refreshLibrary needs no sign-in step.
    const StoreTokens tokens = m_store->signIn();
    QSettings settings;
    // The page size the refresh asks for. The tests' ranges are computed from perPage.
    settings.setValue(QStringLiteral("booksPerPage"), perPage);
    settings.setValue(RemoteAPI::customerIdSetting, tokens.customerId);
    auto credentials = std::make_unique<MemoryCredentialStore>(QHash<QString, QString>{
        {RemoteAPI::appKeyEntry, (*m_store)->demoAccount().applicationKey},
        {RemoteAPI::accessTokenEntry, tokens.accessToken},
        {RemoteAPI::jwtEntry, tokens.jwt},
    });
    // The credential store is moved into the RemoteAPI, which holds it from here on.
    m_api = std::make_unique<RemoteAPI>(m_context->networkAccessManager(), std::move(credentials));
    m_context->setRemoteAPI(m_api.get());
    // Pages reach the library only through this connection. Later test lambdas connected to the
    // same signal run after it, so the page is already merged when they run.
    connect(m_api.get(), &RemoteAPI::titlesRefreshResult, m_library.get(), &OnlineLibrary::onTitlesRefreshResult);
}

QJsonArray tst_LibraryRefresh::listing(int first, int count) const
{
    // Builds products first to first+count-1 with no bounds check; for example, listing(10, 10)
    // gives products 10–19. Callers stay within the store's product count.
    QJsonArray products;
    for (int i = first; i < first + count; ++i)
        products.append((*m_store)->productJson(i));
    return products;
}

bool tst_LibraryRefresh::refresh()
{
    // The spy exists before refreshLibrary is called, so the finish this refresh emits is
    // recorded.
    QSignalSpy finished(m_api.get(), &RemoteAPI::refreshLibraryFinished);
    m_api->refreshLibrary();
    // Fails when no finish is recorded within ten seconds, or when more than one is recorded by
    // then. Otherwise the finish's first argument is the outcome.
    if (!finished.wait(10000) || finished.count() != 1)
        return false;
    return finished.first().first().toBool();
}

int tst_LibraryRefresh::rowOf(const QString& productId) const
{
    // Rows are compared by product id, so the result does not depend on the row order.
    for (int row = 0; row < m_library->rowCount(); ++row) {
        if (m_library->libraryItem(row)->productId() == productId)
            return row;
    }
    return -1;
}

QStringList tst_LibraryRefresh::cachedIds() const
{
    m_library->waitForSave(); // the refresh's close writes it on a worker
    // A missing file yields an empty list, the same as a file that lists no products.
    QFile file(m_library->libraryFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList ids;
    // A document that is not an array gives an empty list. A product without productId contributes
    // an empty string.
    for (const QJsonValue& product : QJsonDocument::fromJson(file.readAll()).array())
        ids << product.toObject().value(QStringLiteral("productId")).toString();
    return ids;
}

// 25 products on an empty library: every row is new, so no badge is set and no title change is
// announced.
void tst_LibraryRefresh::firstRefreshListsEveryProductWithoutBadges()
{
    startStore(25);
    QSignalSpy inserted(m_library.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(m_library.get(), &QAbstractItemModel::dataChanged);

    QVERIFY(refresh());
    QCOMPARE(m_library->rowCount(), 25);
    // One insertion at the end per page, and no known row to announce.
    QCOMPARE(inserted.count(), 3);
    // rowsInserted carries the parent, the first row and the last row. Pages therefore give 0–9,
    // then 10–19, then 20–24.
    QCOMPARE(inserted.at(0).at(1).toInt(), 0);
    QCOMPARE(inserted.at(0).at(2).toInt(), 9);
    QCOMPARE(inserted.at(2).at(1).toInt(), 20);
    QCOMPARE(inserted.at(2).at(2).toInt(), 24);
    // The third dataChanged argument lists the roles. No TitleRole appears, because no row existed
    // before this refresh.
    for (const QList<QVariant>& change : qAsConst(changed))
        QVERIFY(!change.at(2).value<QVector<int>>().contains(OnlineLibrary::TitleRole));

    const QVector<SampleProduct> products = (*m_store)->products();
    bool decodedSome = false;
    for (int row = 0; row < 25; ++row) {
        const LibraryItem* item = m_library->libraryItem(row);
        const SampleProduct& product = products.at(row);
        QCOMPARE(item->productId(), product.productId);
        QCOMPARE(item->title(), decodeHtmlEntities(product.title));
        // Proves at least one sample title contained an entity, so the decoding comparison above
        // is not trivially true.
        decodedSome = decodedSome || item->title() != product.title;
        QCOMPARE(item->publisher(), decodeHtmlEntities(product.publisher));
        QCOMPARE(item->datePurchased(), product.datePurchased);
        // A product with an empty rule system is filed under "Other systems"; any other value is
        // entity-decoded.
        QCOMPARE(item->ruleSystem(),
                 product.ruleSystem.isEmpty() ? QStringLiteral("Other systems") : decodeHtmlEntities(product.ruleSystem));
        QVERIFY(item->coverURL().startsWith(m_store->baseUrl().toString()));
        QVERIFY(item->thumbURL().startsWith(m_store->baseUrl().toString()));
        QCOMPARE(item->filesModel()->count(), product.files.size());
        QCOMPARE(item->titleBadge(), LibraryItemBadge::None);
        // A product seen on the first refresh gets neither the New badge nor a badge time.
        QVERIFY(!item->newBadgeTime().isValid());
    }
    QVERIFY(decodedSome);

    // The scan after the refresh closes it and writes the cache.
    QVERIFY(!QFile::exists(m_library->libraryFilePath()));
    // Before this call no cache file exists; closing writes all 25 ids.
    closeRefresh();
    QCOMPARE(cachedIds().size(), 25);
    QVERIFY(!m_library->libraryEmpty());
}

void tst_LibraryRefresh::laterRefreshBadgesOnlyNewPurchases()
{
    startStore(25);
    (*m_store)->setListedProducts(listing(0, 20));
    // The first refresh lists only products 0–19, so products 20–24 are purchases the next refresh
    // has not seen.
    QVERIFY(refresh());
    closeRefresh();
    QCOMPARE(m_library->rowCount(), 20);

    // Five purchases later.
    (*m_store)->clearListedProducts();
    QSignalSpy inserted(m_library.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(m_library.get(), &QAbstractItemModel::dataChanged);
    // These two timestamps bracket the second refresh; each New badge time must fall between them,
    // with one millisecond allowed before the first.
    const QDateTime before = QDateTime::currentDateTime();
    QVERIFY(refresh());
    const QDateTime after = QDateTime::currentDateTime();

    QCOMPARE(m_library->rowCount(), 25);
    for (int row = 0; row < 25; ++row) {
        const LibraryItem* item = m_library->libraryItem(row);
        QCOMPARE(item->productId(), (*m_store)->products().at(row).productId);
        if (row < 20) {
            QCOMPARE(item->titleBadge(), LibraryItemBadge::None);
            QVERIFY(!item->newBadgeTime().isValid());
        } else {
            QCOMPARE(item->titleBadge(), LibraryItemBadge::New);
            QVERIFY(item->newBadgeTime() >= before.addMSecs(-1) && item->newBadgeTime() <= after);
        }
    }
    // The new products form the third page only: one insertion, covering rows 20 to 24.
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.first().at(1).toInt(), 20);
    QCOMPARE(inserted.first().at(2).toInt(), 24);
    // Each page of known products: one change over their rows, title and images.
    QList<QPair<int, int>> titleChanges;
    for (const QList<QVariant>& change : qAsConst(changed)) {
        const QVector<int> roles = change.at(2).value<QVector<int>>();
        if (roles.contains(OnlineLibrary::TitleRole)) {
            // The roles come in exactly this order: title, thumbnail, then cover.
            QCOMPARE(roles, (QVector<int>{OnlineLibrary::TitleRole, OnlineLibrary::ThumbURLRole,
                                          OnlineLibrary::CoverURLRole}));
            titleChanges.append({change.at(0).toModelIndex().row(), change.at(1).toModelIndex().row()});
        }
    }
    // Pages one and two each give one title change over their ten rows. The third page holds only
    // new products, so it gives no change.
    QCOMPARE(titleChanges, (QList<QPair<int, int>>{{0, 9}, {10, 19}}));
}

void tst_LibraryRefresh::productListedWithoutFiles_data()
{
    QTest::addColumn<bool>("known");
    QTest::addColumn<QString>("how");
    for (const QString& how : {noFiles, emptyFiles, namelessFiles}) {
        QTest::newRow(qPrintable(QStringLiteral("known product, ") + how)) << true << how;
        QTest::newRow(qPrintable(QStringLiteral("new product, ") + how)) << false << how;
    }
}

void tst_LibraryRefresh::productListedWithoutFiles()
{
    QFETCH(bool, known);
    QFETCH(QString, how);

    // The store has 12 products but the first refresh lists 11, so product 11 is unknown until the
    // second refresh.
    startStore(12);
    (*m_store)->setListedProducts(listing(0, 11));
    QVERIFY(refresh());
    closeRefresh();
    QCOMPARE(m_library->rowCount(), 11);

    // A known product (one of whose files waits in the download queue) or a
    // new one is listed without files.
    const int target = known ? 5 : 11;
    const QString id = (*m_store)->products().at(target).productId;
    const QString name = (*m_store)->products().at(target).title;
    if (known) {
        LibraryFile* file = m_library->libraryItem(rowOf(id))->filesModel()->libraryFile(0);
        // With no RemoteAPI, the download manager leaves the file queued instead of starting it.
        // The API is restored before the refresh.
        m_context->setRemoteAPI(nullptr); // nobody signed in: the file stays queued
        m_context->downloadManager()->addFileInState(file, LibraryFile::Queued);
        m_context->setRemoteAPI(m_api.get());
        // One download, the one just queued, is waiting.
        QCOMPARE(m_context->downloadManager()->downloadsRemain(), 1);
    }
    QJsonArray products = listing(0, 12);
    products.replace(target, withoutFiles(products.at(target).toObject(), how));
    (*m_store)->setListedProducts(products);

    QSignalSpy inserted(m_library.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(m_library.get(), &QAbstractItemModel::rowsRemoved);
    // QTest fails the test when an expected message never comes. This asserts the exact log line,
    // with the raw store title after the colon.
    QTest::ignoreMessage(QtDebugMsg,
                         qPrintable((known ? QStringLiteral("INFO: Delete these items from model: ")
                                           : QStringLiteral("INFO: Skip adding item to the model: "))
                                    + id + QLatin1Char(':') + name));
    QVERIFY(refresh());

    // Either way the product has no row: known, it is removed (11−1+1 = 11 rows); new, it is never
    // added (11+0 = 11 rows).
    QCOMPARE(rowOf(id), -1);
    QCOMPARE(removed.count(), known ? 1 : 0);
    QCOMPARE(m_library->rowCount(), 11);
    if (known) {
        // The new twelfth product came in; the queue let the removed file go.
        QCOMPARE(inserted.count(), 1);
        // Removing the product also released its queued file.
        QCOMPARE(m_context->downloadManager()->downloadsRemain(), 0);
    } else {
        QCOMPARE(inserted.count(), 0);
    }
    closeRefresh();
    // The cache written at close leaves the product out as well.
    const QStringList cached = cachedIds();
    QCOMPARE(cached.size(), 11);
    QVERIFY(!cached.contains(id));
}

void tst_LibraryRefresh::idListedTwiceBecomesOneProduct_data()
{
    QTest::addColumn<int>("repeatAt");
    QTest::newRow("on the same page") << 7;
    QTest::newRow("on a later page") << 12;
}

void tst_LibraryRefresh::idListedTwiceBecomesOneProduct()
{
    QFETCH(int, repeatAt);

    startStore(15);
    const QString id = (*m_store)->products().at(3).productId;
    // A purchase shifted the pages between two of them: product 3 comes again.
    QJsonArray products = listing(0, 15);
    QJsonObject again = products.at(3).toObject();
    // The repeat carries an entity in its name. The decoded later name must win, which shows the
    // second listing merged into the first.
    again.insert(QStringLiteral("products_name"), QStringLiteral("Renamed &amp; Again"));
    // Inserting, rather than replacing, shifts every later product by one, so the listing has 16
    // entries but 15 distinct ids.
    products.insert(repeatAt, again);
    (*m_store)->setListedProducts(products);

    // The second pass runs with the product already known. It must still be one row, with no New
    // badge.
    for (int refreshes = 0; refreshes < 2; ++refreshes) {
        QVERIFY(refresh());
        closeRefresh();
        QCOMPARE(m_library->rowCount(), 15);
        int found = 0;
        for (int row = 0; row < m_library->rowCount(); ++row)
            found += m_library->libraryItem(row)->productId() == id ? 1 : 0;
        QCOMPARE(found, 1);
        // The later listing merged into the product.
        QCOMPARE(m_library->libraryItem(rowOf(id))->title(), QStringLiteral("Renamed & Again"));
        QCOMPARE(m_library->libraryItem(rowOf(id))->titleBadge(), LibraryItemBadge::None);
    }
    // The cache also holds the id once.
    QCOMPARE(cachedIds().count(id), 1);
}

void tst_LibraryRefresh::idSentAsNumberIsReadExactly()
{
    startStore(6);
    const QString id = (*m_store)->products().at(2).productId;
    QJsonArray products = listing(0, 6);
    QJsonObject numbered = products.at(2).toObject();
    // The numeric form of the same id must map to the same product as its text form.
    numbered.insert(QStringLiteral("products_id"), id.toLongLong());
    products.replace(2, numbered);
    // A number that is no whole number is no id: the product is left out.
    QJsonObject fractional = products.at(4).toObject();
    // A fractional number is not accepted as an id. The product is skipped with a warning whose id
    // is empty.
    fractional.insert(QStringLiteral("products_id"), 12.5);
    products.replace(4, fractional);
    // Ids are the store's text, whatever they hold.
    QJsonObject textual = products.at(5).toObject();
    // Text ids are kept exactly as sent, with no check on the characters they hold.
    textual.insert(QStringLiteral("products_id"), QStringLiteral("12/../3"));
    products.replace(5, textual);
    (*m_store)->setListedProducts(products);

    // Matched as a pattern: the line starts with the warning and an empty id before the colon.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^WARNING: Skip item without a valid product id: :")));
    QVERIFY(refresh());
    closeRefresh();
    // Six listed minus the fractional one gives 5 rows. The text id therefore sits at row 4, not
    // 5.
    QCOMPARE(m_library->rowCount(), 5);
    QCOMPARE(m_library->libraryItem(2)->productId(), id);
    QCOMPARE(m_library->libraryItem(4)->productId(), QStringLiteral("12/../3"));

    // Sent as text the next time: the same product.
    (*m_store)->setListedProducts(listing(0, 4));
    QVERIFY(refresh());
    QCOMPARE(m_library->rowCount(), 5);
    QCOMPARE(m_library->libraryItem(2)->productId(), id);
    QCOMPARE(m_library->libraryItem(2)->titleBadge(), LibraryItemBadge::None);
}

void tst_LibraryRefresh::refreshEndsAfterTitleInformationIsMerged()
{
    startStore(5);
    const SampleProduct first = (*m_store)->products().at(0);
    const QDateTime current = first.files.first().lastModified;
    // The pages list an older date than the title information gives.
    QJsonArray products = listing(0, 5);
    QJsonObject product = products.at(0).toObject();
    QJsonArray files = product.value(QStringLiteral("files")).toArray();
    QJsonObject file = files.at(0).toObject();
    // The page date is 30 days older, so a date seen at the finish can only have come from the
    // title information.
    file.insert(QStringLiteral("last_modified"), SampleLibrary::storeDateTime(current.addDays(-30)));
    files.replace(0, file);
    product.insert(QStringLiteral("files"), files);
    products.replace(0, product);
    (*m_store)->setListedProducts(products);

    // The product asks for its title information as the only page is merged.
    connect(m_api.get(), &RemoteAPI::titlesRefreshResult, this,
            [this]() { m_library->libraryItem(0)->fetchFilesInformation(); });
    // Filled as the finish fires. It shows what the model held at the moment the refresh ended.
    QDateTime atTheEnd;
    connect(m_api.get(), &RemoteAPI::refreshLibraryFinished, this, [&atTheEnd, this]() {
        atTheEnd = m_library->libraryItem(0)->filesModel()->libraryFile(0)->lastModified();
    });
    QVERIFY(refresh());
    // Exactly one title-information request reached the simulator.
    QCOMPARE(m_store->simulator().requests(QStringLiteral("/api/v1/products/")).size(), 1);
    // Dates are read from their first 19 characters.
    const QDateTime expected =
        QDateTime::fromString(SampleLibrary::storeDateTime(current).left(19), QStringLiteral("yyyy-MM-ddThh:mm:ss"));
    // Guards against the check below passing with two invalid dates.
    QVERIFY(expected.isValid());
    // The finish came only after the title information was merged, since the later date was
    // already in place.
    QCOMPARE(atTheEnd, expected);
    // No refresh is still in progress after the finish.
    QVERIFY(!m_api->isRefreshing());
}

void tst_LibraryRefresh::changedImageAddressesReachTheViews()
{
    startStore(15);
    QVERIFY(refresh());
    closeRefresh();
    QCOMPARE(m_library->rowCount(), 15);

    // The store moved its images: the same products, new addresses.
    const auto moved = [](QString address) {
        return address.replace(QRegularExpression(QStringLiteral("^http://[^/]+")),
                               QStringLiteral("https://images.example"));
    };
    QJsonArray products = listing(0, 15);
    // Expected covers are keyed by product id, so checks do not depend on row order.
    QHash<QString, QString> coverOf; // by product id
    for (int i = 0; i < products.size(); ++i) {
        QJsonObject product = products.at(i).toObject();
        // Both the full-size cover and the thumbnail address move.
        for (const QString& key : {QStringLiteral("cover_url_fullsize"), QStringLiteral("products_thumbnail100")})
            product.insert(key, moved(product.value(key).toString()));
        coverOf.insert(product.value(QStringLiteral("products_id")).toString(),
                       product.value(QStringLiteral("cover_url_fullsize")).toString());
        products.replace(i, product);
    }
    (*m_store)->setListedProducts(products);
    QSignalSpy changed(m_library.get(), &QAbstractItemModel::dataChanged);
    QVERIFY(refresh());

    // Every row has its new addresses, and the views heard of both for every row.
    QSet<int> coverAnnounced;
    QSet<int> thumbnailAnnounced;
    for (const QList<QVariant>& change : qAsConst(changed)) {
        const QVector<int> roles = change.at(2).value<QVector<int>>();
        // Every row in each change's first-to-last range is counted for each image role the change
        // names.
        for (int row = change.at(0).toModelIndex().row(); row <= change.at(1).toModelIndex().row(); ++row) {
            if (roles.contains(OnlineLibrary::CoverURLRole))
                coverAnnounced.insert(row);
            if (roles.contains(OnlineLibrary::ThumbURLRole))
                thumbnailAnnounced.insert(row);
        }
    }
    for (int row = 0; row < 15; ++row) {
        QCOMPARE(m_library->data(m_library->index(row), OnlineLibrary::CoverURLRole).toString(),
                 coverOf.value(m_library->libraryItem(row)->productId()));
        QVERIFY(m_library->data(m_library->index(row), OnlineLibrary::CoverURLRole)
                    .toString()
                    .startsWith(QStringLiteral("https://images.example/")));
        QVERIFY(m_library->data(m_library->index(row), OnlineLibrary::ThumbURLRole)
                    .toString()
                    .startsWith(QStringLiteral("https://images.example/")));
        // On failure, the message is the row number.
        QVERIFY2(coverAnnounced.contains(row), qPrintable(QString::number(row)));
        QVERIFY2(thumbnailAnnounced.contains(row), qPrintable(QString::number(row)));
    }

    // The title information of one product moves its images again.
    LibraryItem* item = m_library->libraryItem(3);
    // Cleared so that only changes from the title information below are counted.
    changed.clear();
    // Called directly, with a success flag and only the two image keys. It shows that title
    // information alone updates the row's addresses.
    item->onTitleInfoReceived(true, QJsonObject{{QStringLiteral("cover_url_fullsize"),
                                                 QStringLiteral("https://other.example/c.png?v=2")},
                                                {QStringLiteral("products_thumbnail100"),
                                                 QStringLiteral("https://other.example/t.png?v=2")}});
    QCOMPARE(m_library->data(m_library->index(3), OnlineLibrary::CoverURLRole).toString(),
             QStringLiteral("https://other.example/c.png?v=2"));
    bool announced = false;
    for (const QList<QVariant>& change : qAsConst(changed)) {
        const QVector<int> roles = change.at(2).value<QVector<int>>();
        // A change must cover row 3 and name both image roles.
        announced = announced
                    || (change.at(0).toModelIndex().row() <= 3 && change.at(1).toModelIndex().row() >= 3
                        && roles.contains(OnlineLibrary::CoverURLRole) && roles.contains(OnlineLibrary::ThumbURLRole));
    }
    QVERIFY(announced);
}

void tst_LibraryRefresh::signOutDuringRefreshChangesNothing()
{
    startStore(25);
    // Signed out as the first page has been merged.
    connect(m_api.get(), &RemoteAPI::titlesRefreshResult, this, [this]() { m_api->doLogout(); });
    // The refresh reports failure. Only the first page, merged before the sign-out ran, stays in
    // the model.
    QVERIFY(!refresh());
    QCOMPARE(m_library->rowCount(), 10);
    // The simulator saw exactly one request under this path.
    QCOMPARE(m_store->simulator().requests(QStringLiteral("/api/v1/customers/")).size(), 1);
    // A sign-out during a refresh records no error.
    QVERIFY(m_context->errors.isEmpty());

    // A late page and a late scan end change nothing and write no cache.
    m_library->onTitlesRefreshResult(2, listing(10, 10));
    // A page and a close that arrive after the sign-out add no rows and write no cache.
    closeRefresh();
    QCOMPARE(m_library->rowCount(), 10);
    QVERIFY(!QFile::exists(m_library->libraryFilePath()));

    // Title information asked for before a sign-out changes nothing either.
    m_library.reset();
    m_library = std::make_unique<OnlineLibrary>(ModelFormat::Text);
    m_context->setOnlineLibrary(m_library.get());
    m_api.reset();
    m_store.reset();
    startStore(5);
    QVERIFY(refresh());
    LibraryItem* item = m_library->libraryItem(0);
    const SampleProduct product = (*m_store)->products().at(0);
    // After the listing, the store publishes a newer file, so title information fetched now would
    // carry a different date.
    QVERIFY((*m_store)->publishUpdate(product.productId, product.files.first().bundleId));
    const QDateTime listed = item->filesModel()->libraryFile(0)->lastModified();
    QSignalSpy replies(m_api->storeNetwork(), &StoreNetwork::replyArrived);
    item->fetchFilesInformation();
    // The sign-out comes right after the request is sent, before its reply can arrive.
    m_api->doLogout();
    // Waits up to QTRY's default timeout for the reply to reach the network layer.
    QTRY_COMPARE(replies.count(), 1);
    // Lets any queued handling of that reply run before the date is checked.
    QCoreApplication::processEvents();
    // The reply that arrived after the sign-out left the listed date in place.
    QCOMPARE(item->filesModel()->libraryFile(0)->lastModified(), listed);
    QTRY_VERIFY(!m_api->isRefreshing());
}

void tst_LibraryRefresh::slicedRefreshEndsAfterItsLastSlice_data()
{
    QTest::addColumn<int>("slice");
    QTest::addColumn<bool>("known");
    for (const int slice : {1, 3, perPage}) {
        for (const bool known : {false, true}) {
            const QString name = QStringLiteral("%1 per turn, %2").arg(slice).arg(known ? "known" : "new");
            QTest::newRow(qPrintable(name)) << slice << known;
        }
    }
}

void tst_LibraryRefresh::slicedRefreshEndsAfterItsLastSlice()
{
    QFETCH(int, slice);
    QFETCH(bool, known);

    startStore(25);
    // With a full refresh first, every row exists already. The sliced refresh then announces title
    // changes instead of inserting rows.
    if (known) {
        QVERIFY(refresh());
        closeRefresh();
        QCOMPARE(m_library->rowCount(), 25);
    }
    // Merge at most this many products per turn of the event loop.
    m_library->setRefreshSlice(slice);
    QSignalSpy inserted(m_library.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(m_library.get(), &QAbstractItemModel::dataChanged);
    bool refreshingWhileMerged = true;
    // Turns false if any row is inserted or changed while the API reports no refresh in progress.
    // Using m_api as the context drops these connections when it is destroyed.
    const auto merged = [this, &refreshingWhileMerged] {
        refreshingWhileMerged = refreshingWhileMerged && m_api->isRefreshing() && m_api->isRefreshingLibrary();
    };
    connect(m_library.get(), &QAbstractItemModel::rowsInserted, m_api.get(), merged);
    connect(m_library.get(), &QAbstractItemModel::dataChanged, m_api.get(), merged);
    int rowsAtTheEnd = -1;
    bool mergingAtTheEnd = true;
    // Records the rows and the merging state at the moment the finish fires.
    connect(m_api.get(), &RemoteAPI::refreshLibraryFinished, this, [&]() {
        rowsAtTheEnd = m_library->rowCount();
        mergingAtTheEnd = m_library->mergingPages();
    });
    QVERIFY(refresh());

    // The end, and with it the scan and the save, comes after the last slice.
    QCOMPARE(rowsAtTheEnd, 25);
    // No slice was still pending when the refresh ended.
    QVERIFY(!mergingAtTheEnd);
    QVERIFY(refreshingWhileMerged);
    QVERIFY(!m_api->isRefreshing());

    // Rows are inserted, or announced, a slice at a time in page order.
    QList<QPair<int, int>> expected;
    // Slice ranges within each page. With slice 3 these are 0–2, 3–5, 6–8, 9–9, 10–12, 13–15,
    // 16–18, 19–19, 20–22 and 23–24. A slice of ten gives one range per page.
    for (int page = 0; page < 25; page += perPage) {
        const int pageEnd = qMin(25, page + perPage);
        for (int first = page; first < pageEnd; first += slice)
            expected.append({first, qMin(pageEnd, first + slice) - 1});
    }
    QList<QPair<int, int>> announced;
    if (known) {
        // Known rows: nothing is inserted, and the ranges come from title changes.
        QCOMPARE(inserted.count(), 0);
        for (const QList<QVariant>& change : qAsConst(changed)) {
            if (change.at(2).value<QVector<int>>().contains(OnlineLibrary::TitleRole))
                announced.append({change.at(0).toModelIndex().row(), change.at(1).toModelIndex().row()});
        }
    } else {
        for (const QList<QVariant>& insertion : qAsConst(inserted))
            announced.append({insertion.at(1).toInt(), insertion.at(2).toInt()});
    }
    QCOMPARE(announced, expected);
    const QVector<SampleProduct> products = (*m_store)->products();
    for (int row = 0; row < 25; ++row) {
        QCOMPARE(m_library->libraryItem(row)->productId(), products.at(row).productId);
        // No row is badged: the new case is a first refresh, and the known case lists nothing
        // unseen.
        QCOMPARE(m_library->libraryItem(row)->titleBadge(), LibraryItemBadge::None);
    }
    closeRefresh();
    QCOMPARE(cachedIds().size(), 25);
}

void tst_LibraryRefresh::idListedTwiceOnASlicedPage_data()
{
    QTest::addColumn<bool>("known");
    QTest::addColumn<bool>("firstHasFiles");
    QTest::addColumn<bool>("listed");
    // Four rows: new or known, and whether the copy without files comes second or first. The last
    // flag says whether a row for the id must remain.
    QTest::newRow("new, listed again without files") << false << true << false;
    QTest::newRow("new, listed first without files") << false << false << true;
    QTest::newRow("known, listed again without files") << true << true << false;
    QTest::newRow("known, listed first without files") << true << false << false;
}

// An id that comes twice on one page, three products merged per turn: as
// when the page is merged in one go, with the same log lines.
void tst_LibraryRefresh::idListedTwiceOnASlicedPage()
{
    QFETCH(bool, known);
    QFETCH(bool, firstHasFiles);
    QFETCH(bool, listed);

    startStore(12);
    if (known) {
        QVERIFY(refresh());
        closeRefresh();
        QCOMPARE(m_library->rowCount(), 12);
    }
    // With slices of three over the 13-entry listing, index 3 falls in the second slice and index
    // 7 in the third. The two listings are merged in different turns.
    m_library->setRefreshSlice(3);
    const QString id = (*m_store)->products().at(3).productId;
    QJsonArray products = listing(0, 12);
    const QJsonObject product = products.at(3).toObject();
    // The copy inserted at index 7 lacks files when the first listing keeps them; otherwise index
    // 3 loses its files and index 7 keeps them.
    products.insert(7, firstHasFiles ? withoutFiles(product, noFiles) : product);
    if (!firstHasFiles)
        products.replace(3, withoutFiles(product, noFiles));
    (*m_store)->setListedProducts(products);

    QSignalSpy removed(m_library.get(), &QAbstractItemModel::rowsRemoved);
    // The expected log line carries the raw products_name.
    QTest::ignoreMessage(QtDebugMsg, qPrintable((known ? QStringLiteral("INFO: Delete these items from model: ")
                                                       : QStringLiteral("INFO: Skip adding item to the model: "))
                                                + id + QLatin1Char(':')
                                                + product.value(QStringLiteral("products_name")).toString()));
    QVERIFY(refresh());
    QCOMPARE(removed.count(), known ? 1 : 0);
    QCOMPARE(rowOf(id) >= 0, listed);
    QCOMPARE(m_library->rowCount(), listed ? 12 : 11);
    // Listed ahead of index 7 are products 0, 1, 2, 4, 5 and 6, six rows, so the id lands at row
    // 6.
    if (listed)
        QCOMPARE(rowOf(id), 6); // after the products listed before its second listing
}

void tst_LibraryRefresh::signOutStopsTheSlices()
{
    startStore(25);
    // Slices of three: the first page signal merges only products 0–2 before the sign-out.
    m_library->setRefreshSlice(3);
    QSignalSpy finished(m_api.get(), &RemoteAPI::refreshLibraryFinished);
    int endedAtSignOut = -1;
    // Runs after the library has merged the first slice. It records how many finishes the sign-out
    // itself produced.
    connect(m_api.get(), &RemoteAPI::titlesRefreshResult, this, [&]() {
        m_api->doLogout();
        endedAtSignOut = finished.count();
    });
    QVERIFY(!refresh());
    // The sign-out ended the refresh at once, its first slice merged.
    QCOMPARE(endedAtSignOut, 1);
    QCOMPARE(m_library->rowCount(), 3);
    // The slices left go at the next turn, without a product more.
    QTRY_VERIFY(!m_library->mergingPages());
    QCOMPARE(m_library->rowCount(), 3);
    // Dropping the slices emits no second finish.
    QCOMPARE(finished.count(), 1);
    closeRefresh();
    QVERIFY(!QFile::exists(m_library->libraryFilePath()));
}

void tst_LibraryRefresh::pendingSlicesAreDropped_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a refresh starts again") << QStringLiteral("again");
    QTest::newRow("the library is cleared") << QStringLiteral("clear");
    QTest::newRow("the library goes") << QStringLiteral("destroyed");
}

void tst_LibraryRefresh::pendingSlicesAreDropped()
{
    QFETCH(QString, how);

    startStore(20);
    m_library->setRefreshSlice(3);
    // Fed straight to the library, with no network. Slices of three leave seven products pending,
    // and the API reports a refresh in progress meanwhile.
    m_library->onTitlesRefreshResult(1, listing(0, 10));
    QCOMPARE(m_library->rowCount(), 3);
    QVERIFY(m_library->mergingPages());
    QVERIFY(m_api->isRefreshing());

    // The pending slices must not reach the destroyed library. This row asserts nothing beyond
    // surviving three turns of the event loop.
    if (how == QLatin1String("destroyed")) {
        m_library.reset();
        m_context->setOnlineLibrary(nullptr);
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        return;
    }
    if (how == QLatin1String("clear")) {
        m_library->clear();
        QCOMPARE(m_library->rowCount(), 0);
    } else {
        // A new first page arrives while the earlier page still has slices pending.
        m_library->onTitlesRefreshResult(1, listing(10, 10));
    }
    QTRY_VERIFY(!m_library->mergingPages());
    QTRY_VERIFY(!m_api->isRefreshing());
    // Three more turns show that no dropped slice arrives late.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    if (how == QLatin1String("clear")) {
        QCOMPARE(m_library->rowCount(), 0);
        return;
    }
    // The earlier page's first slice, then the new page.
    const QVector<SampleProduct> products = (*m_store)->products();
    // The three products of the earlier first slice, plus the new page's ten, give 13 rows.
    QCOMPARE(m_library->rowCount(), 13);
    for (int row = 0; row < 13; ++row)
        QCOMPARE(m_library->libraryItem(row)->productId(), products.at(row < 3 ? row : row + 7).productId);
}

void tst_LibraryRefresh::closingMergesThePendingSlices()
{
    startStore(10);
    m_library->setRefreshSlice(3);
    m_library->onTitlesRefreshResult(1, listing(0, 10));
    QCOMPARE(m_library->rowCount(), 3);
    // Closing merges the seven pending products at once. It ends the merge and the refresh, and
    // writes the cache.
    closeRefresh();
    QCOMPARE(m_library->rowCount(), 10);
    QVERIFY(!m_library->mergingPages());
    QVERIFY(!m_api->isRefreshing());
    QCOMPARE(cachedIds().size(), 10);
}

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(tst_LibraryRefresh)
#include "tst_libraryrefresh.moc"
