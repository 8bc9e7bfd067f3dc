/*
 * Exercises ItemFilesModel through the model owned by a LibraryItem, rebuilt for every test inside
 * a temporary folder together with a TestApplicationContext whose download manager the tests drive
 * directly. Files reach the model either through addFile or through deserializeFromWeb merges of
 * store JSON records. The tests check rows and roles, how a merge reconciles names, dates, sizes,
 * bundle ids and checksums with the files already held, how dropped or destroyed files leave the
 * download manager, the aggregate flags and sizes, and the input prepareFilesHashMap builds for a
 * folder scan. init and cleanup bracket each test, and cleanup's order of teardown matters.
 */
#include "downloadmanager.h"
#include "folderscannerinfo.h"
#include "itemfilesmodel.h"
#include "libraryfile.h"
#include "libraryitem.h"
#include "testapplicationcontext.h"

#include <QPointer>
#include <QQmlExpression>
#include <QQmlEngine>
#include <QQmlContext>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Registers the status enum as a metatype so it can be a QTest data column and be read back with
// QFETCH; StatusList serves the same purpose for lists of states.
Q_DECLARE_METATYPE(LibraryFile::Status)
using StatusList = QList<LibraryFile::Status>;

class TestItemFilesModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rowsAndRoles();
    void filesHandedToTheScenesStayTheModels();
    void mergeDates_data();
    void mergeDates();
    void mergeAddsAndRemovesFiles();
    void fileWithoutANameIsNamedByItsId();
    void numberedNamesStayWithinTheLimit();
    void mergeReadsSizesExactly_data();
    void mergeReadsSizesExactly();
    void mergeReadsBundleAndChecksums();
    void fileLeavingTheListLeavesTheDownloadManager_data();
    void fileLeavingTheListLeavesTheDownloadManager();
    void destroyedListLeavesTheDownloadManager_data();
    void destroyedListLeavesTheDownloadManager();
    void flagsAndAggregates_data();
    void flagsAndAggregates();
    void downloadedDateFollowsTheFiles();
    void lastErrorOutlivesTheRetry();
    void downloadAllQueuesWhatIsNotThere();
    void scanInput();
    void scanInputNamesWhereTheLibraryPutsHiddenEntries_data();
    void scanInputNamesWhereTheLibraryPutsHiddenEntries();

private:
    // Creates a file owned by the item, hands it to the model and only then sets its status, so
    // the model already holds the file when the status changes.
    LibraryFile* addFile(const QString& name, LibraryFile::Status status = LibraryFile::Remote);
    // Always the model owned by m_item, so it is only usable between init and cleanup.
    ItemFilesModel* files() const { return m_item->filesModel(); }

    // Root of the context and of every local path a test writes; removing it deletes what the
    // tests left on disk.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestApplicationContext> m_context;
    std::unique_ptr<LibraryItem> m_item;
};

// The publisher "Pub" and title "Title" set here are the folder names the hidden-path rows expect,
// as in "Pub/Title/.a.pdf".
void TestItemFilesModel::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_context = std::make_unique<TestApplicationContext>(m_dir->path());
    m_item = std::make_unique<LibraryItem>();
    m_item->setPublisher("Pub");
    m_item->setTitle("Title");
    m_item->setDatePurchased("2024-05-01 10:00:00");
}

void TestItemFilesModel::cleanup()
{
    // The item goes first, taking its model and files with it; flushing deferred deletes next
    // destroys files scheduled with deleteLater while the download manager still exists, and only
    // then is the context released.
    m_item.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_context.reset();
    m_dir.reset();
}

LibraryFile* TestItemFilesModel::addFile(const QString& name, LibraryFile::Status status)
{
    // Parented to the item, so a file the test never removes is destroyed together with the item.
    auto* file = new LibraryFile(m_item.get());
    file->setServerFileName(name);
    files()->addNewFile(file);
    file->setStatus(status);
    return file;
}

