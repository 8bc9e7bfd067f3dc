// The update policies with real downloads from the store simulator: what
// becomes of the old copy when the update is verified, fails or is cancelled.

#include "downloader.h"
#include "downloadmanager.h"
#include "downloadtestbed.h"
#include "libraryfile.h"
#include "settings.h"
#include "teststore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Runs a library file's update through a real download from the store simulator, once per update
// policy and fault, and checks what is left at the copy's place. init gives each row a fresh
// temporary directory, a running test store and a download test bed built on both, and shortens
// the downloader's poll interval. cleanup tears these down and restores the default interval.
// update plants an "old copy", marks it UpdateAvailable and sets the row's fault on the store. It
// then starts the update, waits for it to settle, and compares the status, the failure signals,
// the file contents and the folder's full listing with the row.
Q_DECLARE_METATYPE(Settings::UpdateBookPolicy)
Q_DECLARE_METATYPE(LibraryFile::Status)

class TestUpdateDownloads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void update_data();
    void update();

private:
    static QByteArray read(const QString& path);
    static QStringList filesIn(const QString& folder);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestStore> m_store;
    std::unique_ptr<DownloadTestBed> m_bed;
};

void TestUpdateDownloads::initTestCase()
{
    QVERIFY(installEnglishTexts());
    // QSignalSpy can only record signal arguments whose types are registered with the meta-type
    // system.
    qRegisterMetaType<LibraryItem*>();
}

void TestUpdateDownloads::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_store = std::make_unique<TestStore>(TestStore::smallLibrary(2));
    QVERIFY(m_store->isRunning());
    m_bed = std::make_unique<DownloadTestBed>(m_store->simulator(), m_dir->path());
    // A 10 ms poll keeps each row short; the interval is static, so cleanup must set it back or
    // later tests inherit it.
    Downloader::setPollInterval(10);
}

void TestUpdateDownloads::cleanup()
{
    // Torn down in reverse order of building: the bed uses the store's simulator and the
    // directory's path, so it goes first.
    m_bed.reset();
    m_store.reset();
    m_dir.reset();
    Downloader::setPollInterval(Downloader::defaultPollInterval);
}

QByteArray TestUpdateDownloads::read(const QString& path)
{
    QFile file(path);
    // A missing file reads as "<missing>" rather than as empty, so a failed comparison shows
    // plainly that the file was absent.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList TestUpdateDownloads::filesIn(const QString& folder)
{
    QStringList names;
    // Hidden and system files are listed too, so a hidden partial download left behind fails the
    // listing comparison; sorting makes the order independent of the iterator.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        names.append(it.fileName());
    }
    names.sort();
    return names;
}

void TestUpdateDownloads::update_data()
{
    QTest::addColumn<Settings::UpdateBookPolicy>("policy");
    QTest::addColumn<QString>("course");
    QTest::addColumn<LibraryFile::Status>("state");
    QTest::addColumn<bool>("updated");  // the file's path holds the store's content
    QTest::addColumn<bool>("oldAside"); // the old copy waits as "<name>.old-001<ext>"
    QTest::addColumn<int>("failures");  // downloads reported as failed

    const auto replace = Settings::ReplaceOldFiles;
    const auto rename = Settings::RenameOldFiles;
    // Under replace, any failed or cancelled update falls back to UpdateAvailable with the old
    // copy untouched; under rename, the old copy stays aside even when the checksum fails, which
    // ends in DownloadError.
    QTest::newRow("replace, verified") << replace << "complete" << LibraryFile::Downloaded << true << false << 0;
    QTest::newRow("replace, content does not match its checksum")
        << replace << "wrong content" << LibraryFile::UpdateAvailable << false << false << 1;
    QTest::newRow("replace, connection dropped") << replace << "dropped" << LibraryFile::UpdateAvailable << false
                                                 << false << 1;
    QTest::newRow("replace, cancelled while the link is prepared")
        << replace << "cancel" << LibraryFile::UpdateAvailable << false << false << 0;
    QTest::newRow("rename, verified") << rename << "complete" << LibraryFile::Downloaded << true << true << 0;
    QTest::newRow("rename, content does not match its checksum")
        << rename << "wrong content" << LibraryFile::DownloadError << false << true << 1;
}

