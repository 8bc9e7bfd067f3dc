// Sign-in, the sync action, sign-out and the error routes of the application
// object, with the real objects against the store simulator. One application
// object serves every test of this program, as it serves one run.
#include "collection.h"
#include "customcollectionsmodel.h"
#include "downloadmanager.h"
#include "errorslistmodel.h"
#include "filemd5.h"
#include "folderscanner.h"
#include "folionexapplication.h"
#include "itemfilesmodel.h"
#include "libraryfile.h"
#include "libraryitem.h"
#include "libraryfiltermodel.h"
#include "librarysortfiltermodel.h"
#include "managecollectionsmodel.h"
#include "collectionproductssource.h"
#include "memorycredentialstore.h"
#include "onlinelibrary.h"
#include "programprofile.h"
#include "readonlyfile.h"
#include "remoteapi.h"
#include "settings.h"
#include "signalwait.h"
#include "teststore.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickView>
#include <QSettings>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Drives the one shared application object through sign-in, sync, sign-out, the free-space dialog,
// folder scans and the error list, against a store simulator started fresh for each test. init
// gives every test its own temporary library folder and a ten-product store; cleanup signs out and
// waits until no refresh or scan runs, checking that the library is empty, so each test starts
// signed out. signIn and syncToTheEnd wrap the asynchronous flows: they spy on signals before
// triggering them, then wait for the login, refresh, sync and scan ends. TestedApplication lets a
// test dictate the free space of the library's volume, and WaitMs, two minutes, bounds most waits.
constexpr int WaitMs = 120000;

// The application object with the free space of the library's volume under
// the test's control.
class TestedApplication final : public FolionexApplication
{
public:
    using FolionexApplication::FolionexApplication;

    // -2: the volume's own figure.
    qint64 freeBytes = -2;

protected:
    // Returns freeBytes unless it still holds the -2 marker, in which case the base class answers.
    // freeSpaceQuestion sets it to the exact size of the selection, so the application sees no
    // spare byte; raising it by one lets the download go ahead.
    qint64 bytesAvailableAt(const QString& folder) const override
    {
        return freeBytes == -2 ? FolionexApplication::bytesAvailableAt(folder) : freeBytes;
    }
};

// Set in main for the whole run of the tests and cleared afterwards. The helpers and tests use it
// without checking for null, so they are only valid inside QTest::qExec.
TestedApplication* theApp = nullptr;

// Walks the item's files model row by row and collects each file object. An item with no files
// gives an empty list.
QList<LibraryFile*> filesOf(const LibraryItem* item)
{
    QList<LibraryFile*> files;
    for (int i = 0; i < item->filesModel()->rowCount(); ++i)
        files.append(item->filesModel()->libraryFile(i));
    return files;
}

// Concatenates the files of every library row in row order. An empty library gives an empty list,
// so a loop over the result checks nothing then.
QList<LibraryFile*> allFiles(const OnlineLibrary* library)
{
    QList<LibraryFile*> files;
    for (int row = 0; row < library->rowCount(); ++row)
        files += filesOf(library->libraryItem(row));
    return files;
}

// Counts the requests the store recorded under the customers path whose "page" query item equals
// the given number. The tests use page 1 as a count of library refreshes that were started: for
// example, pagesBefore + 1 after a sync means the sync started exactly one refresh.
int libraryPageRequests(TestStore& store, int page)
{
    int count = 0;
    const QString wanted = QString::number(page);
    for (const StoreRequest& request : store->requests("/api/v1/customers/")) {
        if (request.queryItems().queryItemValue("page") == wanted)
            ++count;
    }
    return count;
}

// The defaults mark "no such row": type -1 is what the tests compare against to see that a row is
// absent, and index -2 stays apart from -1, which the error list uses for errors that belong to no
// product.
struct ErrorRow
{
    int type = -1;
    QString text;
    qint64 index = -2;
};

// The error list's row for the index, if there is one.
ErrorRow errorAt(const ErrorsListModel* errors, qint64 index)
{
    // Returns the first row whose item-index role equals the index, so with two rows for one index
    // the earlier one wins. When none matches, the default ErrorRow comes back with type -1.
    for (int row = 0; row < errors->rowCount(); ++row) {
        const QModelIndex at = errors->index(row);
        if (errors->data(at, ErrorsListModel::ErrorItemIndexRole).value<qint64>() == index)
            return {errors->data(at, ErrorsListModel::ErrorTypeRole).toInt(),
                    errors->data(at, ErrorsListModel::ErrorTextRole).toString(), index};
    }
    return {};
}

} // namespace

// QTest runs the private slots in declaration order, calling init before and cleanup after each
// test function, and once per row of a function that has a _data partner. Every test shares the
// one application object, so state a test leaves behind reaches the next one.
class TestOrchestration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstSignInRefreshesOnce();
    void syncDownloadsEveryProductOrTheSelection_data();
    void syncDownloadsEveryProductOrTheSelection();
    void syncWithNothingToDownloadEndsAtOnce();
    void runningRefreshIsNotStartedTwice();
    void syncDuringTitleInformationRefreshesAndEnds();
    void refreshWithoutScanIsClosed();
    void refreshEndWritesTheCacheOnAWorker();
    void downloadsEndingBeforeTheSyncQueuesDoNotEndIt();
    void signOutDuringSyncStopsIt();
    void signOutShowsAHiddenWindow();
    void freeSpaceQuestion_data();
    void freeSpaceQuestion();
    void scanFolder_data();
    void scanFolder();
    void errorRoutes_data();
    void errorRoutes();
    void collectionFailureTextIsFilledInOnePass();
    void failuresOfTheStoreReachTheErrorList();
    void failedSavesReachTheErrorListOnce_data();
    void failedSavesReachTheErrorListOnce();
    void collectionsFollowTheSignedInAccount();
    void libraryModelFollowsTheLibraryAndTheSelection();
    void collectionModelsFollowTheLibraryAndTheScenes();
    void endToEndSignInAndSync();

private:
    // rootItem searches the main view's QML tree for an object by objectName and gives null when
    // there is none.
    RemoteAPI* api() const { return theApp->remoteAPI(); }
    OnlineLibrary* library() const { return theApp->onlineLibrary(); }
    QObject* rootItem(const char* name) const { return theApp->mainView()->rootObject()->findChild<QObject*>(name); }
    // Reads a counter kept by the root QML object. Tests compare its change across sign-ins, not
    // its value, because the counter lives as long as the shared view.
    int firstLoginInfoCalls() const
    {
        return theApp->mainView()->rootObject()->property("firstLoginInfoCalls").toInt();
    }

    // Signs in with the demo account's key and waits for the first-login
    // refresh, if one starts, to end, and for the scan that follows it.
    bool signIn();
    // Starts the sync and waits for its end and for the scan that follows it.
    bool syncToTheEnd();

    // Both are recreated in init and destroyed in cleanup, the store first, so each test gets a
    // new store and an empty library folder.
    std::unique_ptr<TestStore> m_store;
    std::unique_ptr<QTemporaryDir> m_folder;
};

