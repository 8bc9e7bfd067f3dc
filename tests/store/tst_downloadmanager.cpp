/*
 * Tests the download manager's queue and running set against a local store simulator, through real
 * downloads. init gives each test a fresh temporary folder, a simulated store with six products
 * and a 10 ms link poll interval; each test then calls startBed to build the manager, its settings
 * and its API, signed in or not. Files are added from products, queued with addFileInState, and
 * followed through their statusChanged signals and the manager's signals. recordStarts keeps the
 * order in which files enter Downloading, which is how the ordering tests read the queue. cleanup
 * tears the objects down in reverse and restores the default poll interval, since that interval is
 * set through a static call.
 */
#include "downloadtestbed.h"
#include "messagecapture.h"
#include "teststore.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

using Status = LibraryFile::Status;

// Both Downloaded and DownloadError end a download, so the waits below stop on either. A paused,
// queued or remote file is not final.
bool isFinal(const LibraryFile* file)
{
    return file->status() == LibraryFile::Downloaded || file->status() == LibraryFile::DownloadError;
}

// Builds a reply edit for addProduct that sets the product's purchase date, which is the queue's
// sort key. The date is captured by value, so the edit still holds it when addProduct applies it
// later.
std::function<void(QJsonObject&)> purchasedOn(const QString& date)
{
    return [date](QJsonObject& reply) { reply.insert(QStringLiteral("date_purchased"), date); };
}

} // namespace

// The download queue and the running set, with real downloads from the store
// simulator: order, limit, sign-in, the order of the signals around a file
// that leaves Downloading, stopping a sync, leaving DownloadError.
class tst_DownloadManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sameStateChangesNothing_data();
    void sameStateChangesNothing();
    void queueOrder_data();
    void queueOrder();
    void limitWhileSignedIn();
    void nothingStartsWhileSignedOut();
    void fileChangedBehindTheManagerIsDropped();
    void signalsAroundTheEndOfADownload_data();
    void signalsAroundTheEndOfADownload();
    void stopSyncPausesOrResets();
    void folderFailuresDoNotNest();
    void leavingErrorDeletesTheLocalCopy();
    void syncingProgressFollowsTheBytes();
    void quitKeepsStatesForTheNextStart();
    void heldQueueStartsNothingUntilReleased();
    void quitWhileHeldKeepsStates();
    void fileDestroyedWhileQueuedIsDropped_data();
    void fileDestroyedWhileQueuedIsDropped();

private:
    // Needs m_store and m_dir from init, so it can only run inside a test function. The flag
    // decides whether the bed's API starts signed in.
    void startBed(bool signedIn);
    // Records the files in the order they enter Downloading.
    void recordStarts(const QList<LibraryFile*>& files);

    // cleanup resets these three in the reverse of their creation order.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestStore> m_store;
    std::unique_ptr<DownloadTestBed> m_bed;
    // Filled by the handlers recordStarts connects and emptied in init, so each test and each data
    // row starts from an empty list.
    QList<LibraryFile*> m_starts;
};

void tst_DownloadManager::initTestCase()
{
    // Failure messages are compared as English text below, so the English texts must be in place.
    QVERIFY(installEnglishTexts());
    // QSignalSpy and queued connections need this type registered to carry downloadFailedForItem's
    // item argument.
    qRegisterMetaType<LibraryItem*>();
}

void tst_DownloadManager::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Six products in the simulated store. The tests add at most six of them, indexes 0 to 5.
    m_store = std::make_unique<TestStore>(TestStore::smallLibrary(6));
    QVERIFY(m_store->isRunning());
    // Link polls 10 ms apart keep the waits short. stopSyncPausesOrResets relies on this spacing
    // when it waits 50 ms for polls that must not come.
    Downloader::setPollInterval(10);
    m_starts.clear();
}

void tst_DownloadManager::cleanup()
{
    // The bed goes first, since it was made from the store's simulator and the folder path. The
    // folder goes last, as the downloaded files live in it.
    m_bed.reset();
    m_store.reset();
    m_dir.reset();
    // The interval is set through a static call, so without this reset the 10 ms value would
    // outlast the test.
    Downloader::setPollInterval(Downloader::defaultPollInterval);
}

void tst_DownloadManager::startBed(bool signedIn)
{
    m_bed = std::make_unique<DownloadTestBed>(m_store->simulator(), m_dir->path(), signedIn);
}

void tst_DownloadManager::recordStarts(const QList<LibraryFile*>& files)
{
    for (LibraryFile* file : files) {
        // Every entry into Downloading is appended, so a file that started twice would appear
        // twice and break the order comparisons.
        connect(file, &LibraryFile::statusChanged, this, [this](LibraryFile* f) {
            if (f->status() == LibraryFile::Downloading)
                m_starts.append(f);
        });
    }
}