void TestUpdateDownloads::update()
{
    QFETCH(Settings::UpdateBookPolicy, policy);
    QFETCH(QString, course);
    QFETCH(LibraryFile::Status, state);
    QFETCH(bool, updated);
    QFETCH(bool, oldAside);
    QFETCH(int, failures);

    LibraryFile* file = DownloadTestBed::file(m_bed->addProduct(0));
    QVERIFY(file);
    DownloadManager* manager = m_bed->manager();
    // A downloaded copy whose update the store now lists.
    file->setLocalDir(m_bed->settings()->libraryDirectory());
    // The copy sits in the library directory under the server's file name, the path every later
    // check reads.
    file->setLocalFileName(file->serverFileName());
    const QString path = file->fullLocalFileName();
    const QString folder = QFileInfo(path).path();
    QVERIFY(QDir().mkpath(folder));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old copy");
    }
    // Registered as already downloaded with an update listed, the state updateDownload starts
    // from.
    manager->addFileInState(file, LibraryFile::UpdateAvailable);

    // "complete" keeps default faults; the other courses each set one fault for this file only.
    FileFaults faults;
    if (course == "wrong content")
        faults.wrongContent = true;
    else if (course == "dropped")
        faults.dropAfterBytes = 10;
    else if (course == "cancel")
        faults.pollsBeforeComplete = -1;
    // Faults are keyed by product and bundle, so only this file's download is affected.
    m_store->simulator().setFileFaults(file->libraryItem()->productId(), file->bundleId(), faults);
    // The spy exists before the update starts, so no failure signal can be missed.
    QSignalSpy failed(manager, &DownloadManager::downloadFailedForItem);

    m_bed->settings()->setUpdateBookPolicy(policy);
    file->updateDownload();
    // The switch to Downloading is checked at once, before any event is processed.
    QCOMPARE(file->status(), LibraryFile::Downloading);
    if (course == "cancel") {
        // The cancel comes only after the store has received a request under /api/v1/file_tasks/,
        // so it lands while the link is being prepared.
        QVERIFY(m_store->waitForRequests(QStringLiteral("/api/v1/file_tasks/")));
        file->cancelDownload();
    }
    // Settled means neither Downloading nor Queued; any other status ends the wait.
    QVERIFY(DownloadTestBed::waitFor([file] {
        return file->status() != LibraryFile::Downloading && file->status() != LibraryFile::Queued;
    }));

    QCOMPARE(file->status(), state);
    QCOMPARE(failed.count(), failures);
    if (updated) {
        QCOMPARE(read(path), m_bed->content(file));
        QCOMPARE(file->localFileHash(), m_bed->checksum(file));
    } else if (state == LibraryFile::UpdateAvailable) {
        QCOMPARE(read(path), QByteArray("old copy"));
        QCOMPARE(file->localFilePath(), path);
    }
    const QString name = QFileInfo(path).fileName();
    QStringList expected;
    // What a failed download leaves at its place is the downloader's to say.
    if (updated || state == LibraryFile::UpdateAvailable || QFileInfo::exists(path))
        expected.append(name);
    const int dot = name.lastIndexOf('.');
    // The aside name puts the suffix before the last dot: "book.pdf" becomes "book.old-001.pdf".
    const QString aside = name.left(dot) + ".old-001" + name.mid(dot);
    if (oldAside) {
        expected.append(aside);
        QCOMPARE(read(folder + "/" + aside), QByteArray("old copy"));
    }
    expected.sort();
    // Nothing hidden is left behind, and no partial file beside the copy.
    QCOMPARE(filesIn(folder), expected);
    // After settling, no replaced copy is recorded and no download remains queued.
    QCOMPARE(file->replacedCopyPath(), QString());
    QCOMPARE(manager->downloadsRemain(), 0);
}

QTEST_GUILESS_MAIN(TestUpdateDownloads)
#include "tst_updatedownloads.moc"