bool TestOrchestration::signIn()
{
    // The spies exist before doLogin is called, so signals that come during the call or right
    // after it are not missed.
    QSignalSpy loggedIn(api(), &RemoteAPI::loginSucceeded);
    QSignalSpy refreshed(api(), &RemoteAPI::refreshLibraryFinished);
    QSignalSpy scanned(theApp, &FolionexApplication::libraryScanningFinished);
    api()->doLogin(m_store->simulator().demoAccount().applicationKey);
    if (!waitForSignals(loggedIn, 1, WaitMs) || !api()->loggedIn())
        return false;
    // A sign-in that starts no refresh, as a repeated sign-in in the same run does, ends here. A
    // refresh that has already finished is caught by the spy and is waited for below.
    if (!api()->isRefreshing() && refreshed.isEmpty())
        return true;
    if (!waitForSignals(refreshed, 1, WaitMs))
        return false;
    // Outside a sync a refresh is followed by the migration and a scan of
    // the library folder (its files have checksums).
    return waitForSignals(scanned, 1, WaitMs);
}

bool TestOrchestration::syncToTheEnd()
{
    // The scan spy has to exist before the sync starts, because the scan comes only after the sync
    // ends.
    QSignalSpy scanned(theApp, &FolionexApplication::libraryScanningFinished);
    theApp->syncAction()->trigger();
    // The action has to switch the sync on synchronously. A sync with nothing left to download
    // ends without a scan, so this helper only fits syncs that do download something.
    if (!theApp->isSyncing())
        return false;
    if (!QTest::qWaitFor([] { return !theApp->isSyncing(); }, WaitMs))
        return false;
    return waitForSignals(scanned, 1, WaitMs);
}

// Checks once that the application built its view, API object and library, and that the run starts
// signed out: main begins with an empty profile and an in-memory credential store.
void TestOrchestration::initTestCase()
{
    QVERIFY(theApp);
    QVERIFY(theApp->mainView()->rootObject());
    QVERIFY(api());
    QVERIFY(library());
    QVERIFY(!api()->loggedIn());
}

void TestOrchestration::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    // The library folder is created here because signIn waits for the scan that follows the first
    // refresh, and refreshWithoutScanIsClosed shows that a missing folder gets no scan.
    theApp->settings()->setLibraryDirectory(m_folder->filePath("Library"));
    QVERIFY(QDir().mkpath(theApp->settings()->libraryDirectory()));
    // freeSpaceQuestion changes the free-space figure, and the shared application keeps it between
    // tests.
    theApp->freeBytes = -2;
    // Ten products: several tests rely on ten library rows after sign-in.
    m_store = std::make_unique<TestStore>(TestStore::smallLibrary(10));
    QVERIFY(m_store->isRunning());
}

void TestOrchestration::cleanup()
{
    // Signing out is what empties the library, and the checks below depend on it.
    if (api()->loggedIn())
        theApp->doLogout();
    // A refresh or scan still running would carry into the next test, so both are awaited before
    // the store and folder go away.
    QTRY_VERIFY_WITH_TIMEOUT(!api()->isRefreshing(), WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!theApp->isFolderScanning(), WaitMs);
    QVERIFY(!theApp->isSyncing());
    QCOMPARE(library()->rowCount(), 0);
    m_store.reset();
    m_folder.reset();
}

void TestOrchestration::firstSignInRefreshesOnce()
{
    QSettings().remove("firstLoginSettingsRefresh"); // as after installation
    // Baseline for the counter, which other tests may already have raised.
    const int calls = firstLoginInfoCalls();

    QVERIFY(signIn());
    QCOMPARE(firstLoginInfoCalls(), calls + 1);
    // One page-1 request means the first sign-in started exactly one refresh.
    QCOMPARE(libraryPageRequests(*m_store, 1), 1);
    // The first sign-in clears the flag and sign-out sets it again, as checked below.
    QCOMPARE(QSettings().value("firstLoginSettingsRefresh").toBool(), false);
    QCOMPARE(library()->rowCount(), 10);
    // Shown only where a tray exists to show it in.
    QCOMPARE(theApp->trayIcon()->isVisible(), QSystemTrayIcon::isSystemTrayAvailable());

    // Signing in again in the same run is no first sign-in.
    QSignalSpy tokens(api(), &RemoteAPI::loginSucceeded);
    api()->doLogin(m_store->simulator().demoAccount().applicationKey);
    QVERIFY(waitForSignals(tokens, 1, WaitMs));
    // Lets any queued reaction to the login run, so a refresh it might start would show up in the
    // checks that follow.
    QCoreApplication::processEvents();
    QVERIFY(!api()->isRefreshing());
    QCOMPARE(libraryPageRequests(*m_store, 1), 1);
    QCOMPARE(firstLoginInfoCalls(), calls + 1);

    // After a sign-out the next sign-in is a first one again.
    theApp->doLogout();
    QCOMPARE(QSettings().value("firstLoginSettingsRefresh").toBool(), true);
    QVERIFY(!theApp->trayIcon()->isVisible());
    QCOMPARE(library()->rowCount(), 0);
    QVERIFY(signIn());
    QCOMPARE(firstLoginInfoCalls(), calls + 2);
    QCOMPARE(libraryPageRequests(*m_store, 1), 2);
    QCOMPARE(library()->rowCount(), 10);
}