// One row per file; each custom role returns the matching file field, and FileObjectRole returns
// the very object that was added.
void TestItemFilesModel::rowsAndRoles()
{
    LibraryFile* file = addFile("a.pdf", LibraryFile::Downloaded);
    file->setLocalFileName("local.pdf");
    file->setLocalDir("/lib");
    QCOMPARE(files()->rowCount(), 1);
    const QModelIndex row = files()->index(0);
    QCOMPARE(files()->data(row, ItemFilesModel::ServerFileNameRole).toString(), QString("a.pdf"));
    QCOMPARE(files()->data(row, ItemFilesModel::LocalFileNameRole).toString(), QString("local.pdf"));
    QCOMPARE(files()->data(row, ItemFilesModel::LocalDirRole).toString(), QString("/lib"));
    QCOMPARE(files()->data(row, ItemFilesModel::FileStatusRole), QVariant(int(LibraryFile::Downloaded)));
    QCOMPARE(files()->data(row, ItemFilesModel::FileObjectRole).value<LibraryFile*>(), file);
    // DisplayRole is not served, so data returns an invalid QVariant rather than a name.
    QVERIFY(!files()->data(row, Qt::DisplayRole).isValid());
    // index(1) lies past the single row and yields no data.
    QVERIFY(!files()->data(files()->index(1), ItemFilesModel::ServerFileNameRole).isValid());
    // The numeric role values are pinned along with their names, so renumbering the roles breaks
    // these checks.
    QCOMPARE(files()->roleNames().value(260), QByteArray("fileStatus"));
    QCOMPARE(files()->roleNames().value(262), QByteArray("fileObject"));
    QCOMPARE(files()->fileIndexInModel("a.pdf"), 0);
    // Lookup by server name is case-sensitive: "A.pdf" does not find "a.pdf".
    QCOMPARE(files()->fileIndexInModel("A.pdf"), -1);
}

// Each row sets a file to a status with the recorded date 2023-06-01 12:00 and merges one store
// date against it: a newer date on a downloaded file marks an update but keeps the old date, so a
// later merge still sees it as newer; in the other states, and for an older date, the store's date
// is taken without a status change.
void TestItemFilesModel::mergeDates_data()
{
    QTest::addColumn<LibraryFile::Status>("status");
    QTest::addColumn<QString>("storeDate");
    QTest::addColumn<LibraryFile::Status>("expectedStatus");
    QTest::addColumn<QDateTime>("expectedDate");

    const QDateTime recorded(QDate(2023, 6, 1), QTime(12, 0));
    // The "+00:00" after the seconds still reads as a date newer than the recorded one, because
    // the status turns into UpdateAvailable.
    QTest::newRow("newer on downloaded: update, old date kept")
        << LibraryFile::Downloaded << "2024-01-02T03:04:05+00:00" << LibraryFile::UpdateAvailable << recorded;
    QTest::newRow("newer on queued: date only")
        << LibraryFile::Queued << "2024-01-02T03:04:05" << LibraryFile::Queued
        << QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5));
    QTest::newRow("equal on downloaded") << LibraryFile::Downloaded << "2023-06-01T12:00:00" << LibraryFile::Downloaded
                                         << recorded;
    QTest::newRow("older on downloaded: date taken")
        << LibraryFile::Downloaded << "2022-01-01T00:00:00" << LibraryFile::Downloaded
        << QDateTime(QDate(2022, 1, 1), QTime(0, 0));
    QTest::newRow("newer on an update takes the date")
        << LibraryFile::UpdateAvailable << "2024-01-02T03:04:05" << LibraryFile::UpdateAvailable
        << QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5));
    // A date that cannot be read replaces the recorded one with an invalid QDateTime instead of
    // leaving it.
    QTest::newRow("unreadable date on downloaded")
        << LibraryFile::Downloaded << "yesterday" << LibraryFile::Downloaded << QDateTime();
}

void TestItemFilesModel::mergeDates()
{
    QFETCH(LibraryFile::Status, status);
    QFETCH(QString, storeDate);
    QFETCH(LibraryFile::Status, expectedStatus);
    QFETCH(QDateTime, expectedDate);

    LibraryFile* file = addFile("a.pdf");
    // Moves the file into the row's status through the download manager instead of calling
    // setStatus on it.
    m_context->downloadManager()->addFileInState(file, status);
    file->setLastModified(QDateTime(QDate(2023, 6, 1), QTime(12, 0)));
    QSignalSpy resetSpy(files(), &QAbstractItemModel::modelReset);

    files()->deserializeFromWeb(QJsonArray{QJsonObject{{"filename", "a.pdf"}, {"last_modified", storeDate}}});
    // A merge resets the model exactly once, however many fields change.
    QCOMPARE(resetSpy.count(), 1);
    QCOMPARE(files()->count(), 1);
    // The same object is updated in place, not replaced by a new one.
    QCOMPARE(files()->libraryFile(0), file);
    QCOMPARE(file->status(), expectedStatus);
    QCOMPARE(file->lastModified(), expectedDate);
}