void tst_DownloadManager::sameStateChangesNothing_data()
{
    QTest::addColumn<int>("state");
    QTest::newRow("Remote") << int(LibraryFile::Remote);
    QTest::newRow("Queued") << int(LibraryFile::Queued);
    QTest::newRow("DownloadPaused") << int(LibraryFile::DownloadPaused);
}

// Asking a file for the state it already has must emit nothing and leave the remaining count as it
// was.
void tst_DownloadManager::sameStateChangesNothing()
{
    QFETCH(int, state);
    // Signed out, so the Queued row stays Queued instead of starting a download between the two
    // calls.
    startBed(false);
    LibraryFile* file = DownloadTestBed::file(m_bed->addProduct(0));
    DownloadManager* manager = m_bed->manager();
    manager->addFileInState(file, state);
    QCOMPARE(int(file->status()), state);

    QSignalSpy changed(file, &LibraryFile::statusChanged);
    QSignalSpy remain(manager, &DownloadManager::downloadsRemainChanged);
    QSignalSpy progress(manager, &DownloadManager::syncingProgressChanged);
    const int before = manager->downloadsRemain();
    manager->addFileInState(file, state);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(remain.count(), 0);
    QCOMPARE(progress.count(), 0);
    QCOMPARE(manager->downloadsRemain(), before);
}

void tst_DownloadManager::queueOrder_data()
{
    QTest::addColumn<QStringList>("dates");     // purchase dates, in the order queued
    QTest::addColumn<QList<int>>("startOrder"); // indexes into dates
    QTest::addColumn<bool>("held");             // queued while held, as at a start, then released

    for (const bool held : {false, true}) {
        const auto row = [held](const char* name) {
            // Each data row appears twice, plain and with ", held" added to its name. The lambda
            // returns a pointer to the new row, so *row(...) can take the streamed values.
            return &QTest::newRow(qPrintable(QString::fromLatin1(name) + (held ? ", held" : "")));
        };
        *row("May, June, May") << QStringList{"2024-05-10 10:00:00", "2024-06-02 09:00:00", "2024-05-10 10:00:00"}
                               << QList<int>{1, 0, 2} << held;
        *row("newest first across years")
            << QStringList{"2023-12-31 23:59:59", "2024-01-01 00:00:00", "2022-06-01 12:00:00", "2024-01-01 00:00:00"}
            << QList<int>{1, 3, 0, 2} << held;
        *row("no date waits for the dated") << QStringList{"", "2021-03-03 03:03:03", ""} << QList<int>{1, 0, 2}
                                            << held;
        *row("already in order") << QStringList{"2024-06-02 09:00:00", "2024-05-10 10:00:00", "2024-05-10 10:00:00"}
                                 << QList<int>{0, 1, 2} << held;
        // Letters compare without regard to their case: "b" and "B" are the
        // same key, after "a" in either case.
        *row("letters without their case") << QStringList{"2024-05-10a", "2024-05-10B", "2024-05-10b"}
                                           << QList<int>{1, 2, 0} << held;
        *row("letters beside digits") << QStringList{"2024-05-10 10:00:00", "2024-05-10A", "2024-05-10 09:00:00"}
                                      << QList<int>{1, 0, 2} << held;
    }
}

void tst_DownloadManager::queueOrder()
{
    QFETCH(QStringList, dates);
    QFETCH(QList<int>, startOrder);
    QFETCH(bool, held);

    startBed(false);
    // With one slot, files start one at a time, so m_starts holds the complete pick order.
    m_bed->settings()->setSimultaneousDownloads(1);
    QList<LibraryFile*> files;
    for (int i = 0; i < dates.size(); ++i)
        files.append(DownloadTestBed::file(m_bed->addProduct(i, purchasedOn(dates.at(i)))));
    recordStarts(files);
    DownloadManager* manager = m_bed->manager();
    // Held rows queue with the queue held and release it before sign-in. The resulting order must
    // match the unheld rows.
    if (held)
        manager->holdQueue();
    for (LibraryFile* file : files)
        manager->addFileInState(file, LibraryFile::Queued);
    if (held)
        manager->releaseQueue();
    // While signed out, each queued file counts as remaining, but none has started.
    QCOMPARE(manager->downloadsRemain(), files.size());
    QVERIFY(m_starts.isEmpty());

    // A sign-in alone starts nothing; the next pick does.
    m_bed->api()->doLogin(m_store->simulator().demoAccount().applicationKey);
    QVERIFY(DownloadTestBed::waitFor([this] { return m_bed->api()->loggedIn(); }));
    QVERIFY(m_starts.isEmpty());
    // Only this explicit pick, after sign-in, starts the queue. With one slot, each later start
    // follows the end of the previous download.
    manager->pickDownloadsFromQueue();
    QVERIFY(DownloadTestBed::waitFor([&] { return std::all_of(files.begin(), files.end(), isFinal); }));

    QList<int> started;
    for (LibraryFile* file : qAsConst(m_starts))
        started.append(files.indexOf(file));
    QCOMPARE(started, startOrder);
    for (LibraryFile* file : qAsConst(files))
        QCOMPARE(file->status(), LibraryFile::Downloaded);
}