void TestOrchestration::syncDownloadsEveryProductOrTheSelection_data()
{
    // "selected" holds library rows to tick; "downloaded" holds indices into the simulator's
    // product list. An empty selection means every product is synced.
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QList<int>>("downloaded");

    const QList<int> every{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    QTest::newRow("nothing selected") << QList<int>() << every;
    QTest::newRow("three of ten selected") << QList<int>{1, 4, 8} << QList<int>{1, 4, 8};
    QTest::newRow("all ten selected") << every << every;
}

void TestOrchestration::syncDownloadsEveryProductOrTheSelection()
{
    QFETCH(QList<int>, selected);
    QFETCH(QList<int>, downloaded);

    QVERIFY(signIn());
    QCOMPARE(library()->rowCount(), 10);
    QStringList selectedIds;
    for (int row : selected) {
        QVERIFY(library()->setData(library()->index(row), true, OnlineLibrary::SelectedForSyncRole));
        // Library rows are mapped to product IDs, and the expected downloads are mapped the same
        // way from the simulator, so the two orders do not have to match.
        selectedIds.append(library()->libraryItem(row)->productId());
    }

    // The sync ends when its last download ends, and only then is the
    // library folder scanned.
    QSignalSpy scanStarted(theApp, &FolionexApplication::libraryScanningStarted);
    // Starts true, so the check below fails if the sync never reports its end.
    bool endedWithDownloadsRunning = true;
    // The lambdas capture locals by reference, which is why they are disconnected right after the
    // sync, before those locals go out of scope.
    connect(theApp, &FolionexApplication::isSyncingChanged, this, [&] {
        if (!theApp->isSyncing())
            endedWithDownloadsRunning = theApp->downloadManager()->isAnyFileDowloading();
    });
    // A QVERIFY2 in a lambda only leaves the lambda, but QTest still records the failure.
    connect(theApp, &FolionexApplication::libraryScanningStarted, this,
            [&] { QVERIFY2(!theApp->isSyncing(), "the scan started during the sync"); });
    const int pagesBefore = libraryPageRequests(*m_store, 1);
    QVERIFY(syncToTheEnd());
    disconnect(theApp, nullptr, this, nullptr);
    QVERIFY(!endedWithDownloadsRunning);
    // A sync runs one library refresh of its own before it queues downloads.
    QCOMPARE(libraryPageRequests(*m_store, 1), pagesBefore + 1);
    QCOMPARE(scanStarted.count(), 1);

    QStringList wanted;
    for (int row : downloaded)
        wanted.append(m_store->simulator().products().at(row).productId);
    for (int row = 0; row < library()->rowCount(); ++row) {
        const LibraryItem* item = library()->libraryItem(row);
        const bool shouldHave = wanted.contains(item->productId());
        for (LibraryFile* file : filesOf(item)) {
            // Selected products end Downloaded with their file on disk; every other product stays
            // Remote and has no local file.
            QCOMPARE(file->status(), shouldHave ? LibraryFile::Downloaded : LibraryFile::Remote);
            QCOMPARE(QFileInfo::exists(file->fullLocalFileName()), shouldHave);
        }
        // The sync's end drops the selection.
        QVERIFY(!item->selectedForSync());
    }
    // The action's label goes back to its idle text once the sync has ended.
    QCOMPARE(theApp->syncAction()->text(), QString("Download all"));
}

void TestOrchestration::syncWithNothingToDownloadEndsAtOnce()
{
    QVERIFY(signIn());
    // The first sync downloads everything, so the second one finds nothing to queue.
    QVERIFY(syncToTheEnd());

    // Everything is downloaded: the sync refreshes, queues nothing and ends
    // without a scan.
    QSignalSpy scanStarted(theApp, &FolionexApplication::libraryScanningStarted);
    QSignalSpy syncing(theApp, &FolionexApplication::isSyncingChanged);
    QSignalSpy refreshed(api(), &RemoteAPI::refreshLibraryFinished);
    theApp->syncAction()->trigger();
    // The label switches at once, before the refresh has answered.
    QCOMPARE(theApp->syncAction()->text(), QString("Stop downloading"));
    QVERIFY(waitForSignals(refreshed, 1, WaitMs));
    QVERIFY(!theApp->isSyncing());
    // Two changes: on when triggered, off after the refresh found nothing to download.
    QCOMPARE(syncing.count(), 2);
    QCOMPARE(theApp->syncAction()->text(), QString("Download all"));
    // Lets a queued scan start if one had been asked for, so a count of zero means none was.
    QCoreApplication::processEvents();
    QCOMPARE(scanStarted.count(), 0);
}

void TestOrchestration::runningRefreshIsNotStartedTwice()
{
    QVERIFY(signIn());
    const int pagesBefore = libraryPageRequests(*m_store, 1);
    // A refresh started by hand and still running when the sync is triggered.
    api()->refreshLibrary(1);
    QVERIFY(api()->isRefreshing());

    theApp->syncAction()->trigger();
    QVERIFY(theApp->isSyncing());
    // Nothing is queued before the refresh that runs has ended.
    QVERIFY(!theApp->downloadManager()->isAnyFileDowloading());
    QTRY_VERIFY_WITH_TIMEOUT(!theApp->isSyncing(), WaitMs);
    // Only the hand-started refresh reached the store; the sync waited for it instead of starting
    // a second.
    QCOMPARE(libraryPageRequests(*m_store, 1), pagesBefore + 1);
    for (LibraryFile* file : allFiles(library()))
        QCOMPARE(file->status(), LibraryFile::Downloaded);
}

void TestOrchestration::syncDuringTitleInformationRefreshesAndEnds()
{
    QVERIFY(signIn());
    const int pagesBefore = libraryPageRequests(*m_store, 1);
    // A file started by hand asks for its product's title information; the
    // store answers it only when the test lets it.
    ReplyFault fault;
    // The fault covers product requests only, and being held, its reply waits in the simulator
    // until it is released.
    fault.pathPrefix = QStringLiteral("/api/v1/products/");
    fault.status = 500;
    fault.held = true;
    m_store->simulator().injectReplyFault(fault);
    api()->getTitleInfo(library()->libraryItem(0)->productId());
    QTRY_COMPARE(m_store->simulator().heldReplies(), 1);
    // The title request counts as a refresh, but not as a library refresh.
    QVERIFY(api()->isRefreshing());
    QVERIFY(!api()->isRefreshingLibrary());

    // The sync starts a refresh of its own, which ends once the title
    // information has come back, and then downloads.
    theApp->syncAction()->trigger();
    QVERIFY(theApp->isSyncing());
    // The sync starts its library refresh even while the title request is still outstanding.
    QVERIFY(api()->isRefreshingLibrary());
    // The library request has to reach the store before the held reply is released.
    QTRY_COMPARE(libraryPageRequests(*m_store, 1), pagesBefore + 1);
    m_store->simulator().releaseHeldReplies();
    QTRY_VERIFY_WITH_TIMEOUT(!theApp->isSyncing(), 30000);
    for (LibraryFile* file : allFiles(library()))
        QCOMPARE(file->status(), LibraryFile::Downloaded);
}

void TestOrchestration::refreshWithoutScanIsClosed()
{
    // A fresh install: the library folder does not exist yet, so the first
    // sign-in's refresh is followed by no scan.
    QSettings().remove("firstLoginSettingsRefresh");
    // The folder is only named, never created.
    theApp->settings()->setLibraryDirectory(m_folder->filePath("Not yet"));
    StoreSimulator& store = m_store->simulator();
    QJsonArray listed;
    // Lists nine of the ten products, so the tenth can arrive later as a new purchase.
    for (int i = 0; i < 9; ++i)
        listed.append(store.productJson(i));
    store.setListedProducts(listed);

    QSignalSpy refreshed(api(), &RemoteAPI::refreshLibraryFinished);
    api()->doLogin(store.demoAccount().applicationKey);
    QVERIFY(waitForSignals(refreshed, 1, WaitMs));
    QCOMPARE(library()->rowCount(), 9);
    QVERIFY(!library()->libraryEmpty());

    // A later purchase is new to the library.
    listed.append(store.productJson(9));
    store.setListedProducts(listed);
    api()->refreshLibrary(1);
    // The spy still holds the first refresh, so a count of two means the second one ended.
    QVERIFY(waitForSignals(refreshed, 2, WaitMs));
    QCOMPARE(library()->rowCount(), 10);
    for (int row = 0; row < library()->rowCount(); ++row) {
        const LibraryItem* item = library()->libraryItem(row);
        // Only the product added between the two refreshes gets the New badge; the nine already
        // known show none.
        QCOMPARE(item->titleBadge(), item->productId() == store.products().at(9).productId ? LibraryItemBadge::New
                                                                                            : LibraryItemBadge::None);
    }
}

void TestOrchestration::refreshEndWritesTheCacheOnAWorker()
{
    // Connected after the application's own reactions to the end.
    bool pendingAtTheEnd = false;
    // Qt calls connected slots in connection order, so this one runs after the application's own
    // reactions to the end of the refresh; savePending then shows that the save was handed to a
    // worker and had not yet finished in line.
    const QMetaObject::Connection ended =
        connect(api(), &RemoteAPI::refreshLibraryFinished, this,
                [this, &pendingAtTheEnd] { pendingAtTheEnd = library()->savePending(); });
    QVERIFY(signIn());
    disconnect(ended);
    QVERIFY(pendingAtTheEnd);
    // The worker has to finish before the cache file's size can be checked.
    library()->waitForSave();
    QVERIFY(QFileInfo(library()->libraryFilePath()).size() > 0);
}

void TestOrchestration::downloadsEndingBeforeTheSyncQueuesDoNotEndIt()
{
    QVERIFY(signIn());
    QSignalSpy refreshed(api(), &RemoteAPI::refreshLibraryFinished);
    theApp->syncAction()->trigger();
    QVERIFY(api()->isRefreshing());
    // The last of some earlier downloads ends while the sync still refreshes.
    emit theApp->downloadManager()->allDownloadsFinished();
    // The sync has queued nothing yet, so that end must not end it.
    QVERIFY(theApp->isSyncing());

    QVERIFY(waitForSignals(refreshed, 1, WaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(!theApp->isSyncing(), WaitMs);
    for (LibraryFile* file : allFiles(library()))
        QCOMPARE(file->status(), LibraryFile::Downloaded);
}

void TestOrchestration::signOutDuringSyncStopsIt()
{
    // Slow transfers, so that the sign-out finds them running.
    for (const SampleProduct& product : m_store->simulator().products()) {
        for (const SampleFile& file : product.files) {
            FileFaults faults;
            // 2048 bytes a second for every file of every product, so the transfers are still
            // running when sign-out comes.
            faults.bytesPerSecond = 2048;
            m_store->simulator().setFileFaults(product.productId, file.bundleId, faults);
        }
    }
    QVERIFY(signIn());
    library()->waitForSave(); // the end of the refresh writes it on a worker
    QVERIFY(QFileInfo::exists(library()->libraryFilePath()));

    // The file states as they were last set before the files went.
    QHash<QString, LibraryFile::Status> lastStatus;
    for (LibraryFile* file : allFiles(library())) {
        // Keyed by product ID and bundle ID rather than by pointer, so the hash stays readable
        // after sign-out clears the library.
        const QString key = file->libraryItem()->productId() + "/" + QString::number(file->bundleId());
        connect(file, &LibraryFile::statusChanged, this,
                [&lastStatus, key](LibraryFile* changed) { lastStatus[key] = changed->status(); });
    }

    theApp->syncAction()->trigger();
    // Waits until at least one transfer is really running, not just until the sync has started.
    QTRY_VERIFY_WITH_TIMEOUT(theApp->downloadManager()->isAnyFileDowloading(), WaitMs);
    QVERIFY(theApp->isSyncing());
    QSignalSpy syncing(theApp, &FolionexApplication::isSyncingChanged);

    theApp->doLogout();

    QVERIFY(!theApp->isSyncing());
    // A single change, sync off, caused by the sign-out.
    QCOMPARE(syncing.count(), 1);
    QVERIFY(!theApp->downloadManager()->isAnyFileDowloading());
    QCOMPARE(theApp->downloadManager()->downloadsRemain(), 0);
    QVERIFY(!lastStatus.isEmpty());
    for (auto it = lastStatus.cbegin(); it != lastStatus.cend(); ++it) {
        // A file cut off by sign-out may end Remote, paused or already Downloaded, but never in
        // any other state.
        QVERIFY2(it.value() == LibraryFile::Remote || it.value() == LibraryFile::DownloadPaused
                     || it.value() == LibraryFile::Downloaded,
                 qPrintable(it.key() + " ended as " + QString::number(it.value())));
    }
    QCOMPARE(library()->rowCount(), 0);
    // Sign-out deletes the account's library cache file as well as the rows.
    QVERIFY(!QFileInfo::exists(library()->libraryFilePath()));
    QVERIFY(!theApp->trayIcon()->isVisible());
    QCOMPARE(QSettings().value("firstLoginSettingsRefresh").toBool(), true);
    QVERIFY(!api()->loggedIn());

    // Nothing of the old account comes back.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QCOMPARE(library()->rowCount(), 0);
    QVERIFY(!QFileInfo::exists(library()->libraryFilePath()));
    // Removes the throttling before cleanup so it does not slow the next tests' downloads.
    m_store->simulator().clearFileFaults();
}

void TestOrchestration::signOutShowsAHiddenWindow()
{
    QVERIFY(signIn());
    // The window is hidden while signed in; sign-out has to bring it back.
    theApp->mainView()->hide();
    theApp->doLogout();
    QVERIFY(theApp->mainView()->isVisible());
}

void TestOrchestration::freeSpaceQuestion_data()
{
    // Each row starts a sync or a selection download, gives the answers in order, and states how
    // often the dialog opened, whether the first product's files arrived and how many
    // isSyncingChanged signals came.
    QTest::addColumn<QString>("operation"); // "sync" or "selection"
    QTest::addColumn<QStringList>("answers"); // "cancel", "try again", "try again with space"
    QTest::addColumn<int>("questions");       // how often the dialog opened
    QTest::addColumn<bool>("downloaded");     // the files of the first product
    QTest::addColumn<int>("syncAnnouncements");

    QTest::newRow("sync cancelled") << "sync" << QStringList{"cancel"} << 1 << false << 1;
    QTest::newRow("sync tried again without space, then cancelled")
        << "sync" << QStringList{"try again", "cancel"} << 2 << false << 1;
    // Downloading through the sync path brings two isSyncingChanged signals, where a cancelled
    // sync brings one.
    QTest::newRow("sync tried again with space") << "sync" << QStringList{"try again with space"} << 1 << true << 2;
    // The selection path never touches the sync state, so it brings no isSyncingChanged signal.
    QTest::newRow("selection cancelled") << "selection" << QStringList{"cancel"} << 1 << false << 0;
    QTest::newRow("selection tried again with space")
        << "selection" << QStringList{"try again", "try again with space"} << 2 << true << 0;
}

void TestOrchestration::freeSpaceQuestion()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, answers);
    QFETCH(int, questions);
    QFETCH(bool, downloaded);
    QFETCH(int, syncAnnouncements);

    QVERIFY(signIn());
    // Only the first product is selected, so the required size is that of its files that are not
    // yet downloaded.
    QVERIFY(library()->setData(library()->index(0), true, OnlineLibrary::SelectedForSyncRole));
    const qint64 required = library()->calcSizeOfSelectedNotDownloadedItems();
    QVERIFY(required > 0);
    // Equal counts as short.
    theApp->freeBytes = required;

    QObject* dialog = rootItem("askFreeSpaceDialog");
    QVERIFY(dialog);
    // Baseline for the QML dialog's open counter, which persists across tests.
    const int opened = dialog->property("openCalls").toInt();
    QSignalSpy syncing(theApp, &FolionexApplication::isSyncingChanged);
    if (operation == "sync")
        theApp->syncAction()->trigger();
    else
        theApp->downloadSelected();
    // The dialog opens during the trigger call itself and shows a non-empty required size.
    QVERIFY(dialog->property("opened").toBool());
    QVERIFY(!dialog->property("requiredSpace").toString().isEmpty());

    for (const QString& answer : answers) {
        // One byte more than the requirement is enough, since an equal figure counts as short.
        if (answer == "try again with space")
            theApp->freeBytes = required + 1;
        // Calls the dialog's own QML functions by name; any answer other than "cancel" tries
        // again.
        QVERIFY(QMetaObject::invokeMethod(dialog, answer == "cancel" ? "cancel" : "tryAgain"));
    }
    // "try again" without more space asks once more, so two answers that both reopen mean two
    // openings.
    QCOMPARE(dialog->property("openCalls").toInt() - opened, questions);
    QVERIFY(!dialog->property("opened").toBool());

    const LibraryItem* first = library()->libraryItem(0);
    if (downloaded) {
        for (LibraryFile* file : filesOf(first))
            QTRY_COMPARE_WITH_TIMEOUT(file->status(), LibraryFile::Downloaded, WaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!theApp->isSyncing(), WaitMs);
    } else {
        QVERIFY(!theApp->isSyncing());
        for (LibraryFile* file : filesOf(first))
            QCOMPARE(file->status(), LibraryFile::Remote);
    }
    QCOMPARE(syncing.count(), syncAnnouncements);
    // A sync that was never announced is not running: the action starts the next one.
    QCOMPARE(theApp->syncAction()->text(), QString("Download all"));
}

void TestOrchestration::scanFolder_data()
{
    // Both paths are relative to the temporary folder; only a real change to another existing
    // folder should start a scan.
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("changed");
    QTest::addColumn<bool>("scanned");

    QTest::newRow("the same folder") << "Library" << "Library" << false;
    QTest::newRow("a trailing separator") << "Library" << "Library/" << false;
    QTest::newRow("a dot part") << "Library" << "./Library" << false;
    QTest::newRow("a parent part") << "Library" << "Other/../Library" << false;
    QTest::newRow("another folder") << "Library" << "Other" << true;
    QTest::newRow("a folder that does not exist") << "Library" << "Missing" << false;
}

void TestOrchestration::scanFolder()
{
    QFETCH(QString, initial);
    QFETCH(QString, changed);
    QFETCH(bool, scanned);

    QVERIFY(signIn());
    // The sync first, so the library and its folder are settled before the rescan is tried.
    QVERIFY(syncToTheEnd());
    QVERIFY(QDir().mkpath(m_folder->filePath("Other")));

    QSignalSpy started(theApp, &FolionexApplication::libraryScanningStarted);
    QSignalSpy finished(theApp, &FolionexApplication::libraryScanningFinished);
    // QTest fails the test if the message is expected but never logged, so the text has to match
    // exactly, quotes included.
    if (changed == "Missing")
        QTest::ignoreMessage(QtDebugMsg,
                             qPrintable("FolionexApplication::launchScanner scan folder does not exist: \""
                                        + m_folder->filePath(changed) + "\""));
    // The changed path is joined with a plain slash, so the trailing separator, the dot part and
    // the parent part reach scanFolder as written, and the application has to see them as the same
    // folder.
    theApp->scanFolder(m_folder->filePath(initial), m_folder->path() + "/" + changed);
    if (scanned) {
        QVERIFY(waitForSignals(started, 1, WaitMs));
        QVERIFY(waitForSignals(finished, 1, WaitMs));
    } else {
        // Lets a queued scan start, if one was asked for, before counting.
        QCoreApplication::processEvents();
        QCOMPARE(started.count(), 0);
        QVERIFY(!theApp->isFolderScanning());
    }
}

void TestOrchestration::errorRoutes_data()
{
    // Each row names the route, its arguments, the product index the error row should carry, and
    // the expected type and text; type -1 means no error is added.
    QTest::addColumn<QString>("route");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<qint64>("index");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");

    QTest::newRow("notifyError") << "notifyError" << QVariantList{1, "disk full", qlonglong(2)} << qint64(2) << 1
                                 << "disk full";
    QTest::newRow("notifyError without a product")
        << "notifyError" << QVariantList{3, "", qlonglong(-1)} << qint64(-1) << 3 << "";
    QTest::newRow("notifyError of an unknown type")
        << "notifyError" << QVariantList{42, "odd", qlonglong(5)} << qint64(5) << 4 << "odd";
    QTest::newRow("download failure") << "downloadFailedForItem" << QVariantList{6, "hash doesn't match"}
                                      << qint64(6) << 0 << "hash doesn't match";
    QTest::newRow("new collection refused")
        << "onCollectionAddingFailed" << QVariantList{"name taken"} << qint64(-1) << 4
        << "Failed to add new collection: name taken";
    QTest::newRow("collection removal refused")
        << "onCollectionRemovalFailed" << QVariantList{"17", "in use"} << qint64(-1) << 4
        << "Failed to remove 'Unknown' collection: in use";
    QTest::newRow("collection rename refused")
        << "onCollectionRenamingFailed" << QVariantList{"17", "too long"} << qint64(-1) << 4
        << "Failed to rename 'Unknown' collection: too long";
    QTest::newRow("product not added to a collection")
        << "onCollectionProductAddingFailed" << QVariantList{"17", "301", "gone"} << qint64(-1) << 4
        << "Failed add product to 'Unknown' collection: gone";
    QTest::newRow("product not removed from a collection")
        << "onCollectionProductRemovalFailed" << QVariantList{"17", "301", "50%1 off"} << qint64(-1) << 4
        << "Failed remove product from 'Unknown' collection: 50%1 off";
    // The simulator's first collection.
    QTest::newRow("removal refused, the collection's name")
        << "onCollectionRemovalFailed" << QVariantList{"8101", "in use"} << qint64(-1) << 4
        << "Failed to remove 'Favourites' collection: in use";
    QTest::newRow("product not added, the collection's name")
        << "onCollectionProductAddingFailed" << QVariantList{"8101", "301", "gone"} << qint64(-1) << 4
        << "Failed add product to 'Favourites' collection: gone";
    QTest::newRow("a failure without a reason adds nothing")
        << "onCollectionRenamingFailed" << QVariantList{"17", ""} << qint64(-1) << -1 << "";
}

void TestOrchestration::errorRoutes()
{
    QFETCH(QString, route);
    QFETCH(QVariantList, arguments);
    QFETCH(qint64, index);
    QFETCH(int, type);
    QFETCH(QString, text);

    QVERIFY(signIn());
    // The 8101 rows need the simulator's collections loaded, or the name would come out as
    // 'Unknown'.
    if (arguments.first() == "8101")
        QTRY_VERIFY_WITH_TIMEOUT(theApp->customCollectionsModel()->collectionById("8101"), WaitMs);
    ErrorsListModel* errors = theApp->errorsListModel();
    // A row of another kind first, so that the route's own row shows.
    errors->addError(LibraryErrorType::DeleteFileError, "placeholder", index);
    const int rows = errors->rowCount();
    QSignalSpy added(errors, &ErrorsListModel::errorAdded);

    if (route == "notifyError") {
        // invokeMethod reaches the route by name, and Q_ARG types have to match the declared
        // parameters, hence qlonglong for the index.
        QVERIFY(QMetaObject::invokeMethod(theApp, "notifyError", Q_ARG(int, arguments.at(0).toInt()),
                                          Q_ARG(QString, arguments.at(1).toString()),
                                          Q_ARG(qlonglong, arguments.at(2).toLongLong())));
    } else if (route == "downloadFailedForItem") {
        // The downloaded item comes from the library row given in the first argument, which
        // matches the expected index.
        emit theApp->downloadManager()->downloadFailedForItem(library()->libraryItem(arguments.at(0).toInt()),
                                                              arguments.at(1).toString());
    } else if (arguments.size() == 1) {
        // The route's name picks the slot; the number of string arguments picks the call form.
        QVERIFY(QMetaObject::invokeMethod(theApp, route.toLatin1().constData(),
                                          Q_ARG(QString, arguments.at(0).toString())));
    } else if (arguments.size() == 2) {
        QVERIFY(QMetaObject::invokeMethod(theApp, route.toLatin1().constData(),
                                          Q_ARG(QString, arguments.at(0).toString()),
                                          Q_ARG(QString, arguments.at(1).toString())));
    } else {
        QVERIFY(QMetaObject::invokeMethod(
            theApp, route.toLatin1().constData(), Q_ARG(QString, arguments.at(0).toString()),
            Q_ARG(QString, arguments.at(1).toString()), Q_ARG(QString, arguments.at(2).toString())));
    }

    // The row count is unchanged: the route's error replaced the placeholder row that had the same
    // index, rather than adding a row beside it.
    QCOMPARE(errors->rowCount(), rows);
    const ErrorRow row = errorAt(errors, index);
    // With no reason, nothing is added and the placeholder keeps its text.
    if (type < 0) {
        QCOMPARE(added.count(), 0);
        QCOMPARE(row.text, QString("placeholder"));
        return;
    }
    QCOMPARE(added.count(), 1);
    QCOMPARE(row.type, type);
    QCOMPARE(row.text, text);
}

void TestOrchestration::collectionFailureTextIsFilledInOnePass()
{
    // Both placeholders are filled in one pass, so a "%2" inside the name or reason is not filled
    // again. With chained QString::arg calls, the name "%2" would be replaced by the reason,
    // giving 'no' instead of '%2'.
    QCOMPARE(FolionexApplication::collectionFailureText("Failed remove product from '%1' collection: %2", "50%1 off",
                                                        "it %2 went"),
             QString("Failed remove product from '50%1 off' collection: it %2 went"));
    QCOMPARE(FolionexApplication::collectionFailureText("Failed to rename '%1' collection: %2", "%2", "no"),
             QString("Failed to rename '%2' collection: no"));
}

void TestOrchestration::failuresOfTheStoreReachTheErrorList()
{
    QVERIFY(signIn());
    ErrorsListModel* errors = theApp->errorsListModel();

    // A failed refresh: a refresh error without text and without product.
    m_store->simulator().failNextRequest(500, ReplyFault::Body::Json, "/api/v1/customers/");
    QSignalSpy refreshed(api(), &RemoteAPI::refreshLibraryFinished);
    api()->refreshLibrary(1);
    QVERIFY(waitForSignals(refreshed, 1, WaitMs));
    // The first argument of the finished signal reports failure.
    QCOMPARE(refreshed.first().first().toBool(), false);
    const ErrorRow refreshError = errorAt(errors, -1);
    QCOMPARE(refreshError.type, int(LibraryErrorType::RefreshLibraryError));
    QCOMPARE(refreshError.text, QString());

    // A download that fails its checksum: a download error on its product's row.
    const int row = 3;
    const LibraryItem* item = library()->libraryItem(row);
    LibraryFile* file = filesOf(item).first();
    FileFaults faults;
    // The simulator serves wrong bytes for this one file, so its checksum check fails and the file
    // ends in DownloadError.
    faults.wrongContent = true;
    m_store->simulator().setFileFaults(item->productId(), file->bundleId(), faults);
    QVERIFY(library()->setData(library()->index(row), true, OnlineLibrary::SelectedForSyncRole));
    theApp->downloadSelected();
    QTRY_COMPARE_WITH_TIMEOUT(file->status(), LibraryFile::DownloadError, WaitMs);
    // The download error sits on the row of the product's library index, with the file's own
    // message.
    const ErrorRow downloadError = errorAt(errors, row);
    QCOMPARE(downloadError.type, int(LibraryErrorType::DownloadError));
    QCOMPARE(downloadError.text, file->errorMessage());
    QVERIFY(!downloadError.text.isEmpty());
    // Transfers have to stop before the faults are cleared and the test ends.
    QTRY_VERIFY_WITH_TIMEOUT(!theApp->downloadManager()->isAnyFileDowloading(), WaitMs);
    m_store->simulator().clearFileFaults();

    // The product's row goes with its product when the library is cleared.
    theApp->doLogout();
    // Type -1 is errorAt's "not found".
    QCOMPARE(errorAt(errors, row).type, -1);
}

void TestOrchestration::failedSavesReachTheErrorListOnce_data()
{
    // Each row makes one kind of save fail and gives the one message it should add.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");

    QTest::newRow("settings") << "settings"
                              << "Your settings could not be saved. Changes apply only until the program closes.";
    QTest::newRow("library cache")
        << "library cache" << "Your library could not be saved to disk. Please check disk free space and write "
                              "permissions.";
    QTest::newRow("collections cache")
        << "collections cache" << "Your collections could not be saved to disk. Please check disk free space and "
                                  "write permissions.";
}

void TestOrchestration::failedSavesReachTheErrorListOnce()
{
    QFETCH(QString, file);
    QFETCH(QString, text);

    CustomCollectionsModel* collections = theApp->customCollectionsModel();
    if (file == "collections cache") {
        // The collections are cached only for a signed-in user.
        QVERIFY(signIn());
        // Collections arrive after sign-in, so the test waits for all of the simulator's lists
        // before saving them.
        QTRY_COMPARE_WITH_TIMEOUT(collections->rowCount(), m_store->simulator().collections().size(), WaitMs);
    }
    // Captures file and collections by value, since it outlives none of them and is called again
    // after the read-only block.
    const auto save = [this, file, collections] {
        if (file == "settings")
            theApp->settings()->save();
        else if (file == "library cache")
            library()->save();
        else
            collections->saveLocal();
    };
    // The file exists, and the last save worked.
    save();
    const QString path = file == "settings"        ? QSettings().fileName()
                         : file == "library cache" ? library()->libraryFilePath()
                                                   : collections->libraryFilePath();
    QVERIFY(QFileInfo::exists(path));
    ErrorsListModel* errors = theApp->errorsListModel();
    QSignalSpy added(errors, &ErrorsListModel::errorAdded);
    {
        const ReadOnlyFile readOnly(path);
        // Some systems or users can still write to a read-only file; the test is skipped there
        // instead of failing.
        if (!readOnly.isReadOnly())
            QSKIP("The file cannot be made read-only here");
        save();
        // Two failed saves, but only one error is expected: repeated failures of the same save are
        // reported once.
        save();
    }
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.at(0).at(0).toString(), text);
    const ErrorRow row = errorAt(errors, -1);
    QCOMPARE(row.type, int(LibraryErrorType::GeneralError));
    QCOMPARE(row.text, text);
    // Once the file is writable again, a save that works adds nothing.
    save();
    QCOMPARE(added.count(), 1);
}