void TestItemFilesModel::mergeAddsAndRemovesFiles()
{
    LibraryFile* a = addFile("a.pdf", LibraryFile::Downloaded);
    QPointer<LibraryFile> b = addFile("b.pdf", LibraryFile::Downloaded);
    QPointer<LibraryFile> c = addFile("c.pdf");
    LibraryFile* d = addFile("d.pdf");
    // In the test's own folder: without a folder of its own the copy's path
    // would start at the root of the file system.
    b->setLocalDir(m_dir->path());
    const QString copyOfB = b->fullLocalFileName();
    QVERIFY(copyOfB.startsWith(m_dir->path() + '/'));
    // Creates the folders of the local path so that the empty copy of b can be written.
    QVERIFY(QDir().mkpath(QFileInfo(copyOfB).path()));
    QFile copy(copyOfB);
    QVERIFY(copy.open(QIODevice::WriteOnly));
    copy.close();
    // Counts countChanged across the whole merge: two removals and two additions must give one
    // signal.
    QSignalSpy countSpy(files(), &ItemFilesModel::countChanged);

    files()->deserializeFromWeb(QJsonArray{
        QJsonObject{{"filename", "a.pdf"}},
        QJsonObject{{"filename", ""}},
        QJsonObject{{"filename", "d.pdf"}},
        QJsonObject{{"filename", "e.pdf"}, {"last_modified", "2024-02-03T04:05:06"}},
        QJsonObject{{"filename", "A.pdf"}},
    });
    QCOMPARE(countSpy.count(), 1);
    // The four files are a, d, e and A; b and c, which the store no longer lists, are gone.
    QCOMPARE(files()->count(), 4);
    // Files that are kept stay in their old relative order, and new files follow them.
    QCOMPARE(files()->libraryFile(0), a);
    QCOMPARE(files()->libraryFile(1), d);
    QCOMPARE(files()->libraryFile(2)->serverFileName(), QString("e.pdf"));
    QCOMPARE(files()->libraryFile(2)->status(), LibraryFile::Remote);
    QCOMPARE(files()->libraryFile(2)->lastModified(), QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6)));
    // "A.pdf" is a new file beside "a.pdf" because names match case-sensitively.
    QCOMPARE(files()->libraryFile(3)->serverFileName(), QString("A.pdf"));
    // Removed files are only scheduled with deleteLater; the QPointers go null once deferred
    // deletes are flushed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(b.isNull());
    QVERIFY(c.isNull());
    QVERIFY(QFile::exists(copyOfB)); // the local copy of a file the store dropped stays
    QCOMPARE(a->status(), LibraryFile::Downloaded);
}

// A record with an empty or missing filename but a bundle_id is named by the id's decimal text,
// whether the id arrives as a number or as a string.
void TestItemFilesModel::fileWithoutANameIsNamedByItsId()
{
    files()->deserializeFromWeb(QJsonArray{
        QJsonObject{{"filename", "a.pdf"}, {"bundle_id", 11}},
        QJsonObject{{"filename", ""}, {"bundle_id", 4711}},
        QJsonObject{{"bundle_id", "4712"}},
    });
    QCOMPARE(files()->count(), 3);
    QCOMPARE(files()->libraryFile(1)->serverFileName(), QString("4711"));
    QCOMPARE(files()->libraryFile(1)->bundleId(), 4711);
    // The string id "4712" names the file just as the number 4711 does.
    QCOMPARE(files()->libraryFile(2)->serverFileName(), QString("4712"));
    // The next merge finds it again under that name.
    files()->deserializeFromWeb(QJsonArray{
        QJsonObject{{"filename", "a.pdf"}, {"bundle_id", 11}},
        QJsonObject{{"filename", ""}, {"bundle_id", 4711}, {"raw_filesize_bytes", 5}},
    });
    // The second merge finds "4711" under its generated name and drops "4712", which that merge
    // does not list.
    QCOMPARE(files()->count(), 2);
    QCOMPARE(files()->libraryFile(1)->totalSize(), qint64(5));
}

// A server name of 300 letters plus ".pdf" (304 characters) exceeds 255 bytes, so the local name
// is cut to 255 bytes with the extension kept.
void TestItemFilesModel::numberedNamesStayWithinTheLimit()
{
    const QString name = QString(300, QLatin1Char('n')) + ".pdf";
    addFile(name);
    // Differs only in case from the first name, yet its local name is numbered "-2", so the model
    // treats the two local names as one.
    addFile(name.toUpper());
    // section('/', -1) keeps only the last part of the path, the file name.
    const QString first = files()->libraryFile(0)->fullLocalFileName().section('/', -1);
    const QString second = files()->libraryFile(1)->fullLocalFileName().section('/', -1);
    // All characters are ASCII, so 255 UTF-8 bytes are also 255 characters.
    QCOMPARE(first.toUtf8().size(), 255);
    QVERIFY(first.endsWith(".pdf"));
    QVERIFY(second.endsWith("-2.PDF"));
    QCOMPARE(second.toUtf8().size(), 255);
}