void tst_DownloadManager::limitWhileSignedIn()
{
    startBed(true);
    // Three slots is the default this test depends on; it is never set here.
    QCOMPARE(m_bed->settings()->simultaneousDownloads(), 3);
    const QStringList dates{"2024-02-01 00:00:00", "2024-01-01 00:00:00", "2024-03-01 00:00:00",
                            "2023-01-01 00:00:00", "2024-12-01 00:00:00"};
    QList<LibraryFile*> files;
    for (int i = 0; i < dates.size(); ++i)
        files.append(DownloadTestBed::file(m_bed->addProduct(i, purchasedOn(dates.at(i)))));
    recordStarts(files);
    DownloadManager* manager = m_bed->manager();
    QSignalSpy finished(manager, &DownloadManager::allDownloadsFinished);

    for (LibraryFile* file : files)
        manager->addFileInState(file, LibraryFile::Queued);
    // The first three start as they are queued, whatever their dates.
    QCOMPARE(m_starts, (QList<LibraryFile*>{files.at(0), files.at(1), files.at(2)}));
    QCOMPARE(files.at(3)->status(), LibraryFile::Queued);
    QCOMPARE(files.at(4)->status(), LibraryFile::Queued);
    QCOMPARE(manager->downloadsRemain(), 5);
    QVERIFY(manager->isAnyFileDowloading());

    QVERIFY(DownloadTestBed::waitFor([&] { return std::all_of(files.begin(), files.end(), isFinal); }));
    // A freed slot goes to the newer of the two waiting files.
    QCOMPARE(m_starts.size(), 5);
    // Files 3 (2023-01-01) and 4 (2024-12-01) waited. The newer one, 4, takes the first freed slot
    // and 3 takes the next.
    QCOMPARE(m_starts.at(3), files.at(4));
    QCOMPARE(m_starts.at(4), files.at(3));
    for (LibraryFile* file : qAsConst(files))
        QCOMPARE(file->status(), LibraryFile::Downloaded);
    // allDownloadsFinished is emitted once, after the last of the five, not once per file.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(manager->downloadsRemain(), 0);
    QVERIFY(!manager->isAnyFileDowloading());
}

void tst_DownloadManager::nothingStartsWhileSignedOut()
{
    startBed(false);
    QList<LibraryFile*> files{DownloadTestBed::file(m_bed->addProduct(0)), DownloadTestBed::file(m_bed->addProduct(1))};
    DownloadManager* manager = m_bed->manager();
    QSignalSpy remain(manager, &DownloadManager::downloadsRemainChanged);
    for (LibraryFile* file : files)
        manager->addFileInState(file, LibraryFile::Queued);
    manager->pickDownloadsFromQueue();

    for (LibraryFile* file : files)
        QCOMPARE(file->status(), LibraryFile::Queued);
    QCOMPARE(manager->downloadsRemain(), 2);
    // One downloadsRemainChanged for each file queued, and none from the pick, because nothing
    // started.
    QCOMPARE(remain.count(), 2);
    // -1 is the progress value while no file is downloading.
    QCOMPARE(manager->syncingProgress(), -1);
    QVERIFY(!manager->isAnyFileDowloading());
    // No link request reached the store while signed out.
    QVERIFY(m_store->simulator().requests(QStringLiteral("/api/v1/file_tasks")).isEmpty());
}