void TestOrchestration::collectionsFollowTheSignedInAccount()
{
    CustomCollectionsModel* collections = theApp->customCollectionsModel();
    QVERIFY(collections);
    // The scenes reach the model through this context property.
    QCOMPARE(theApp->mainView()->rootContext()->contextProperty("customCollectionsModel").value<QObject*>(),
             static_cast<QObject*>(collections));
    // Both pointer types are registered with the meta-type system, which the scenes need to pass
    // collections around.
    QVERIFY(QMetaType::type("Collection*") != QMetaType::UnknownType);
    QVERIFY(QMetaType::type("const Collection*") != QMetaType::UnknownType);
    QCOMPARE(collections->rowCount(), 0);

    // A sign-in reads the account's collections and caches them.
    QVERIFY(signIn());
    const QList<StoreCollection> lists = m_store->simulator().collections();
    QTRY_COMPARE_WITH_TIMEOUT(collections->rowCount(), lists.size(), WaitMs);
    QCOMPARE(collections->collectionAt(0)->name(), lists.first().name);
    // The cache lives in the application data folder under this fixed name.
    const QString cache = theApp->appDataFolder() + "/collections.dat";
    QCOMPARE(collections->libraryFilePath(), cache);
    QVERIFY(QFile::exists(cache));

    // A refused rename reaches the error list with the collection's name.
    ErrorsListModel* errors = theApp->errorsListModel();
    QSignalSpy added(errors, &ErrorsListModel::errorAdded);
    // Only the next collections request fails, with 422; "Unprocessable Entity" in the expected
    // text is that status's reason phrase.
    m_store->simulator().failNextRequest(422, ReplyFault::Body::Json, "/api/vBeta/product_lists/");
    collections->collectionAt(0)->setName("Atlases");
    QVERIFY(waitForSignals(added, 1, WaitMs));
    const ErrorRow row = errorAt(errors, -1);
    QCOMPARE(row.type, int(LibraryErrorType::GeneralError));
    // The message names the collection as it was before the refused rename, not "Atlases".
    QCOMPARE(row.text, "Failed to rename '" + lists.first().name + "' collection: Unprocessable Entity");

    // Signing out leaves nothing of the account's collections.
    theApp->doLogout();
    QCOMPARE(collections->rowCount(), 0);
    // Sign-out deletes the cache file as well as the rows.
    QVERIFY(!QFile::exists(cache));
}