// raw_filesize_bytes is taken only as a whole, non-negative number below 2^53; anything else,
// including numeric text, reads as 0.
void TestItemFilesModel::mergeReadsSizesExactly_data()
{
    QTest::addColumn<QJsonValue>("size");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("largest 32-bit") << QJsonValue(2147483647.0) << qint64(2147483647);
    QTest::newRow("3 GB") << QJsonValue(3000000000.0) << qint64(3000000000LL);
    // 5 << 30 is 5368709120, passed as an integer JSON value rather than a double.
    QTest::newRow("5 GiB") << QJsonValue(qint64(5) << 30) << (qint64(5) << 30);
    QTest::newRow("just below 2^53") << QJsonValue(9007199254740991.0) << qint64(9007199254740991LL);
    // 9007199254740992 is 2^53 and is already rejected; the largest accepted value is one below
    // it.
    QTest::newRow("2^53") << QJsonValue(9007199254740992.0) << qint64(0);
    QTest::newRow("negative") << QJsonValue(-5) << qint64(0);
    QTest::newRow("fraction") << QJsonValue(1.5) << qint64(0);
    QTest::newRow("text") << QJsonValue("123") << qint64(0);
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << qint64(0);
}

void TestItemFilesModel::mergeReadsSizesExactly()
{
    QFETCH(QJsonValue, size);
    QFETCH(qint64, expected);

    LibraryFile* known = addFile("known.pdf", LibraryFile::Queued);
    // Starts at 77 so the "absent" row shows that a merge overwrites the old size with 0 instead
    // of keeping it.
    known->setTotalSize(77);
    QJsonObject newFile{{"filename", "new.pdf"}};
    QJsonObject knownFile{{"filename", "known.pdf"}};
    // For the "absent" row the key is left out of both records entirely.
    if (!size.isUndefined()) {
        newFile.insert("raw_filesize_bytes", size);
        knownFile.insert("raw_filesize_bytes", size);
    }
    files()->deserializeFromWeb(QJsonArray{knownFile, newFile});
    QCOMPARE(known->totalSize(), expected);
    // The new file is appended at row 1, after the known one.
    QCOMPARE(files()->libraryFile(1)->totalSize(), expected);
    // Both files count, since neither is downloaded; for the "3 GB" row that is 2 × 3000000000 =
    // 6000000000.
    QCOMPARE(files()->totalSize(), 2 * expected);
    QCOMPARE(files()->totalSizeOfNotDownloaded(), 2 * expected);
}

// A merge reads bundle_id from a string or a number, and replaces the checksum map with the
// store's checksum and date pairs.
void TestItemFilesModel::mergeReadsBundleAndChecksums()
{
    LibraryFile* file = addFile("a.pdf");
    file->setBundleId(9);
    // The "old" entry must be gone after the merge: the map is replaced, not extended.
    file->setCryptographicHashesMap({{"old", QDateTime()}});
    files()->deserializeFromWeb(QJsonArray{
        QJsonObject{{"filename", "a.pdf"},
                    {"bundle_id", "4417"},
                    {"checksums", QJsonArray{QJsonObject{{"checksum", "abc"}, {"checksum_date", "2024-01-02 03:04:05+02"}}}}},
        QJsonObject{{"filename", "b.pdf"}, {"bundle_id", 12}},
    });
    QCOMPARE(file->bundleId(), 4417);
    // The "+02" after the seconds is not applied; the time stays 03:04:05 as local time.
    QCOMPARE(file->cryptographicHashesMap(),
             (QMap<QString, QDateTime>{{"abc", QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))}}));
    QCOMPARE(files()->libraryFile(1)->bundleId(), 12);

    // A record without "bundle_id" or "checksums": bundle 0, checksums kept.
    files()->deserializeFromWeb(QJsonArray{QJsonObject{{"filename", "a.pdf"}}, QJsonObject{{"filename", "b.pdf"}}});
    QCOMPARE(file->bundleId(), 0);
    QCOMPARE(file->cryptographicHashesMap().keys(), QStringList{"abc"});
}

// Each row leaves gone.pdf in a different download state when the merge drops it.
void TestItemFilesModel::fileLeavingTheListLeavesTheDownloadManager_data()
{
    QTest::addColumn<LibraryFile::Status>("status");
    QTest::newRow("queued") << LibraryFile::Queued;
    QTest::newRow("downloading") << LibraryFile::Downloading;
    QTest::newRow("paused") << LibraryFile::DownloadPaused;
}