void tst_DownloadManager::fileChangedBehindTheManagerIsDropped()
{
    startBed(false);
    // found has the newer date, so it would be picked first if the manager still took it from the
    // queue.
    LibraryFile* found = DownloadTestBed::file(m_bed->addProduct(0, purchasedOn("2024-06-01 00:00:00")));
    LibraryFile* other = DownloadTestBed::file(m_bed->addProduct(1, purchasedOn("2024-01-01 00:00:00")));
    DownloadManager* manager = m_bed->manager();
    manager->addFileInState(found, LibraryFile::Queued);
    manager->addFileInState(other, LibraryFile::Queued);
    // A folder scan finds the queued file's content and marks it directly.
    QVERIFY(found->update(LibraryFile::Downloaded, m_bed->settings()->libraryDirectory(), found->serverFileName(),
                          m_bed->checksum(found)));

    m_bed->api()->doLogin(m_store->simulator().demoAccount().applicationKey);
    QVERIFY(DownloadTestBed::waitFor([this] { return m_bed->api()->loggedIn(); }));
    manager->pickDownloadsFromQueue();
    // The pick passes over found, now Downloaded, and gives the one slot to other. Only other
    // still counts as remaining.
    QCOMPARE(found->status(), LibraryFile::Downloaded);
    QCOMPARE(other->status(), LibraryFile::Downloading);
    QCOMPARE(manager->downloadsRemain(), 1);
    QVERIFY(DownloadTestBed::waitFor([other] { return isFinal(other); }));
    QCOMPARE(other->status(), LibraryFile::Downloaded);
}

void tst_DownloadManager::signalsAroundTheEndOfADownload_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("events");

    // Expected order: a failure report while the file is still Downloading, then
    // allDownloadsFinished while still Downloading, and only then the final status. A verified
    // download has no failure report.
    QTest::newRow("verified") << "" << QStringList{"all finished while Downloading", "Downloaded"};
    QTest::newRow("checksum mismatch")
        << "wrong content"
        << QStringList{"failed while Downloading: Download error: hash doesn't match.", "all finished while Downloading",
                       "DownloadError"};
    QTest::newRow("no checksum listed")
        << "no checksums"
        << QStringList{"failed while Downloading: File hash not returned from server for <name>",
                       "all finished while Downloading", "DownloadError"};
}

void tst_DownloadManager::signalsAroundTheEndOfADownload()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, events);

    startBed(true);
    const bool noChecksums = fault == QLatin1String("no checksums");
    // For the "no checksums" row only, the reply lists the first file with an empty checksums
    // array, so the client gets no hash to check against.
    LibraryFile* file = DownloadTestBed::file(m_bed->addProduct(0, [noChecksums](QJsonObject& reply) {
        if (!noChecksums)
            return;
        QJsonArray files = reply.value(QStringLiteral("files")).toArray();
        QJsonObject first = files.at(0).toObject();
        first.insert(QStringLiteral("checksums"), QJsonArray());
        files.replace(0, first);
        reply.insert(QStringLiteral("files"), files);
    }));
    FileFaults faults;
    faults.wrongContent = fault == QLatin1String("wrong content");
    faults.emptyChecksums = noChecksums;
    // The simulator applies the faults to this product and bundle: wrong bytes for one row, empty
    // checksums for the other.
    m_store->simulator().setFileFaults(file->libraryItem()->productId(), file->bundleId(), faults);
    DownloadManager* manager = m_bed->manager();
    QStringList seen;
    const auto statusName = [](Status status) {
        // Records a status by its enum key name, such as "Downloading", so it can be compared as
        // text.
        return QString::fromLatin1(QMetaEnum::fromType<Status>().valueToKey(status));
    };
    connect(manager, &DownloadManager::allDownloadsFinished, this,
            [&] { seen.append(QStringLiteral("all finished while ") + statusName(file->status())); });
    // The comparison inside the handler fails the test if the report names any other product.
    connect(manager, &DownloadManager::downloadFailedForItem, this, [&](LibraryItem* item, const QString& message) {
        QCOMPARE(item, file->libraryItem());
        seen.append(QStringLiteral("failed while %1: %2").arg(statusName(file->status()), message));
    });
    connect(file, &LibraryFile::statusChanged, this, [&](LibraryFile* f) {
        // Queued and Downloading are left out, so only the final status appears in the list.
        if (f->status() != LibraryFile::Queued && f->status() != LibraryFile::Downloading)
            seen.append(statusName(f->status()));
    });

    manager->addFileInState(file, LibraryFile::Queued);
    QVERIFY(DownloadTestBed::waitFor([file] { return isFinal(file); }));
    // The expected message contains the server file name, which is only known once the product has
    // been added.
    events.replaceInStrings(QStringLiteral("<name>"), file->serverFileName());
    QCOMPARE(seen, events);
    QCOMPARE(manager->downloadsRemain(), 0);
}