void TestOrchestration::libraryModelFollowsTheLibraryAndTheSelection()
{
    LibrarySortFilterModel* proxy = theApp->librarySortFilterModel();
    QVERIFY(proxy);
    QCOMPARE(theApp->mainView()->rootContext()->contextProperty("libraryModel").value<QObject*>(),
             static_cast<QObject*>(proxy));
    QCOMPARE(proxy->sourceModel(), library());

    // The scenes name the filter kinds through the registered type.
    QQmlComponent kinds(theApp->mainView()->engine());
    // Compiling this snippet proves that the scenes can import the filter enum under this module
    // name and version.
    kinds.setData("import QtQml 2.15\nimport LibraryFilterType 1.0\n"
                  "QtObject { property int all: LibraryFilter.ALL; property int collection: LibraryFilter.CUSTOM_COLLECTION }",
                  QUrl());
    std::unique_ptr<QObject> names(kinds.create());
    QVERIFY2(names, qPrintable(kinds.errorString()));
    QCOMPARE(names->property("all").toInt(), int(LibraryFilterType::ALL));
    QCOMPARE(names->property("collection").toInt(), int(LibraryFilterType::CUSTOM_COLLECTION));

    QVERIFY(signIn());
    QVERIFY(proxy->size() > 0);

    // A selected product in view switches the selection mode on, announced.
    QSignalSpy mode(theApp, &FolionexApplication::isInSelectionModeChanged);
    // Selecting a row the proxy shows is enough to turn selection mode on.
    library()->setData(library()->index(0), true, OnlineLibrary::SelectedForSyncRole);
    QVERIFY(theApp->isInSelectionMode());
    QCOMPARE(mode.count(), 1);

    // Every write of the search text drops the selection, the same text too:
    // one change of the rows that were selected, no reset of the library.
    QSignalSpy libraryResets(library(), &QAbstractItemModel::modelReset);
    QSignalSpy libraryChanges(library(), &QAbstractItemModel::dataChanged);
    // Writing the same text again still counts as a write and drops the selection.
    proxy->setFilterString(proxy->filterString());
    QVERIFY(library()->noneSelected());
    QCOMPARE(libraryResets.count(), 0);
    // The dropped selection is reported as a single dataChanged for row 0, limited to the
    // selection role, with no model reset.
    QCOMPARE(libraryChanges.count(), 1);
    QCOMPARE(libraryChanges.at(0).at(0).toModelIndex().row(), 0);
    QCOMPARE(libraryChanges.at(0).at(1).toModelIndex().row(), 0);
    QCOMPARE(libraryChanges.at(0).at(2).value<QVector<int>>(), QVector<int>{OnlineLibrary::SelectedForSyncRole});
    QVERIFY(!proxy->isAnyFilteredSelected());
    // Only the scenes leave the selection mode; the change is announced anyway.
    QVERIFY(theApp->isInSelectionMode());
    // The mode did not change, yet it is announced a second time.
    QCOMPARE(mode.count(), 2);
    // The shared application would otherwise start the next tests in selection mode.
    theApp->setIsInSelectionMode(false);

    // With nothing selected a keystroke changes nothing in the library.
    libraryChanges.clear();
    proxy->setFilterString("a");
    proxy->setFilterString("ab");
    QCOMPARE(libraryResets.count(), 0);
    QCOMPARE(libraryChanges.count(), 0);

    // The collection scenes choose a collection from QML.
    QTRY_VERIFY_WITH_TIMEOUT(theApp->customCollectionsModel()->rowCount() > 0, WaitMs);
    // The expression runs in the main view's context, so it sees the same context properties the
    // scenes use.
    QQmlExpression choose(theApp->mainView()->rootContext(), nullptr,
                          "libraryModel.filter = 4; libraryModel.setCustomCollectionFilter(customCollectionsModel.collectionAt(0))");
    choose.evaluate();
    QVERIFY2(!choose.hasError(), qPrintable(choose.error().toString()));
    QCOMPARE(proxy->customCollectionFilter(), theApp->customCollectionsModel()->collectionAt(0));
    QCOMPARE(proxy->filter(), LibraryFilterType::CUSTOM_COLLECTION);
    // The filter goes back to all products, so later tests are not left filtering by a collection.
    proxy->setFilter(LibraryFilterType::ALL);

    // Signing out empties the search text.
    theApp->doLogout();
    // The proxy also shows no rows once the library is empty.
    QCOMPARE(proxy->filterString(), QString());
    QCOMPARE(proxy->size(), 0);
}