// Both files are queued, gone.pdf is moved on to the row's state, and a merge that lists only
// kept.pdf must take gone.pdf out of the manager without deleting a partial download on disk.
void TestItemFilesModel::fileLeavingTheListLeavesTheDownloadManager()
{
    QFETCH(LibraryFile::Status, status);

    DownloadManager* manager = m_context->downloadManager();
    LibraryFile* kept = addFile("kept.pdf");
    QPointer<LibraryFile> gone = addFile("gone.pdf");
    manager->addFileInState(kept, LibraryFile::Queued);
    manager->addFileInState(gone, LibraryFile::Queued);
    // States are entered in the order a download passes through them: queued, then downloading,
    // then paused.
    if (status != LibraryFile::Queued)
        manager->addFileInState(gone, LibraryFile::Downloading);
    if (status == LibraryFile::DownloadPaused)
        manager->addFileInState(gone, LibraryFile::DownloadPaused);
    const QString partial = gone->fullLocalFileName();
    if (status != LibraryFile::Queued) {
        QFile file(partial);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("partial");
    }
    // Taken after gone.pdf reached its state, so the paused row shows that a paused file is not
    // counted as remaining.
    const int remainingBefore = manager->downloadsRemain();

    files()->deserializeFromWeb(QJsonArray{QJsonObject{{"filename", "kept.pdf"}}});
    QCOMPARE(files()->count(), 1);
    QVERIFY(!manager->isAnyFileDowloading());
    QCOMPARE(manager->downloadsRemain(), status == LibraryFile::DownloadPaused ? remainingBefore : remainingBefore - 1);
    // The one that remains is kept.pdf, still queued.
    QCOMPARE(manager->downloadsRemain(), 1);
    if (status != LibraryFile::Queued)
        QVERIFY(QFile::exists(partial));

    // The product may go before the file is destroyed: nothing of the file
    // reaches it any more.
    m_item.reset();
    // The removed file was only scheduled for deletion, so it outlives its item here.
    QVERIFY(!gone.isNull());
    gone->onDownloadedProgress(1.0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(gone.isNull());
}

// Whether prepareToExitApplication runs before the item holding the files is destroyed.
void TestItemFilesModel::destroyedListLeavesTheDownloadManager_data()
{
    QTest::addColumn<bool>("exitFirst");
    QTest::newRow("product removed while its file runs") << false;
    QTest::newRow("product removed after the exit's stop") << true;
}

// Destroying the item takes both its running and its queued file out of the manager, and the
// manager's later calls must find nothing of them.
void TestItemFilesModel::destroyedListLeavesTheDownloadManager()
{
    QFETCH(bool, exitFirst);

    DownloadManager* manager = m_context->downloadManager();
    LibraryFile* running = addFile("running.pdf");
    LibraryFile* waiting = addFile("waiting.pdf");
    manager->addFileInState(running, LibraryFile::Queued);
    manager->addFileInState(running, LibraryFile::Downloading);
    manager->addFileInState(waiting, LibraryFile::Queued);
    QVERIFY(manager->isAnyFileDowloading());
    if (exitFirst)
        manager->prepareToExitApplication();
    // Created after any exit preparation, so they count only what the item's destruction emits.
    QSignalSpy finished(manager, &DownloadManager::allDownloadsFinished);
    QSignalSpy remaining(manager, &DownloadManager::downloadsRemainChanged);

    m_item.reset();
    QVERIFY(!manager->isAnyFileDowloading());
    QCOMPARE(manager->downloadsRemain(), 0);
    // Only after the exit's stop is silence required; in the other row the signals are not
    // checked.
    if (exitFirst) {
        QCOMPARE(finished.count(), 0);
        QCOMPARE(remaining.count(), 0);
    }
    // Nothing of the files is left for the manager to reach.
    manager->stopSync();
    manager->pickDownloadsFromQueue();
    QCOMPARE(manager->downloadsRemain(), 0);
}

// Every file has 1000 bytes in total and 100 downloaded, so each counted file adds 900 to
// notDownloaded. UpdateAvailable counts as downloaded for allFilesDownloaded, oneFileDownloaded
// and anyFileDownloaded(), but not for anyFilesDownloaded. Progress is 0.1 only in the row with a
// queued and a downloading file (200 of 2000 bytes); the other rows give 0.
void TestItemFilesModel::flagsAndAggregates_data()
{
    QTest::addColumn<StatusList>("states");
    QTest::addColumn<QVector<bool>>("flags"); // downloadAllEnabled, allFilesDownloaded, anyFilesDownloaded,
                                              // anyFileIsDownloading, anyFileIsErrored, anyFileUpdateAvailable,
                                              // oneFileDownloaded
    QTest::addColumn<QVector<bool>>("aggregates"); // anyFileDownloaded, anyFileUpdateAvailable, anyFileNotDownloaded
    QTest::addColumn<qint64>("notDownloaded");
    QTest::addColumn<float>("progress");

    using F = LibraryFile;
    // Each file has totalSize 1000 and downloadedSize 100.
    QTest::newRow("no files") << StatusList{} << QVector<bool>{false, true, false, false, false, false, false}
                              << QVector<bool>{false, false, false} << qint64(0) << 0.0f;
    QTest::newRow("one downloaded") << StatusList{F::Downloaded}
                                    << QVector<bool>{false, true, true, false, false, false, true}
                                    << QVector<bool>{true, false, false} << qint64(0) << 0.0f;
    QTest::newRow("update and remote") << StatusList{F::UpdateAvailable, F::Remote}
                                       << QVector<bool>{true, false, false, false, false, true, true}
                                       << QVector<bool>{true, true, true} << qint64(1800) << 0.0f;
    QTest::newRow("two downloaded") << StatusList{F::Downloaded, F::UpdateAvailable}
                                    << QVector<bool>{true, true, true, false, false, true, false}
                                    << QVector<bool>{true, true, false} << qint64(900) << 0.0f;
    QTest::newRow("queued and downloading") << StatusList{F::Queued, F::Downloading}
                                            << QVector<bool>{false, false, false, true, false, false, false}
                                            << QVector<bool>{false, false, true} << qint64(1800) << 0.1f;
    QTest::newRow("local, paused and error") << StatusList{F::Local, F::DownloadPaused, F::DownloadError}
                                             << QVector<bool>{true, false, false, false, true, false, false}
                                             << QVector<bool>{false, false, true} << qint64(2700) << 0.0f;
    // A local file adds its 900 bytes to notDownloaded although anyFileNotDownloaded stays false.
    QTest::newRow("local only is not counted as not downloaded")
        << StatusList{F::Local} << QVector<bool>{true, false, false, false, false, false, false}
        << QVector<bool>{false, false, false} << qint64(900) << 0.0f;
}

void TestItemFilesModel::flagsAndAggregates()
{
    QFETCH(StatusList, states);
    QFETCH(QVector<bool>, flags);
    QFETCH(QVector<bool>, aggregates);
    QFETCH(qint64, notDownloaded);
    QFETCH(float, progress);

    int n = 0;
    for (LibraryFile::Status status : states) {
        LibraryFile* file = addFile(QString("f%1.pdf").arg(n++));
        file->setTotalSize(1000);
        file->setDownloadedSize(100);
        // The status is set again after the sizes, so the state change happens with the sizes
        // already in place.
        file->setStatus(status);
    }
    // Files appended without a state change count from the next recomputation.
    files()->updateDownloadAllStatus();
    // Read in the order the flags column lists them.
    const QVector<bool> actual{
        files()->property("downloadAllEnabled").toBool(),   files()->property("allFilesDownloaded").toBool(),
        files()->property("anyFilesDownloaded").toBool(),   files()->property("anyFileIsDownloading").toBool(),
        files()->property("anyFileIsErrored").toBool(),     files()->property("anyFileUpdateAvailable").toBool(),
        files()->property("oneFileDownloaded").toBool(),
    };
    QCOMPARE(actual, flags);
    QCOMPARE((QVector<bool>{files()->anyFileDownloaded(), files()->anyFileUpdateAvailable(),
                            files()->anyFileNotDownloaded()}),
             aggregates);
    QCOMPARE(files()->totalSizeOfNotDownloaded(), notDownloaded);
    QCOMPARE(files()->totalDownloadingProgress(), progress);
    QCOMPARE(files()->property("totalDownloadProgress").toFloat(), progress);
}

// A cache load keeps its stored downloadedDate; later status changes clear it or stamp it with the
// current time.
void TestItemFilesModel::downloadedDateFollowsTheFiles()
{
    // A cache load keeps the stored date even though files are downloaded.
    m_item->deserialize(QJsonObject{
        {"downloadedDate", "2020-01-01T00:00:00"},
        {"files", QJsonArray{QJsonObject{{"serverFileName", "a.pdf"}},
                             QJsonObject{{"serverFileName", "b.pdf"}, {"status", int(LibraryFile::Downloaded)}}}},
    });
    QCOMPARE(m_item->downloadedDate(), QString("2020-01-01T00:00:00"));
    QVERIFY(files()->property("anyFilesDownloaded").toBool());
    QSignalSpy dateSpy(m_item.get(), &LibraryItem::downloadedDateUpdated);

    // The last downloaded file becoming an update clears the date...
    m_context->downloadManager()->addFileInState(files()->libraryFile(1), LibraryFile::UpdateAvailable);
    QCOMPARE(m_item->downloadedDate(), QString());
    QCOMPARE(dateSpy.count(), 1);
    // ...and a first downloaded file sets it to now.
    files()->libraryFile(0)->setStatus(LibraryFile::Downloaded);
    QCOMPARE(dateSpy.count(), 2);
    // Read back with the same format in which the stamp is written.
    const QDateTime stamped = QDateTime::fromString(m_item->downloadedDate(), "yyyy-MM-ddThh:mm:ss");
    QVERIFY(stamped.isValid());
    // Allows two seconds between stamping and checking.
    QVERIFY(qAbs(stamped.secsTo(QDateTime::currentDateTime())) <= 2);
}

// The model's lastError takes a file's error message when the file reports an error, and keeps it
// after the retry succeeds.
void TestItemFilesModel::lastErrorOutlivesTheRetry()
{
    LibraryFile* file = addFile("a.pdf", LibraryFile::Downloading);
    QSignalSpy errorSpy(files(), &ItemFilesModel::lastErrorChanged);
    QSignalSpy rowSpy(files(), &QAbstractItemModel::dataChanged);
    // The message is set before the error status, and lastError is expected to hold it after that
    // status change.
    file->setErrorMessage("Network down");
    file->setStatus(LibraryFile::DownloadError);
    QCOMPARE(files()->lastError(), QString("Network down"));
    QCOMPARE(errorSpy.count(), 1);
    QVERIFY(files()->property("anyFileIsErrored").toBool());
    // The row change names only roles 260 (fileStatus, as pinned above) and 261, not every role.
    QCOMPARE(rowSpy.last().at(2).value<QVector<int>>(), (QVector<int>{260, 261}));

    file->setStatus(LibraryFile::Queued);
    file->setStatus(LibraryFile::Downloading);
    file->setStatus(LibraryFile::Downloaded);
    // The errored flag follows the current states, while lastError does not.
    QVERIFY(!files()->property("anyFileIsErrored").toBool());
    QCOMPARE(files()->lastError(), QString("Network down"));
}

// downloadAll queues remote, local, paused and errored files, and leaves downloaded, updatable,
// queued and running files as they are.
void TestItemFilesModel::downloadAllQueuesWhatIsNotThere()
{
    using F = LibraryFile;
    const StatusList states{F::Remote,      F::Local,  F::Downloaded,     F::UpdateAvailable,
                            F::Queued,      F::Downloading, F::DownloadPaused, F::DownloadError};
    for (F::Status status : states) {
        // Named after the status's enum value, so each of the eight names is unique.
        LibraryFile* file = addFile(QString("f%1.pdf").arg(int(status)));
        // Every file is queued with the manager first and then moved to its state.
        m_context->downloadManager()->addFileInState(file, F::Queued);
        m_context->downloadManager()->addFileInState(file, status);
    }
    files()->downloadAll();
    const StatusList expected{F::Queued, F::Queued, F::Downloaded, F::UpdateAvailable,
                              F::Queued, F::Downloading, F::Queued, F::Queued};
    StatusList actual;
    for (int i = 0; i < files()->count(); ++i)
        actual.append(files()->libraryFile(i)->status());
    QCOMPARE(actual, expected);
}

// prepareFilesHashMap indexes every file's checksums, whatever its status, and lists each
// downloaded file by its full local path together with its local modification time.
void TestItemFilesModel::scanInput()
{
    LibraryFile* plain = addFile("plain.pdf", LibraryFile::Downloaded);
    LibraryFile* two = addFile("two.pdf", LibraryFile::Downloaded);
    two->setCryptographicHashesMap({{"h1", QDateTime()}, {"h2", QDateTime()}});
    const QDateTime touched(QDate(2024, 3, 4), QTime(5, 6, 7));
    two->setLocalLastModified(touched);
    LibraryFile* remote = addFile("remote.pdf");
    // The empty checksum must not become a key in filesByHash.
    remote->setCryptographicHashesMap({{"h2", QDateTime()}, {"", QDateTime()}});

    FolderScannerInfo info;
    files()->prepareFilesHashMap(info);
    QCOMPARE(info.filesByHash.values("h1"), (QList<QPointer<LibraryFile>>{two}));
    // "h2" belongs to two files and maps to both of them.
    QCOMPARE(info.filesByHash.values("h2").size(), 2);
    QVERIFY(info.filesByHash.values("h2").contains(remote));
    QVERIFY(!info.filesByHash.contains(""));
    // plain.pdf is downloaded but has neither checksums nor a local modification time, and it
    // appears in neither map.
    QCOMPARE(info.downloadedFilesByPath.size(), 1);
    QCOMPARE(info.downloadedFilesByPath.firstKey(), two->fullLocalFileName());
    QCOMPARE(info.downloadedFilesByPath.first().first, QPointer<LibraryFile>(two));
    QCOMPARE(info.downloadedFilesByPath.first().second, touched);
    Q_UNUSED(plain)
}

// Each row lists the paths below the library folder whose last part starts with a dot: the
// publisher folder, the title folder and the file, after the name rule replaces characters such as
// ':', '/' and '?' with '_'.
void TestItemFilesModel::scanInputNamesWhereTheLibraryPutsHiddenEntries_data()
{
    QTest::addColumn<QString>("publisher");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("serverNames");
    // The first file's, as a scan that found it under another name leaves it.
    QTest::addColumn<QString>("localName");
    QTest::addColumn<QStringList>("hiddenPaths");

    QTest::newRow("no leading dot") << "Pub" << "Title" << QStringList{"a.pdf"} << "" << QStringList();
    QTest::newRow("publisher folder") << ".Pub" << "Title" << QStringList{"a.pdf"} << "" << QStringList{".Pub"};
    QTest::newRow("title folder") << "Pub" << ".Title" << QStringList{"a.pdf"} << "" << QStringList{"Pub/.Title"};
    QTest::newRow("file") << "Pub" << "Title" << QStringList{".a.pdf", "b.pdf"} << ""
                          << QStringList{"Pub/Title/.a.pdf"};
    QTest::newRow("every part") << ".Pub" << ".Title" << QStringList{".a.pdf"} << ""
                                << QStringList{".Pub", ".Pub/.Title", ".Pub/.Title/.a.pdf"};
    QTest::newRow("names under the name rule") << ".Pub: Ltd" << ".Title/2" << QStringList{".a?.pdf"} << ""
                                               << QStringList{".Pub_ Ltd", ".Pub_ Ltd/.Title_2",
                                                              ".Pub_ Ltd/.Title_2/.a_.pdf"};
    // Only the title that is exactly ".." becomes "__"; the file name "...pdf" stays as it is.
    QTest::newRow("product named \"..\"") << "Pub" << ".." << QStringList{"...pdf"} << ""
                                          << QStringList{"Pub/__/...pdf"};
    // The title's folder lies at the top of the library folder.
    QTest::newRow("no publisher") << "" << ".Title" << QStringList{".a.pdf"} << ""
                                  << QStringList{".Title", ".Title/.a.pdf"};
    // The second file of the same name is placed at ".a-2.pdf", so both paths are reported.
    QTest::newRow("files of one name") << "Pub" << "Title" << QStringList{".a.pdf", ".a.pdf"} << ""
                                       << QStringList{"Pub/Title/.a.pdf", "Pub/Title/.a-2.pdf"};
    // Also where a download put it before.
    QTest::newRow("found under another name") << "Pub" << "Title" << QStringList{".a.pdf"} << "a copy.pdf"
                                              << QStringList{"Pub/Title/.a.pdf"};
    QTest::newRow("found under a name with a leading dot")
        << "Pub" << "Title" << QStringList{"a.pdf"} << ".a copy.pdf" << QStringList{"Pub/Title/.a copy.pdf"};
}

// Builds the item from a row, gives each file its own checksum "h0", "h1" and so on, and compares
// the hidden paths regardless of order.
void TestItemFilesModel::scanInputNamesWhereTheLibraryPutsHiddenEntries()
{
    QFETCH(QString, publisher);
    QFETCH(QString, title);
    QFETCH(QStringList, serverNames);
    QFETCH(QString, localName);
    QFETCH(QStringList, hiddenPaths);

    m_item->setPublisher(publisher);
    m_item->setTitle(title);
    for (int i = 0; i < serverNames.size(); ++i) {
        LibraryFile* file = addFile(serverNames.at(i));
        file->setCryptographicHashesMap({{QString("h%1").arg(i), QDateTime()}});
        if (i == 0 && !localName.isEmpty())
            file->setLocalFileName(localName);
    }
    FolderScannerInfo info;
    files()->prepareFilesHashMap(info);
    // Both lists are sorted, so the order in which the container returns its values does not
    // matter.
    QStringList paths = info.hiddenPaths.values();
    paths.sort();
    hiddenPaths.sort();
    QCOMPARE(paths, hiddenPaths);
}

// A file that QML receives through FileObjectRole must stay alive and remain in the model after
// the engine collects garbage.
void TestItemFilesModel::filesHandedToTheScenesStayTheModels()
{
    files()->deserializeFromWeb(QJsonArray{QJsonObject{{"filename", "a.pdf"}}});
    QCOMPARE(files()->count(), 1);
    QPointer<LibraryFile> file = files()->libraryFile(0);

    // A call from the scenes that returns the file, then the engine's
    // garbage collection.
    QQmlEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("files"), files());
    // The role number is written into the expression so that the call uses the same role the model
    // serves.
    QQmlExpression call(engine.rootContext(), nullptr,
                        QStringLiteral("files.data(files.index(0, 0), %1).serverFileName")
                            .arg(int(ItemFilesModel::FileObjectRole)));
    QCOMPARE(call.evaluate().toString(), QString("a.pdf"));
    // If the engine treated the returned file as its own, this collection plus the deferred-delete
    // flush would destroy it and the QPointer would go null.
    engine.collectGarbage();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(file);
    QCOMPARE(files()->libraryFile(0), file.data());
}

// Runs under a QCoreApplication; the moc include is required because the test class is declared in
// this .cpp.
QTEST_GUILESS_MAIN(TestItemFilesModel)
#include "tst_itemfilesmodel.moc"