void tst_DownloadManager::stopSyncPausesOrResets()
{
    startBed(true);
    StoreSimulator& store = m_store->simulator();
    // Running in its transfer, running while its link is prepared, queued.
    LibraryFile* transferring = DownloadTestBed::file(m_bed->addProduct(0, purchasedOn("2024-03-01 00:00:00")));
    LibraryFile* linking = DownloadTestBed::file(m_bed->addProduct(1, purchasedOn("2024-02-01 00:00:00")));
    LibraryFile* queued = DownloadTestBed::file(m_bed->addProduct(2, purchasedOn("2024-01-01 00:00:00")));
    m_bed->settings()->setSimultaneousDownloads(2);
    FileFaults slow;
    // At 100000 bytes a second, on its first transfer only, the file is still mid-transfer when
    // the sync stops.
    slow.bytesPerSecond = 100000;
    slow.transfers = 1;
    store.setFileFaults(transferring->libraryItem()->productId(), transferring->bundleId(), slow);
    FileFaults never;
    never.pollsBeforeComplete = -1;
    store.setFileFaults(linking->libraryItem()->productId(), linking->bundleId(), never);
    DownloadManager* manager = m_bed->manager();
    for (LibraryFile* file : {transferring, linking, queued})
        manager->addFileInState(file, LibraryFile::Queued);
    QCOMPARE(queued->status(), LibraryFile::Queued);
    QVERIFY(DownloadTestBed::waitFor([transferring] { return transferring->downloadedSize() > 0; }));
    // These waits make sure bytes are on disk and link polls have begun before the stop, so each
    // file is in the stage the test describes.
    QVERIFY(DownloadTestBed::waitFor([&store] { return !store.requests(QStringLiteral("/api/v1/file_tasks/")).isEmpty(); }));

    QSignalSpy remain(manager, &DownloadManager::downloadsRemainChanged);
    QSignalSpy finished(manager, &DownloadManager::allDownloadsFinished);
    // Expected: the file that has bytes pauses, the one still getting its link and the queued one
    // go back to Remote, and remaining drops to 0 with one signal and no allDownloadsFinished.
    manager->stopSync();
    QCOMPARE(transferring->status(), LibraryFile::DownloadPaused);
    QCOMPARE(linking->status(), LibraryFile::Remote);
    QCOMPARE(queued->status(), LibraryFile::Remote);
    QCOMPARE(manager->downloadsRemain(), 0);
    QCOMPARE(remain.count(), 1);
    QCOMPARE(finished.count(), 0);
    QVERIFY(!manager->isAnyFileDowloading());
    QCOMPARE(manager->syncingProgress(), -1);

    // The paused file resumes where it stopped; the stopped link chain polls
    // no more while it does (its polls were 10 ms apart).
    const qint64 written = transferring->downloadedSize();
    // The log is cleared so the first /downloads/ request below is the resume itself.
    store.clearRequestLog();
    manager->addFileInState(transferring, LibraryFile::Queued);
    QVERIFY(DownloadTestBed::waitFor([transferring] { return isFinal(transferring); }));
    QCOMPARE(transferring->status(), LibraryFile::Downloaded);
    // The resume asks for the bytes from the written count onward, for example "bytes=30000-" if
    // 30000 were on disk. The MD5 check then confirms the joined file is whole.
    QCOMPARE(store.requests(QStringLiteral("/downloads/")).first().header("Range"),
             "bytes=" + QByteArray::number(written) + '-');
    QCOMPARE(DownloadTestBed::md5Of(transferring->fullLocalFileName()), m_bed->checksum(transferring));
    // 50 ms spans five 10 ms polls. An empty poll log shows the stopped link chain ended.
    QTest::qWait(50);
    QVERIFY(store.requests(QStringLiteral("/api/v1/file_tasks/")).isEmpty());
}