void TestOrchestration::collectionModelsFollowTheLibraryAndTheScenes()
{
    QQmlContext* context = theApp->mainView()->rootContext();
    ManageCollectionsModel* checkList = theApp->manageCollectionsModel();
    QVERIFY(checkList);
    QCOMPARE(context->contextProperty("manageCollectionsModel").value<QObject*>(), static_cast<QObject*>(checkList));
    QCOMPARE(context->contextProperty("libraryFilterModel").value<QObject*>(),
             static_cast<QObject*>(theApp->libraryFilterModel()));
    QCOMPARE(context->contextProperty("bookDetailsProductSource").value<QObject*>(),
             static_cast<QObject*>(theApp->bookDetailsProductSource()));

    // The library's selection is the check list's source until a details
    // scene asks for its product.
    QCOMPARE(checkList->productsSource(), theApp->libraryProductsSource());
    QVERIFY(!theApp->isBookDetailsProductSourceActivated());
    QVERIFY(!theApp->property("useBookDetailsProductSource").toBool());

    QVERIFY(signIn());
    // The counts follow the library's changes at most a few times a second.
    QTRY_COMPARE_WITH_TIMEOUT(theApp->libraryFilterModel()->index(0, 0).data().toString(),
                              QStringLiteral("All (%1)").arg(library()->rowCount()), WaitMs);
    library()->setData(library()->index(0), true, OnlineLibrary::SelectedForSyncRole);
    // One selected row gives the library's products source exactly one ID.
    QCOMPARE(theApp->libraryProductsSource()->productIds().size(), 1);

    QSignalSpy switched(theApp, &FolionexApplication::collectionProductsSourceChanged);
    // Writing the QML-facing property switches sources and announces it once.
    QVERIFY(theApp->setProperty("useBookDetailsProductSource", true));
    QCOMPARE(switched.count(), 1);
    QVERIFY(theApp->isBookDetailsProductSourceActivated());
    QCOMPARE(checkList->productsSource(), theApp->bookDetailsProductSource());
    // Turning it on again while already on announces nothing; only a real change does.
    theApp->activateBookDetailsProductSource(true);
    QCOMPARE(switched.count(), 1);
    theApp->activateBookDetailsProductSource(false);
    QCOMPARE(switched.count(), 2);
    QCOMPARE(checkList->productsSource(), theApp->libraryProductsSource());
    // Selecting a row turned selection mode on, and the shared application must not keep it.
    theApp->setIsInSelectionMode(false);
}

void TestOrchestration::endToEndSignInAndSync()
{
    m_store.reset(); // it puts the store's addresses back as they were before it
    // The store's default catalogue and demo account, not the ten-product library.
    m_store = std::make_unique<TestStore>();
    QVERIFY(m_store->isRunning());
    const StoreAccount account = m_store->simulator().demoAccount();

    // The sign-in scene's road: check the credentials, get the key, sign in with it.
    QSignalSpy validated(api(), &RemoteAPI::validationLoginSucceeded);
    QSignalSpy keyed(api(), &RemoteAPI::getKeySucceeded);
    QSignalSpy loggedIn(api(), &RemoteAPI::loginSucceeded);
    QSignalSpy refreshed(api(), &RemoteAPI::refreshLibraryFinished);
    // Checks the credentials, gets the key, then signs in with the key the signal carried, as the
    // sign-in scene does.
    api()->validateLogin(account.email, account.password);
    QVERIFY(waitForSignals(validated, 1, WaitMs));
    api()->doGetKey(account.email, account.password);
    QVERIFY(waitForSignals(keyed, 1, WaitMs));
    api()->doLogin(keyed.first().first().toString());
    QVERIFY(waitForSignals(loggedIn, 1, WaitMs));
    QVERIFY(waitForSignals(refreshed, 1, WaitMs));

    QVERIFY(syncToTheEnd());

    const QVector<SampleProduct> products = m_store->simulator().products();
    QCOMPARE(library()->rowCount(), products.size());
    int files = 0;
    for (const SampleProduct& product : products) {
        const LibraryItem* item = nullptr;
        // Matches by product ID, not by row position.
        for (int row = 0; row < library()->rowCount() && !item; ++row) {
            if (library()->libraryItem(row)->productId() == product.productId)
                item = library()->libraryItem(row);
        }
        QVERIFY2(item, qPrintable(product.productId));
        QCOMPARE(item->filesModel()->rowCount(), product.files.size());
        for (LibraryFile* file : filesOf(item)) {
            QCOMPARE(file->status(), LibraryFile::Downloaded);
            // Each file on disk has to match the checksum the simulator knows for its product and
            // bundle.
            QCOMPARE(md5OfFile(file->fullLocalFileName()),
                     m_store->simulator().fileChecksum(product.productId, file->bundleId()));
            ++files;
        }
    }
    // More files than products: at least one product brings more than one file.
    QVERIFY(files > products.size());
}

int main(int argc, char** argv)
{
    // While the process has one thread.
    ReadOnlyFile::prepareProcess();
    // The run starts from an empty profile, so no earlier settings or sign-in carry over.
    startWithEmptyProfile();
    int status = 0;
    {
        // The login lives in memory only: tests never share the user's keyring.
        TestedApplication app(argc, argv, std::make_unique<MemoryCredentialStore>());
        // Cleared before the application is destroyed, so nothing can reach it afterwards through
        // this pointer.
        theApp = &app;
        TestOrchestration test;
        // argc and argv go on to QTest, so test selection and output options still work.
        status = QTest::qExec(&test, argc, argv);
        theApp = nullptr;
    }
    return status;
}

#include "tst_orchestration.moc"