void tst_DownloadManager::folderFailuresDoNotNest()
{
    startBed(true);
    // The library folder cannot be made: a plain file stands in its path.
    QFile blocker(m_dir->path() + QStringLiteral("/blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The library folder would be made inside a plain file, so creating it fails for every file.
    m_bed->settings()->setLibraryDirectory(blocker.fileName() + QStringLiteral("/Library"));
    const int count = 3000;
    // The reply lists 3000 small files for one product, so every one of them fails on the folder
    // in turn.
    LibraryItem* item = m_bed->addProduct(0, [count](QJsonObject& reply) {
        QJsonArray files;
        for (int i = 0; i < count; ++i) {
            files.append(QJsonObject{{"filename", QStringLiteral("Handout %1.pdf").arg(i)},
                                     {"bundle_id", 100000 + i},
                                     {"raw_filesize_bytes", 1000},
                                     {"last_modified", "2024-01-01T00:00:00+00:00"}});
        }
        reply.insert(QStringLiteral("files"), files);
    });
    QCOMPARE(item->filesModel()->count(), count);
    DownloadManager* manager = m_bed->manager();
    QSignalSpy finished(manager, &DownloadManager::allDownloadsFinished);
    int failures = 0;
    QString message;
    // Where each report's handler runs on the stack: a failure that started
    // the next file from inside itself would nest deeper each time.
    quintptr deepest = ~quintptr(0);
    quintptr shallowest = 0;
    connect(manager, &DownloadManager::downloadFailedForItem, this, [&](LibraryItem*, const QString& text) {
        ++failures;
        message = text;
        // Its address marks where this handler's frame sits on the stack.
        const char marker = 0;
        deepest = std::min(deepest, quintptr(&marker));
        shallowest = std::max(shallowest, quintptr(&marker));
    });

    item->filesModel()->downloadAll();
    // Allows up to 120 seconds for all 3000 reports.
    QVERIFY(DownloadTestBed::waitFor([&] { return failures == count; }, 120000));
    QCOMPARE(message, QStringLiteral("Failed to create path to store file: ") + m_bed->settings()->libraryDirectory()
                          + QLatin1Char('/') + item->filesModel()->libraryFile(0)->subdirToDownloadFile());
    // If each failure started the next file from inside itself, 3000 frames would stack up, far
    // beyond 64 KiB of spread.
    QVERIFY2(shallowest - deepest < 64 * 1024, qPrintable(QString::number(shallowest - deepest)));
    for (int i = 0; i < count; ++i)
        QCOMPARE(item->filesModel()->libraryFile(i)->status(), LibraryFile::DownloadError);
    // One allDownloadsFinished after all 3000 failures. The empty request log shows none of them
    // reached the store for a link.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(manager->downloadsRemain(), 0);
    QVERIFY(m_store->simulator().requests(QStringLiteral("/api/v1/file_tasks")).isEmpty());
}

void tst_DownloadManager::leavingErrorDeletesTheLocalCopy()
{
    startBed(true);
    LibraryFile* file = DownloadTestBed::file(m_bed->addProduct(0));
    FileFaults cut;
    // The connection is cut after 30000 bytes on the first transfer only. The partial file stays
    // on disk in DownloadError.
    cut.dropAfterBytes = 30000;
    cut.transfers = 1;
    m_store->simulator().setFileFaults(file->libraryItem()->productId(), file->bundleId(), cut);
    DownloadManager* manager = m_bed->manager();
    manager->addFileInState(file, LibraryFile::Queued);
    QVERIFY(DownloadTestBed::waitFor([file] { return isFinal(file); }));
    QCOMPARE(file->status(), LibraryFile::DownloadError);
    const QString partial = file->fullLocalFileName();
    QVERIFY(QFile::exists(partial));

    // Asking Downloaded of a failed file changes nothing.
    QSignalSpy changed(file, &LibraryFile::statusChanged);
    // Downloaded is not accepted from DownloadError; only the move to Remote below changes the
    // file.
    manager->addFileInState(file, LibraryFile::Downloaded);
    QCOMPARE(file->status(), LibraryFile::DownloadError);
    QCOMPARE(changed.count(), 0);

    // Counts log messages so the test can check the delete was logged exactly once.
    MessageCapture log;
    manager->addFileInState(file, LibraryFile::Remote);
    QCOMPARE(file->status(), LibraryFile::Remote);
    QVERIFY(!QFile::exists(partial));
    QCOMPARE(log.count(QStringLiteral("LibraryFile: Delete file: ")), 1);
    // Leaving DownloadError resets the byte count and removes the partial file, so the next
    // download has nothing to resume.
    QCOMPARE(file->downloadedSize(), qint64(0));
    QCOMPARE(changed.count(), 1);

    // Downloaded again from its start.
    m_store->simulator().clearRequestLog();
    manager->addFileInState(file, LibraryFile::Queued);
    QVERIFY(DownloadTestBed::waitFor([file] { return isFinal(file); }));
    QCOMPARE(file->status(), LibraryFile::Downloaded);
    // No Range header: after the reset, the file is fetched again from its first byte.
    QVERIFY(!m_store->simulator().requests(QStringLiteral("/downloads/")).first().hasHeader("Range"));
}

void tst_DownloadManager::syncingProgressFollowsTheBytes()
{
    startBed(true);
    LibraryFile* file = DownloadTestBed::file(m_bed->addProduct(0));
    FileFaults slow;
    // 2000000 bytes a second spreads the transfer over several progress updates, so values
    // strictly between 0 and 100 appear.
    slow.bytesPerSecond = 2000000;
    m_store->simulator().setFileFaults(file->libraryItem()->productId(), file->bundleId(), slow);
    DownloadManager* manager = m_bed->manager();
    QCOMPARE(manager->syncingProgress(), -1);
    QList<int> values;
    connect(manager, &DownloadManager::syncingProgressChanged, this, [&] {
        // Only values seen while a file is running are kept; after the end the value returns to
        // -1, which would break the sort check.
        if (manager->isAnyFileDowloading())
            values.append(manager->syncingProgress());
    });

    manager->addFileInState(file, LibraryFile::Queued);
    QVERIFY(DownloadTestBed::waitFor([file] { return isFinal(file); }));
    QCOMPARE(file->status(), LibraryFile::Downloaded);
    QVERIFY(!values.isEmpty());
    QVERIFY(std::is_sorted(values.begin(), values.end()));
    QVERIFY(values.first() >= 0);
    QVERIFY(values.last() <= 100);
    QVERIFY(std::any_of(values.begin(), values.end(), [](int v) { return v > 0 && v < 100; }));
    QCOMPARE(manager->syncingProgress(), -1);
}

void tst_DownloadManager::quitKeepsStatesForTheNextStart()
{
    startBed(true);
    // One slot: running takes it (newer date) and waiting stays queued behind it.
    m_bed->settings()->setSimultaneousDownloads(1);
    LibraryFile* running = DownloadTestBed::file(m_bed->addProduct(0, purchasedOn("2024-02-01 00:00:00")));
    LibraryFile* waiting = DownloadTestBed::file(m_bed->addProduct(1, purchasedOn("2024-01-01 00:00:00")));
    FileFaults slow;
    slow.bytesPerSecond = 100000;
    m_store->simulator().setFileFaults(running->libraryItem()->productId(), running->bundleId(), slow);
    DownloadManager* manager = m_bed->manager();
    manager->addFileInState(running, LibraryFile::Queued);
    manager->addFileInState(waiting, LibraryFile::Queued);
    QVERIFY(DownloadTestBed::waitFor([running] { return running->downloadedSize() > 0; }));

    QSignalSpy remain(manager, &DownloadManager::downloadsRemainChanged);
    QSignalSpy finished(manager, &DownloadManager::allDownloadsFinished);
    // Preparing to exit leaves both statuses as they are, so the next start finds running and
    // queued files. Remaining drops to 0 with no signal and no allDownloadsFinished.
    manager->prepareToExitApplication();
    const qint64 written = running->downloadedSize();
    QCOMPARE(running->status(), LibraryFile::Downloading);
    QCOMPARE(waiting->status(), LibraryFile::Queued);
    QCOMPARE(manager->downloadsRemain(), 0);
    QCOMPARE(remain.count(), 0);
    QCOMPARE(finished.count(), 0);
    // Its transfer stopped with everything received on disk.
    QTest::qWait(50);
    QCOMPARE(running->downloadedSize(), written);
    QCOMPARE(QFileInfo(running->fullLocalFileName()).size(), m_bed->sampleFile(running).targetSize);
}

// The start's library load queues its files with the queue held: nothing
// starts and nothing is announced until the release, which starts them in the
// queue's order (newest first, equal dates in the order queued), as if each
// had been queued alone; a file that left the queue meanwhile does not start.
void tst_DownloadManager::heldQueueStartsNothingUntilReleased()
{
    // One slot, so each release or finished download starts at most one file and m_starts gives
    // the order.
    startBed(true);
    m_bed->settings()->setSimultaneousDownloads(1);
    const QStringList dates{"2024-02-01 00:00:00", "2024-01-01 00:00:00", "2024-03-01 00:00:00",
                            "2024-02-01 00:00:00", "2024-12-01 00:00:00", "2025-01-01 00:00:00"};
    QList<LibraryFile*> files;
    for (int i = 0; i < dates.size(); ++i)
        files.append(DownloadTestBed::file(m_bed->addProduct(i, purchasedOn(dates.at(i)))));
    recordStarts(files);
    DownloadManager* manager = m_bed->manager();
    QSignalSpy remain(manager, &DownloadManager::downloadsRemainChanged);

    manager->holdQueue();
    QVERIFY(manager->isQueueHeld());
    for (LibraryFile* file : files)
        manager->addFileInState(file, LibraryFile::Queued);
    // An explicit pick while held must start nothing either.
    manager->pickDownloadsFromQueue();
    // The newest leaves the queue again before the release.
    manager->addFileInState(files.at(5), LibraryFile::Remote);
    // Runs any queued events, so a start posted while held would show up in m_starts.
    QCoreApplication::processEvents();
    QVERIFY(m_starts.isEmpty());
    for (int i = 0; i < 5; ++i)
        QCOMPARE(files.at(i)->status(), LibraryFile::Queued);
    QCOMPARE(manager->downloadsRemain(), 5);
    QCOMPARE(remain.count(), 0);
    QVERIFY(!manager->isAnyFileDowloading());

    manager->releaseQueue();
    QVERIFY(!manager->isQueueHeld());
    // File 5 (2025) left the queue, so file 4 (2024-12) starts. Then come 2 (March), 0 and 3
    // (equal February dates, in queue order) and 1 (January), checked below.
    QCOMPARE(m_starts, QList<LibraryFile*>{files.at(4)});
    QCOMPARE(remain.count(), 1);
    QVERIFY(DownloadTestBed::waitFor([&] { return std::all_of(files.begin(), files.begin() + 5, isFinal); }));
    QList<int> started;
    for (LibraryFile* file : qAsConst(m_starts))
        started.append(files.indexOf(file));
    QCOMPARE(started, (QList<int>{4, 2, 0, 3, 1}));
    QCOMPARE(files.at(5)->status(), LibraryFile::Remote);
    // A second release changes nothing.
    manager->releaseQueue();
    QCOMPARE(m_starts.size(), 5);
}

// A quit before the release keeps the queued states for the next start, and
// the release that comes after it starts nothing.
void tst_DownloadManager::quitWhileHeldKeepsStates()
{
    startBed(true);
    QList<LibraryFile*> files{DownloadTestBed::file(m_bed->addProduct(0)), DownloadTestBed::file(m_bed->addProduct(1))};
    recordStarts(files);
    DownloadManager* manager = m_bed->manager();
    manager->holdQueue();
    for (LibraryFile* file : files)
        manager->addFileInState(file, LibraryFile::Queued);
    // The quit comes before the release, so the release that follows must not start the queued
    // files.
    manager->prepareToExitApplication();
    manager->releaseQueue();
    QTest::qWait(50);
    QVERIFY(m_starts.isEmpty());
    for (LibraryFile* file : files)
        QCOMPARE(file->status(), LibraryFile::Queued);
    // The files stay Queued for the next start, but the manager no longer counts them as
    // remaining.
    QCOMPARE(manager->downloadsRemain(), 0);
    QVERIFY(m_store->simulator().requests(QStringLiteral("/api/v1/file_tasks")).isEmpty());
}

void tst_DownloadManager::fileDestroyedWhileQueuedIsDropped_data()
{
    QTest::addColumn<bool>("held");
    QTest::newRow("queue running") << false;
    QTest::newRow("queue held") << true;
}

// A queued file whose product goes away is not started, and the files queued
// after it still take their places by date.
void tst_DownloadManager::fileDestroyedWhileQueuedIsDropped()
{
    QFETCH(bool, held);
    startBed(true);
    // One slot, so the start order shows how the queue sorted the remaining files.
    m_bed->settings()->setSimultaneousDownloads(1);
    const QStringList dates{"2024-01-01 00:00:00", "2024-03-01 00:00:00", "2024-02-01 00:00:00",
                            "2024-04-01 00:00:00", "2023-01-01 00:00:00"};
    QList<LibraryItem*> products;
    QList<LibraryFile*> files;
    for (int i = 0; i < dates.size(); ++i) {
        products.append(m_bed->addProduct(i, purchasedOn(dates.at(i))));
        files.append(DownloadTestBed::file(products.last()));
    }
    recordStarts(files);
    DownloadManager* manager = m_bed->manager();
    QSignalSpy finished(manager, &DownloadManager::allDownloadsFinished);
    if (held)
        manager->holdQueue();
    // Unheld, file 0 (January) starts at once and files 1 and 2 wait. Held, all three wait.
    for (int i = 0; i < 3; ++i)
        manager->addFileInState(files.at(i), LibraryFile::Queued);
    // Queued, not running, in either case.
    QCOMPARE(files.at(1)->status(), LibraryFile::Queued);
    // Product 1 goes away while its file is still in the queue.
    m_bed->removeProduct(products.at(1));
    manager->addFileInState(files.at(3), LibraryFile::Queued);
    manager->addFileInState(files.at(4), LibraryFile::Queued);
    if (held)
        manager->releaseQueue();

    QVERIFY(DownloadTestBed::waitFor([&] { return finished.count() == 1; }));
    QList<int> started;
    for (LibraryFile* file : qAsConst(m_starts))
        started.append(files.indexOf(file));
    // Held: after the release the queue sorts to 3 (April), 2 (February), 0 (January), 4 (2023).
    // Unheld: 0 is already running, then 3, 2, 4 follow. File 1 never starts in either case.
    QCOMPARE(started, held ? (QList<int>{3, 2, 0, 4}) : (QList<int>{0, 3, 2, 4}));
    QCOMPARE(manager->downloadsRemain(), 0);
}

// A test main with a QCoreApplication and no GUI, as the manager only needs an event loop.
QTEST_GUILESS_MAIN(tst_DownloadManager)
#include "tst_downloadmanager.moc"
