/*
 * Tests for FolderScanner and FolderScannerTask, which search a library folder for copies of files
 * the library knows by checksum. Each test builds products and files with checksum maps through
 * addProduct and addFile. It writes copies under the temporary library folder, gathers every
 * product's checksums with input() and runs a scan. Then it checks each file's status, local path
 * and hash, or what the scanner logged and signalled. Several tests hold a scan inside a sparse
 * one-terabyte file, using readPosition on /proc/self to see that the scan thread has begun
 * reading it. They then cancel the scan, replace it or destroy the scanner mid-scan. init and
 * cleanup give every test a fresh folder and context, so nothing carries over between tests.
 */
#include "folderscanner.h"
#include "folderscannertask.h"
#include "itemfilesmodel.h"
#include "libraryfile.h"
#include "libraryitem.h"
#include "messagecapture.h"
#include "modelformat.h"
#include "onlinelibrary.h"
#include "scantestcontext.h"
#include "signalwait.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Two versions of one file: each checksum map pairs md5 of a content with its date, so a found
// copy can be placed as the older or the newer version.
const QDateTime olderDate(QDate(2023, 1, 1), QTime(10, 0));
const QDateTime newerDate(QDate(2024, 6, 1), QTime(10, 0));
const QByteArray olderContent("Atlas of Ruins, first printing\n");
const QByteArray newerContent("Atlas of Ruins, second printing with errata\n");

// Lowercase hexadecimal MD5 of the content, the form every checksum map in these tests uses as its
// key.
QString md5(const QByteArray& content)
{
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
}

// Where the calling process reads the file now, or -1 while no descriptor of
// the process has it open. The scan thread shares the descriptor table.
qint64 readPosition(const QString& path)
{
    // The links in /proc/self/fd name resolved absolute paths, so the path is resolved the same
    // way before the comparison.
    const QString target = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // System is needed because descriptors such as sockets and pipes appear as links whose targets
    // do not exist, and QDir leaves such broken links out without it.
    const QStringList entries = fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& fd : entries) {
        if (QFile::symLinkTarget(fds.filePath(fd)) != target)
            continue;
        // The fdinfo entry of the same descriptor number holds its current offset; the first
        // matching descriptor that has a "pos:" line gives the answer.
        QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
        if (!info.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = info.readAll().split('\n');
        for (const QByteArray& line : lines) {
            // A line such as "pos:\t4096" gives 4096 once the label is cut off and the rest
            // trimmed.
            if (line.startsWith("pos:"))
                return line.mid(4).trimmed().toLongLong();
        }
    }
    // Also reached when the file is open but no fdinfo entry could be read.
    return -1;
}

// Waits, without running the event loop, until the process has read into
// the file. Fails after two minutes (a scan that never opens it).
bool waitUntilReading(const QString& path)
{
    QDeadlineTimer deadline(120000);
    // An open descriptor at offset 0 still counts as not reading, so the loop ends only once
    // hashing has really started inside the file.
    while (readPosition(path) <= 0) {
        if (deadline.hasExpired())
            return false;
        // The event loop is not run here, so the scanner's queued signals stay pending for as long
        // as this waits.
        QThread::msleep(1);
    }
    return true;
}

} // namespace

// QtTest calls init before and cleanup after every slot; each slot ending in _data gives the rows
// its namesake runs once per row.
class TestFolderScanner : public QObject
{
    Q_OBJECT

private slots:
    // Each test gets a new temporary folder, a ScanTestContext built on it, and the library folder
    // its settings name.
    void init();
    void cleanup();

    void match_data();
    void match();
    void knownCopy_data();
    void knownCopy();
    void whatTheWalkHashes_data();
    void whatTheWalkHashes();
    void linkLoopsAreWalkedOnce();
    void namesWithALeadingDot_data();
    void namesWithALeadingDot();
    void copiesInTheTitlesFormerFolderAreFound();
    void hiddenEntriesReachedThroughALink_data();
    void hiddenEntriesReachedThroughALink();
    void oneChecksumMatchesEveryFileListingIt();
    void progress_data();
    void progress();
    void cancelMidScanAppliesNothingMore();
    void cancelStopsWithinALargeFile();
    void newScanCancelsTheRunningOne();
    void endOfAReplacedScanIsNotTheNewOnes();
    void foundPlaceSurvivesRestart_data();
    void foundPlaceSurvivesRestart();
    void noThreadLeftWhenTheScannerGoes();
    void inputIsFreedWhenTheScanEnds();

private:
    // Creates a product owned by m_items and returns a pointer that stays valid until cleanup.
    LibraryItem* addProduct(const QString& title);
    LibraryFile* addFile(LibraryItem* item, const QString& serverName, const QMap<QString, QDateTime>& hashes);
    QString writeFile(const QString& relativePath, const QByteArray& content);
    QString writeSparseFile(const QString& relativePath, qint64 size);
    // Collects the checksum maps of every product in m_items; it is rebuilt for each run so it
    // reflects the files as they are now.
    FolderScannerInfo input() const;
    // Runs a scan of the library folder and waits for its end.
    bool scan(FolderScanner& scanner);

    // Owns the temporary folder that the context and the library folder live in.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScanTestContext> m_context;
    // The products; each LibraryFile from addFile is created with its product as parent.
    std::vector<std::unique_ptr<LibraryItem>> m_items;
    QString m_library;
};

void TestFolderScanner::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_context = std::make_unique<ScanTestContext>(m_dir->path());
    m_library = m_context->settings()->libraryDirectory();
}

// Products go first, then the context, and the temporary folder is removed last, after everything
// that was given its path.
void TestFolderScanner::cleanup()
{
    m_items.clear();
    m_context.reset();
    m_dir.reset();
}

LibraryItem* TestFolderScanner::addProduct(const QString& title)
{
    auto item = std::make_unique<LibraryItem>();
    item->setPublisher(QStringLiteral("Halloway & Sons"));
    item->setTitle(title);
    // Ids count from 1000 in creation order, so the first product is "1000" and the second "1001";
    // tests rely on this for folder names such as ".hidden 1000".
    item->setProductId(QString::number(1000 + int(m_items.size())));
    m_items.push_back(std::move(item));
    return m_items.back().get();
}

LibraryFile* TestFolderScanner::addFile(LibraryItem* item, const QString& serverName,
                                        const QMap<QString, QDateTime>& hashes)
{
    // The hashes map checksum to version date; the file starts in whatever status LibraryFile
    // gives a new file, which the tests expect to be Remote.
    auto* file = new LibraryFile(item);
    file->setServerFileName(serverName);
    file->setCryptographicHashesMap(hashes);
    item->filesModel()->addNewFile(file);
    return file;
}

QString TestFolderScanner::writeFile(const QString& relativePath, const QByteArray& content)
{
    const QString path = m_library + QLatin1Char('/') + relativePath;
    // Creates any missing parent folders, so relative paths may name sub-folders freely.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // An empty string signals failure, whether the file would not open or the write was short;
    // callers check isEmpty.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return path;
}

QString TestFolderScanner::writeSparseFile(const QString& relativePath, qint64 size)
{
    // The file is made empty and then only resized, so no data is written; on Linux the extension
    // is a hole, letting a terabyte file take almost no disk space.
    const QString path = writeFile(relativePath, QByteArray());
    QFile file(path);
    // A failed write leaves path empty, and that is checked before the resize counts.
    if (path.isEmpty() || !file.resize(size))
        return QString();
    return path;
}

FolderScannerInfo TestFolderScanner::input() const
{
    FolderScannerInfo info;
    // Every product adds its own files to the one structure, so a checksum listed by several files
    // maps to all of them.
    for (const auto& item : m_items)
        item->filesModel()->prepareFilesHashMap(info);
    return info;
}

bool TestFolderScanner::scan(FolderScanner& scanner)
{
    // The spy is attached before run so the queued start signal cannot be missed.
    QSignalSpy changed(&scanner, &FolderScanner::scanningChanged);
    scanner.run(input(), m_library, true);
    // The scanner's signals are queued; the scan has ended once it reported
    // its start and then its end.
    while (changed.size() < 2 || scanner.scanning()) {
        // Each wait may take a minute; a scan that sends no signal for that long fails the test
        // instead of hanging it.
        if (!changed.wait(60000))
            return false;
    }
    return true;
}

void TestFolderScanner::inputIsFreedWhenTheScanEnds()
{
    LibraryItem* item = addProduct(QStringLiteral("Atlas of Ruins"));
    LibraryFile* file = addFile(item, QStringLiteral("Atlas.pdf"), {{md5(newerContent), newerDate}});
    QVERIFY(!writeFile(QStringLiteral("Atlas.pdf"), newerContent).isEmpty());
    FolderScannerInfo info = input();
    // A copy that shares the input's data: alone again once the scan has
    // let go of it.
    const QMultiHash<QString, QPointer<LibraryFile>> kept = info.filesByHash;
    // Both copies share one implicitly shared data block, so neither is detached yet.
    QVERIFY(!kept.isDetached());

    FolderScanner scanner;
    QSignalSpy changed(&scanner, &FolderScanner::scanningChanged);
    // The input is moved into the scanner, so after this the scanner holds the only other
    // reference to kept's data.
    scanner.run(std::move(info), m_library, true);
    // QTRY runs the event loop, which delivers the queued start and end signals.
    QTRY_VERIFY_WITH_TIMEOUT(changed.size() >= 2 && !scanner.scanning(), 60000);
    QCOMPARE(file->status(), LibraryFile::Downloaded);
    // The reference may be dropped only after the end was signalled, so this also polls until kept
    // is the sole owner.
    QTRY_VERIFY(kept.isDetached());
}

void TestFolderScanner::match_data()
{
    // initial is the file's status before the scan; currentHash, when set, is the hash of a copy
    // the file already records.
    QTest::addColumn<int>("initial");
    QTest::addColumn<QString>("currentHash");
    QTest::addColumn<bool>("olderCopyFound");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("applied");

    const QString older = md5(olderContent);
    const QString newer = md5(newerContent);
    // olderCopyFound chooses which content the found copy has; expected is the status after the
    // scan, and applied says whether the file took over the found copy's place and hash.
    QTest::newRow("renamed copy in another sub-folder")
        << int(LibraryFile::Remote) << QString() << false << int(LibraryFile::Downloaded) << true;
    QTest::newRow("old version of a remote file is not shown as current")
        << int(LibraryFile::Remote) << QString() << true << int(LibraryFile::UpdateAvailable) << true;
    QTest::newRow("old copy of a file with an update stays UpdateAvailable")
        << int(LibraryFile::UpdateAvailable) << older << true << int(LibraryFile::UpdateAvailable) << true;
    QTest::newRow("new copy of a file with an update stays UpdateAvailable")
        << int(LibraryFile::UpdateAvailable) << older << false << int(LibraryFile::UpdateAvailable) << true;
    // For example, a file already Downloaded with the newer hash meets a copy with the older
    // content: the status stays and its recorded place and hash are kept.
    QTest::newRow("copy older than the downloaded one is refused")
        << int(LibraryFile::Downloaded) << newer << true << int(LibraryFile::Downloaded) << false;
    QTest::newRow("failed file found") << int(LibraryFile::DownloadError) << QString() << false
                                       << int(LibraryFile::Downloaded) << true;
    QTest::newRow("local file found") << int(LibraryFile::Local) << QString() << false
                                      << int(LibraryFile::Downloaded) << true;
    QTest::newRow("queued file left to the download manager")
        << int(LibraryFile::Queued) << QString() << false << int(LibraryFile::Queued) << false;
    QTest::newRow("downloading file left to the download manager")
        << int(LibraryFile::Downloading) << QString() << false << int(LibraryFile::Downloading) << false;
    QTest::newRow("paused file left to the download manager")
        << int(LibraryFile::DownloadPaused) << QString() << false << int(LibraryFile::DownloadPaused) << false;
}

void TestFolderScanner::match()
{
    QFETCH(int, initial);
    QFETCH(QString, currentHash);
    QFETCH(bool, olderCopyFound);
    QFETCH(int, expected);
    QFETCH(bool, applied);

    LibraryItem* item = addProduct(QStringLiteral("Atlas of Ruins"));
    LibraryFile* file = addFile(item, QStringLiteral("Atlas.pdf"),
                                {{md5(olderContent), olderDate}, {md5(newerContent), newerDate}});
    file->setStatus(LibraryFile::Status(initial));
    // The recorded copy is only set in the file's fields; nothing is written at that path.
    if (!currentHash.isEmpty()) {
        file->setLocalDir(m_library);
        file->setLocalFileName(QStringLiteral("Atlas.pdf"));
        file->setLocalFileHash(currentHash);
    }
    const QString nameBefore = file->localFileName();
    const QString pathBefore = file->localFilePath();
    // The copy lies two folders down under a new name, so it can only be matched by its content.
    const QString path = writeFile(QStringLiteral("Other shelf/deeper/renamed copy.pdf"),
                                   olderCopyFound ? olderContent : newerContent);
    QVERIFY(!path.isEmpty());

    // The capture starts before the scanner exists so the start message is caught.
    MessageCapture log;
    FolderScanner scanner;
    QVERIFY(scan(scanner));

    QCOMPARE(int(file->status()), expected);
    // When applied, every local field must point at the found copy; otherwise none of them may
    // have changed.
    if (applied) {
        QCOMPARE(file->localDir(), m_library);
        QCOMPARE(file->localFileName(), QStringLiteral("renamed copy.pdf"));
        QCOMPARE(file->localFilePath(), path);
        QCOMPARE(file->localFileHash(), md5(olderCopyFound ? olderContent : newerContent));
        QCOMPARE(file->localLastModified(), QFileInfo(path).lastModified());
    } else {
        QCOMPARE(file->localFileName(), nameBefore);
        QCOMPARE(file->localFilePath(), pathBefore);
        QCOMPARE(file->localFileHash(), currentHash);
    }
    QVERIFY(log.contains(QStringLiteral("INFO:  FolderScanner: Started scanning  \"%1\"  for known files allowUI: true")
                             .arg(m_library)));
    QVERIFY(log.contains(
        QStringLiteral("INFO:  FolderScanner: Finished scanning  \"%1\"  for known files; took ms:").arg(m_library)));
}

void TestFolderScanner::knownCopy_data()
{
    // recorded chooses the copy's recorded modification time: "same" equals the file's own,
    // "touched" is an hour older than the file's after the test moves it, and "none" is no time at
    // all.
    QTest::addColumn<QString>("recorded");
    QTest::addColumn<QString>("folderSuffix");
    QTest::addColumn<bool>("hashed");

    QTest::newRow("unchanged copy is not read") << "same" << "" << false;
    // The trailing separator makes the recorded folder differ as text from the scanned one while
    // naming the same place.
    QTest::newRow("unchanged copy under a folder written with a trailing separator") << "same" << "/" << false;
    QTest::newRow("touched copy is hashed again") << "touched" << "" << true;
    QTest::newRow("copy without a recorded time is hashed") << "none" << "" << true;
}

void TestFolderScanner::knownCopy()
{
    QFETCH(QString, recorded);
    QFETCH(QString, folderSuffix);
    QFETCH(bool, hashed);

    LibraryItem* item = addProduct(QStringLiteral("Atlas of Ruins"));
    LibraryFile* known = addFile(item, QStringLiteral("Atlas.pdf"), {{md5(newerContent), newerDate}});
    known->setStatus(LibraryFile::Downloaded);
    known->setLocalDir(m_library + folderSuffix);
    known->setLocalFileName(QStringLiteral("Atlas.pdf"));
    known->setLocalFileHash(md5(newerContent));
    // The copy is written where the library puts its own files, under the product's folder.
    const QString path = writeFile(known->subdirToDownloadFile() + QStringLiteral("/Atlas.pdf"), newerContent);
    QVERIFY(!path.isEmpty());
    // cleanPath removes the doubled separator the "/" suffix creates before the comparison.
    QCOMPARE(QDir::cleanPath(known->fullLocalFileName()), path);
    // A second product lists the same content: it is matched only when the
    // known copy is read.
    LibraryFile* witness = addFile(addProduct(QStringLiteral("Atlas, reprint")), QStringLiteral("Atlas.pdf"),
                                   {{md5(newerContent), newerDate}});

    QDateTime modified = QFileInfo(path).lastModified();
    if (recorded == QLatin1String("none")) {
        known->setLocalLastModified(QDateTime());
    } else {
        known->setLocalLastModified(modified);
        // The file's time moves forward an hour while the recorded time stays, so the two no
        // longer agree.
        if (recorded == QLatin1String("touched")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            modified = modified.addSecs(3600);
            QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
        }
    }

    MessageCapture log;
    FolderScanner scanner;
    QVERIFY(scan(scanner));

    // When the copy is read, both known and witness match it and each produces a "Found local
    // file" line, hence two.
    QCOMPARE(log.count(QStringLiteral("Found local file: ")), hashed ? 2 : 0);
    // witness can only be matched by reading the copy, so a Remote witness proves the unchanged
    // copy was skipped.
    QCOMPARE(witness->status(), hashed ? LibraryFile::Downloaded : LibraryFile::Remote);
    QCOMPARE(known->status(), LibraryFile::Downloaded);
    // Either way the known file ends with the copy's current time, the touched one included.
    QCOMPARE(known->localLastModified(), modified);
    QCOMPARE(QDir::cleanPath(known->localFilePath()), path);
}

void TestFolderScanner::whatTheWalkHashes_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("throughLink");
    QTest::addColumn<bool>("matched");

    // Each checksum map holds md5 of the row's content, so even the empty and one-byte files have
    // a checksum that would match; not matching means they were skipped. Two bytes is the smallest
    // size that is hashed.
    QTest::newRow("empty file") << "loose/tiny.txt" << QByteArray() << false << false;
    QTest::newRow("one byte") << "loose/tiny.txt" << QByteArray("x") << false << false;
    QTest::newRow("two bytes") << "loose/tiny.txt" << QByteArray("xy") << false << true;
    // A leading dot on the file or on any folder above it keeps the copy from being found here.
    QTest::newRow("hidden file") << "loose/.atlas.pdf" << newerContent << false << false;
    QTest::newRow("file in a hidden folder") << ".trash/atlas.pdf" << newerContent << false << false;
    // Links are followed: to a file outside the library folder, and to a whole folder outside it.
    QTest::newRow("link to a file outside the folder") << "loose/atlas.pdf" << newerContent << true << true;
    QTest::newRow("file in a linked folder") << "linked/atlas.pdf" << newerContent << true << true;
}

void TestFolderScanner::whatTheWalkHashes()
{
    QFETCH(QString, relativePath);
    QFETCH(QByteArray, content);
    QFETCH(bool, throughLink);
    QFETCH(bool, matched);

    // The product gets whatever default status addFile gives, and matched means it becomes
    // Downloaded.
    LibraryFile* file = addFile(addProduct(QStringLiteral("Atlas")), QStringLiteral("atlas.pdf"), {{md5(content), newerDate}});
    QString path = m_library + QLatin1Char('/') + relativePath;
    if (!throughLink) {
        QVERIFY(!writeFile(relativePath, content).isEmpty());
    } else {
        // The copy lies outside the library folder; the walk reaches it through a link.
        const QString outside = m_dir->path() + QStringLiteral("/Outside");
        QVERIFY(QDir().mkpath(outside));
        QFile copy(outside + QStringLiteral("/atlas.pdf"));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        QCOMPARE(copy.write(content), qint64(content.size()));
        copy.close();
        // The link's name is the first path segment: "linked" itself becomes a link to Outside,
        // while "loose" becomes a real folder holding a link to the file.
        const QString link = m_library + QLatin1Char('/') + relativePath.section(QLatin1Char('/'), 0, 0);
        if (relativePath.startsWith(QLatin1String("linked/"))) {
            QVERIFY(QFile::link(outside, link));
        } else {
            QVERIFY(QDir().mkpath(link));
            QVERIFY(QFile::link(copy.fileName(), path));
        }
    }

    FolderScanner scanner;
    QVERIFY(scan(scanner));
    QCOMPARE(file->status(), matched ? LibraryFile::Downloaded : LibraryFile::Remote);
    // The recorded path is the one through the link inside the library folder, not the outside
    // file's own path.
    if (matched)
        QCOMPARE(file->localFilePath(), path);
}

void TestFolderScanner::linkLoopsAreWalkedOnce()
{
    LibraryFile* file = addFile(addProduct(QStringLiteral("Atlas")), QStringLiteral("atlas.pdf"),
                                {{md5(newerContent), newerDate}});
    // The file is reachable through endless paths via the two links below, such as "shelf/shelf
    // again/atlas.pdf".
    const QString path = writeFile(QStringLiteral("shelf/atlas.pdf"), newerContent);
    QVERIFY(!path.isEmpty());
    // Links back to the folder itself and to the folder that holds them.
    QVERIFY(QFile::link(m_library, m_library + QStringLiteral("/shelf/library again")));
    QVERIFY(QFile::link(m_library + QStringLiteral("/shelf"), m_library + QStringLiteral("/shelf/shelf again")));

    MessageCapture log;
    FolderScanner scanner;
    QVERIFY(scan(scanner));
    // A single report means each real folder was walked once, and the recorded path is the direct
    // one.
    QCOMPARE(log.count(QStringLiteral("Found local file: ")), 1);
    QCOMPARE(file->status(), LibraryFile::Downloaded);
    QCOMPARE(file->localFilePath(), path);
}

void TestFolderScanner::namesWithALeadingDot_data()
{
    // publisher and title make the product, and serverName names its file.
    QTest::addColumn<QString>("publisher");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("serverName");
    // Where the copy lies in the library folder: "{folder}" is the product's
    // folder, "{publisher}" and "{title}" the two folders it is made of,
    // "{name}" the name the library gives the file there.
    QTest::addColumn<QString>("copy");
    // recognised says whether the scan should find the copy and mark the file Downloaded.
    QTest::addColumn<bool>("recognised");

    const QString publisher = QStringLiteral("Halloway & Sons");
    // Where the library puts its own folders and files.
    QTest::newRow("file of a product named \"..\"") << publisher << ".." << "...pdf" << "{folder}/{name}" << true;
    QTest::newRow("title folder") << publisher << ".hidden" << "Atlas.pdf" << "{folder}/{name}" << true;
    QTest::newRow("publisher folder") << ".Pub" << "Atlas" << "Atlas.pdf" << "{folder}/{name}" << true;
    QTest::newRow("both folders and the file") << ".Pub" << ".hidden" << ".pdf" << "{folder}/{name}" << true;
    QTest::newRow("title folder of a product without a publisher, at the top")
        << "" << ".hidden" << "Atlas.pdf" << "{folder}/{name}" << true;
    QTest::newRow("file of a product named \"..\" without a publisher") << "" << ".." << "...pdf"
                                                                         << "{folder}/{name}" << true;
    // Folders and files without a leading dot are walked wherever they lie.
    QTest::newRow("copy under a name of its own in another folder")
        << publisher << ".." << "...pdf" << "elsewhere/dots.pdf" << true;
    QTest::newRow("folder in a hidden title folder") << publisher << ".hidden" << "Atlas.pdf"
                                                     << "{folder}/Extras/{name}" << true;

    // The names the library gives, but elsewhere than it puts them.
    QTest::newRow("file moved to another folder") << publisher << ".." << "...pdf" << "elsewhere/{name}" << false;
    QTest::newRow("file at the top") << publisher << ".." << "...pdf" << "{name}" << false;
    QTest::newRow("file in its publisher's folder") << publisher << ".." << "...pdf" << "{publisher}/{name}" << false;
    QTest::newRow("file in another title folder of its publisher")
        << publisher << ".." << "...pdf" << "{publisher}/Other title/{name}" << false;
    QTest::newRow("file in a folder of its title folder") << publisher << ".." << "...pdf"
                                                          << "{folder}/Extras/{name}" << false;
    QTest::newRow("title folder at the top") << publisher << ".hidden" << "Atlas.pdf" << "{title}/{name}" << false;
    QTest::newRow("title folder under another publisher")
        << publisher << ".hidden" << "Atlas.pdf" << "Other Pub/{title}/{name}" << false;
    QTest::newRow("title folder deeper in its publisher's")
        << publisher << ".hidden" << "Atlas.pdf" << "{publisher}/Shelf/{title}/{name}" << false;
    QTest::newRow("title folder in itself") << publisher << ".hidden" << "Atlas.pdf" << "{folder}/{title}/{name}"
                                            << false;
    QTest::newRow("publisher folder under another folder") << ".Pub" << "Atlas" << "Atlas.pdf"
                                                           << "Shelf/{folder}/{name}" << false;
    QTest::newRow("publisher folder as a title folder") << ".Pub" << "Atlas" << "Atlas.pdf"
                                                        << "Other Pub/{publisher}/{title}/{name}" << false;
    QTest::newRow("Trash of the volume, a product named like it")
        << publisher << ".Trash-1000" << "Atlas.pdf" << ".Trash-1000/files/{name}" << false;
    QTest::newRow("a program's hidden folder, a product named like it")
        << publisher << ".cache" << "Atlas.pdf" << ".cache/{name}" << false;

    // Hidden names the library does not give: what other programs leave,
    // and the library's own copies set aside.
    QTest::newRow("old copy set aside for its update")
        << publisher << "Atlas" << "Atlas.pdf" << "{folder}/.{name}.replaced" << false;
    // The ".replaced" names belong to old copies set aside for an update; those hidden names are
    // skipped even inside the product's own folder.
    QTest::newRow("second old copy set aside") << publisher << "Atlas" << "Atlas.pdf"
                                               << "{folder}/.{name}.replaced-2" << false;
    QTest::newRow("old copy of \"...pdf\" set aside") << publisher << ".." << "...pdf"
                                                      << "{folder}/.{name}.replaced" << false;
    QTest::newRow("browser's partial download")
        << publisher << "Atlas" << "Atlas.pdf" << "{folder}/.com.google.Chrome.a1B2c3" << false;
    QTest::newRow("Finder's folder settings") << publisher << "Atlas" << "Atlas.pdf" << "{folder}/.DS_Store" << false;
    QTest::newRow("Finder's resource fork") << publisher << "Atlas" << "Atlas.pdf" << "{folder}/._{name}" << false;
    QTest::newRow("Dolphin's folder settings") << publisher << "Atlas" << "Atlas.pdf" << "{folder}/.directory" << false;
    QTest::newRow("Trash of the volume") << publisher << "Atlas" << "Atlas.pdf" << ".Trash-1000/files/{name}" << false;
    QTest::newRow("Trash of a dot-named product's volume")
        << publisher << ".." << "...pdf" << ".Trash-1000/files/{name}" << false;
    QTest::newRow("a program's hidden folder") << publisher << ".hidden" << "Atlas.pdf" << ".cache/{name}" << false;
}

void TestFolderScanner::namesWithALeadingDot()
{
    QFETCH(QString, publisher);
    QFETCH(QString, title);
    QFETCH(QString, serverName);
    QFETCH(QString, copy);
    QFETCH(bool, recognised);

    // As the library knows the file after its cache was lost: listed by the
    // store, no local copy known.
    LibraryItem* item = addProduct(title);
    item->setPublisher(publisher);
    LibraryFile* file = addFile(item, serverName, {{md5(newerContent), newerDate}});
    // Folder names go through sanitizeFileNamePart, so "&" becomes "_" as in "Halloway _ Sons".
    const QString publisherFolder = LibraryFile::sanitizeFileNamePart(publisher);
    // Placeholders are replaced in turn; for example, "{publisher}/{name}" becomes the sanitized
    // publisher folder followed by the name the file gets on disk.
    const QString relativePath = QString(copy)
                                     .replace(QLatin1String("{folder}"), file->subdirToDownloadFile())
                                     .replace(QLatin1String("{publisher}"), publisherFolder)
                                     .replace(QLatin1String("{title}"), item->titleFolderName())
                                     .replace(QLatin1String("{name}"), file->localNameOnDisk());
    // Without a publisher the product's folder starts with the separator.
    const QString path = QDir::cleanPath(writeFile(relativePath, newerContent));
    QVERIFY(!path.isEmpty());

    FolderScanner scanner;
    QVERIFY(scan(scanner));
    // An unrecognised copy must leave the file as the store lists it, with no hash recorded.
    if (!recognised) {
        QCOMPARE(file->status(), LibraryFile::Remote);
        QVERIFY(file->localFileHash().isEmpty());
        return;
    }
    QCOMPARE(file->status(), LibraryFile::Downloaded);
    QCOMPARE(file->localFilePath(), path);
    QCOMPARE(file->localFileHash(), md5(newerContent));
    // So the product's download action leaves it alone.
    item->downloadAllFiles();
    // Downloading everything must queue nothing for a file already found on disk.
    QCOMPARE(file->status(), LibraryFile::Downloaded);
    QCOMPARE(m_context->downloadManager()->downloadsRemain(), 0);
}

void TestFolderScanner::copiesInTheTitlesFormerFolderAreFound()
{
    // The title's folder taken by another product's files, the product's go
    // into one of its own; copies written before lie in the title's folder.
    LibraryItem* item = addProduct(QStringLiteral(".hidden"));
    LibraryFile* file = addFile(item, QStringLiteral("...pdf"), {{md5(newerContent), newerDate}});
    // The product moves to its own folder named from its title and its product id 1000, as the
    // next line checks.
    item->takeOwnTitleFolder(QStringLiteral(".hidden 1000"), nullptr);
    QCOMPARE(file->subdirToDownloadFile(), QStringLiteral("Halloway _ Sons/.hidden 1000"));
    // The copy lies in the former ".hidden" folder, which is still walked for this product
    // although its name starts with a dot.
    const QString path = writeFile(QStringLiteral("Halloway _ Sons/.hidden/...pdf"), newerContent);
    QVERIFY(!path.isEmpty());

    FolderScanner scanner;
    QVERIFY(scan(scanner));
    // The recorded path stays the old folder, not the new one.
    QCOMPARE(file->status(), LibraryFile::Downloaded);
    QCOMPARE(file->localFilePath(), path);
}

void TestFolderScanner::hiddenEntriesReachedThroughALink_data()
{
    QTest::addColumn<bool>("publisherFolderElsewhere");

    // The publisher's folder a link to one outside the library folder.
    QTest::newRow("publisher folder kept elsewhere") << true;
    // A link beside the publisher's folder leads into it, and the walk meets
    // the link first: the folder is walked through the link only.
    QTest::newRow("publisher folder met first through a link") << false;
}

void TestFolderScanner::hiddenEntriesReachedThroughALink()
{
    QFETCH(bool, publisherFolderElsewhere);

    // The title ".." yields the folder "__" under "Halloway _ Sons", as checked next.
    LibraryItem* item = addProduct(QStringLiteral(".."));
    LibraryFile* file = addFile(item, QStringLiteral("...pdf"), {{md5(newerContent), newerDate}});
    const QString publisherFolder = m_library + QStringLiteral("/Halloway _ Sons");
    QCOMPARE(QDir::cleanPath(m_library + QLatin1Char('/') + file->subdirToDownloadFile()),
             publisherFolder + QStringLiteral("/__"));
    QString path;
    // The publisher folder itself is the link, so "__" and the file inside it are only reached
    // through it.
    if (publisherFolderElsewhere) {
        const QString outside = m_dir->path() + QStringLiteral("/Outside");
        QVERIFY(QDir().mkpath(outside + QStringLiteral("/__")));
        QFile copy(outside + QStringLiteral("/__/...pdf"));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        QCOMPARE(copy.write(newerContent), qint64(newerContent.size()));
        copy.close();
        QVERIFY(QDir().mkpath(m_library));
        QVERIFY(QFile::link(outside, publisherFolder));
        path = publisherFolder + QStringLiteral("/__/...pdf");
    } else {
        // The folder lists its entries in an order of its own: links named
        // before and after the publisher's folder, made before and after it;
        // the first one listed before the folder stays.
        QVERIFY(QDir().mkpath(m_library));
        // Sixteen links in all: "A link" and "Z link" names, four each, made before and after the
        // folder exists.
        QStringList links;
        // Stops at the first link that cannot be made and reports it, so QVERIFY fails at once.
        const auto makeLinks = [&links, &publisherFolder, this](const QString& mark) {
            for (const QString& name : {QStringLiteral("A link "), QStringLiteral("Z link ")}) {
                for (int i = 0; i < 4; ++i) {
                    links.append(name + mark + QString::number(i));
                    if (!QFile::link(publisherFolder, m_library + QLatin1Char('/') + links.last()))
                        return false;
                }
            }
            return true;
        };
        // Made before the publisher folder exists, these links dangle until writeFile creates it.
        QVERIFY(makeLinks(QStringLiteral("before ")));
        QVERIFY(!writeFile(QStringLiteral("Halloway _ Sons/__/...pdf"), newerContent).isEmpty());
        QVERIFY(makeLinks(QStringLiteral("after ")));
        // Unsorted keeps the file system's own order, which is the order the walk meets entries
        // in.
        const QStringList listed = QDir(m_library).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot,
                                                             QDir::Unsorted);
        const int folderAt = listed.indexOf(QStringLiteral("Halloway _ Sons"));
        QVERIFY(folderAt >= 0);
        // Only entries listed before the publisher folder are searched, so the link found is one
        // the walk meets first.
        const auto first = std::find_if(listed.cbegin(), listed.cbegin() + folderAt,
                                        [&links](const QString& name) { return links.contains(name); });
        // With no link listed before the folder, the case cannot be set up on this file system.
        if (first == listed.cbegin() + folderAt)
            QSKIP("The file system lists every link after the folder they lead to");
        // Every link but the chosen one is removed so exactly one route into the folder comes
        // before it.
        for (const QString& link : qAsConst(links)) {
            if (link != *first)
                QVERIFY(QFile::remove(m_library + QLatin1Char('/') + link));
        }
        path = m_library + QLatin1Char('/') + *first + QStringLiteral("/__/...pdf");
    }

    FolderScanner scanner;
    QVERIFY(scan(scanner));
    QCOMPARE(file->status(), LibraryFile::Downloaded);
    QCOMPARE(file->localFilePath(), path);
}

void TestFolderScanner::oneChecksumMatchesEveryFileListingIt()
{
    // Both files list the same single checksum, so one copy satisfies both.
    const QMap<QString, QDateTime> hashes{{md5(newerContent), newerDate}};
    LibraryFile* first = addFile(addProduct(QStringLiteral("Atlas of Ruins")), QStringLiteral("Atlas.pdf"), hashes);
    LibraryFile* second = addFile(addProduct(QStringLiteral("Ruins Omnibus")), QStringLiteral("Book 1.pdf"), hashes);
    // The copy's lowercase name differs from both server names, so matching goes by content.
    const QString path = writeFile(QStringLiteral("downloads/atlas.pdf"), newerContent);

    FolderScanner scanner;
    QVERIFY(scan(scanner));
    // Both files point at the one copy and take its name.
    for (LibraryFile* file : {first, second}) {
        QCOMPARE(file->status(), LibraryFile::Downloaded);
        QCOMPARE(file->localFilePath(), path);
        QCOMPARE(file->localFileName(), QStringLiteral("atlas.pdf"));
    }
}

void TestFolderScanner::progress_data()
{
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<bool>("withChecksums");

    // For 10, 30 and 60 bytes listed in that order, the reports are 0, 10, 40, 100 and then 100
    // once more at the end.
    QTest::newRow("10, 30 and 60 bytes") << QList<int>{10, 30, 60} << true;
    QTest::newRow("three thirds") << QList<int>{300, 300, 300} << true;
    QTest::newRow("seven files of uneven sizes") << QList<int>{2, 3, 5, 7, 11, 13, 17} << true;
    // Files under two bytes are not hashed, so only 0 and the final 100 are reported.
    QTest::newRow("only ignored files") << QList<int>{0, 1} << true;
    // With no product listed, nothing is hashed, giving only 0 and 100.
    QTest::newRow("input without checksums") << QList<int>{10, 30, 60} << false;
}

void TestFolderScanner::progress()
{
    QFETCH(QList<int>, sizes);
    QFETCH(bool, withChecksums);

    QMap<QString, qint64> sizeByPath;
    for (int i = 0; i < sizes.size(); ++i) {
        const QString path = writeFile(QStringLiteral("f%1.bin").arg(i), QByteArray(sizes.at(i), char('a' + i)));
        QVERIFY(!path.isEmpty());
        sizeByPath.insert(path, sizes.at(i));
    }
    // The one checksum matches nothing on disk; it only makes the scan hash the files.
    if (withChecksums)
        addFile(addProduct(QStringLiteral("Other")), QStringLiteral("other.pdf"), {{md5("not on disk"), newerDate}});

    // The files are hashed in the order the folder lists them.
    QList<double> expected{0};
    // The expected values follow the real listing order; for example, 60, 10 and 30 bytes listed
    // in that order give 60, 70 and 100.
    if (withChecksums) {
        qint64 total = 0;
        QList<qint64> order;
        QDirIterator walk(m_library, QDir::Files | QDir::System, QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            const qint64 size = sizeByPath.value(walk.next());
            // Sizes of 0 and 1 are left out of both the order and the total, as the walk skips
            // them.
            if (size > 1) {
                order.append(size);
                total += size;
            }
        }
        qint64 hashed = 0;
        for (qint64 size : qAsConst(order)) {
            hashed += size;
            expected.append(hashed * 100.0 / total);
        }
    }
    // The final 100 is reported at the end even after the last file has already reached 100.
    expected.append(100);

    // The task's own reports.
    {
        // The task runs synchronously on this thread, so every signal has been emitted by the time
        // searchFilesInFolderByHash returns.
        FolderScannerTask task(FolderScannerTaskData(input(), m_library));
        QSignalSpy reported(&task, &FolderScannerTask::scanningProgress);
        QSignalSpy finished(&task, &FolderScannerTask::scanningFinished);
        QVERIFY(task.searchFilesInFolderByHash());
        // The second argument of scanningProgress is the percentage compared here.
        QCOMPARE(reported.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(reported.at(i).at(1).toDouble(), expected.at(i));
        QCOMPARE(finished.size(), 1);
        QVERIFY(!task.isRunning());
    }

    // What the scanner publishes: whole per cent, one signal per change.
    QList<int> published;
    QList<int> expectedPublished;
    // The published list starts from 0 without including it, and each value is cut to a whole
    // number; for example, 0, 33.3, 66.7, 100, 100 publishes 33, 66 and 100.
    for (double value : qAsConst(expected)) {
        const int whole = int(value);
        // A repeated whole value is not published again, so the two final 100s give one entry.
        if (whole != (expectedPublished.isEmpty() ? 0 : expectedPublished.last()))
            expectedPublished.append(whole);
    }
    FolderScanner scanner;
    // Records the scanner's value at each change signal, in the order the signals arrive.
    connect(&scanner, &FolderScanner::scanningProgressChanged, this,
            [&] { published.append(scanner.scanningProgress()); });
    QVERIFY(scan(scanner));
    QCOMPARE(published, expectedPublished);
    QCOMPARE(scanner.scanningProgress(), 100);
}

void TestFolderScanner::cancelMidScanAppliesNothingMore()
{
    // Twenty copies that match, hashed before a huge file that holds the scan
    // until it is cancelled: their reports are still on their way when
    // cancel() returns, and none of them may be applied.
    //
    // The walk goes depth first in the order the folder lists its entries:
    // the copies go into whichever of two folders it lists first.
    QDir library(m_library);
    // Both folders exist before the listing below, so its first entry is whichever the file system
    // lists first.
    QVERIFY(library.mkpath(QStringLiteral("p")) && library.mkpath(QStringLiteral("q")));
    QDirIterator top(m_library, QDir::Dirs | QDir::NoDotAndDotDot);
    QVERIFY(top.hasNext());
    const QString first = QFileInfo(top.next()).fileName();
    // The huge file goes into the folder listed second, so the copies are all hashed before the
    // walk reaches it.
    const QString second = first == QLatin1String("p") ? QStringLiteral("q") : QStringLiteral("p");

    QList<LibraryFile*> files;
    for (int i = 0; i < 20; ++i) {
        const QByteArray content = QByteArray("copy number ") + QByteArray::number(i);
        files.append(addFile(addProduct(QStringLiteral("Title %1").arg(i)), QStringLiteral("%1.pdf").arg(i),
                             {{md5(content), newerDate}}));
        QVERIFY(!writeFile(QStringLiteral("%1/%2.pdf").arg(first).arg(i), content).isEmpty());
    }
    // One terabyte (1 << 40 bytes), far more than could be hashed while the test waits.
    const QString huge = writeSparseFile(second + QStringLiteral("/volume.iso"), qint64(1) << 40);
    QVERIFY(!huge.isEmpty());

    MessageCapture log;
    FolderScanner scanner;
    QSignalSpy changed(&scanner, &FolderScanner::scanningChanged);
    // A scan without UI, unlike scan(), which passes true.
    scanner.run(input(), m_library, false);
    // Once the huge file is being read, every copy has been hashed and its report queued, but this
    // thread has run no event loop yet.
    QVERIFY(waitUntilReading(huge));
    // Both cancel messages are checked right after this call, without running the event loop.
    scanner.cancel();

    QVERIFY(log.contains(QStringLiteral("INFO:  FolderScanner: Canceling scanning  \"%1\"  for known files").arg(m_library)));
    QVERIFY(log.contains(QStringLiteral("INFO:  FolderScanner: Canceled scanning  \"%1\"  for known files").arg(m_library)));
    // The queued handling of the cancel only runs when QTRY spins the event loop.
    QTRY_VERIFY(log.contains(QStringLiteral("INFO:  FolderScanner: On scanning canceled ")));
    QVERIFY(!scanner.scanning());
    // At least the start was published; whether a separate end change follows is not fixed here.
    QVERIFY(changed.size() >= 1);
    QVERIFY(!log.contains(QStringLiteral("Finished scanning")));
    QCOMPARE(log.count(QStringLiteral("Found local file: ")), 0);
    for (LibraryFile* file : qAsConst(files)) {
        QCOMPARE(file->status(), LibraryFile::Remote);
        QVERIFY(file->localFileName().isEmpty());
    }
}

void TestFolderScanner::cancelStopsWithinALargeFile()
{
    addFile(addProduct(QStringLiteral("Other")), QStringLiteral("other.pdf"), {{md5("not on disk"), newerDate}});
    const QString huge = writeSparseFile(QStringLiteral("volume.iso"), qint64(1) << 40);
    QVERIFY(!huge.isEmpty());

    // The task runs on its own thread with no scanner around it, so its signals are observed
    // directly.
    QThread thread;
    FolderScannerTask task(FolderScannerTaskData(input(), m_library));
    task.moveToThread(&thread);
    connect(&thread, &QThread::started, &task, &FolderScannerTask::execute);
    // Direct connections make the scan thread end its own event loop when the task ends, so
    // thread.wait returns.
    connect(&task, &FolderScannerTask::scanningCanceled, &thread, &QThread::quit, Qt::DirectConnection);
    connect(&task, &FolderScannerTask::scanningFinished, &thread, &QThread::quit, Qt::DirectConnection);
    // Recorded on the scan thread, under a lock the sanitizer sees.
    std::mutex recordLock;
    // Written on the scan thread and read here after the join, always under recordLock.
    int canceled = 0;
    QList<double> progress;
    connect(
        &task, &FolderScannerTask::scanningCanceled, &task,
        [&] {
            const std::lock_guard<std::mutex> locker(recordLock);
            ++canceled;
        },
        Qt::DirectConnection);
    connect(
        &task, &FolderScannerTask::scanningProgress, &task,
        [&](quint64, double value) {
            const std::lock_guard<std::mutex> locker(recordLock);
            progress.append(value);
        },
        Qt::DirectConnection);
    // The thread's started signal runs execute on the scan thread.
    thread.start();

    // The task is inside the huge file and has already reported 0.
    QVERIFY(waitUntilReading(huge));
    QVERIFY(task.isRunning());
    // The cancel comes from this thread while the scan thread is still reading.
    task.cancel();
    // Hashing the whole terabyte would outlast the test's time limit.
    QVERIFY(thread.wait());
    // The scan thread has ended, but the lock is still taken so the reads are ordered after its
    // writes.
    const std::lock_guard<std::mutex> locker(recordLock);
    // Cancelled exactly once, and no finished signal was counted toward the end.
    QCOMPARE(canceled, 1);
    // 0 at the start and 100 at the end: the huge file itself was never counted.
    QCOMPARE(progress, (QList<double>{0, 100}));
    QVERIFY(!task.isRunning());
}

void TestFolderScanner::newScanCancelsTheRunningOne()
{
    LibraryFile* file = addFile(addProduct(QStringLiteral("Atlas of Ruins")), QStringLiteral("Atlas.pdf"),
                                {{md5(newerContent), newerDate}});
    // The first scan has only this file, so it stays inside it until replaced.
    const QString huge = writeSparseFile(QStringLiteral("first/volume.iso"), qint64(1) << 40);
    QVERIFY(!huge.isEmpty());
    // The copy lies outside the first scan's folder, in the folder the second scan is given.
    const QString second = m_dir->path() + QStringLiteral("/Second");
    QVERIFY(QDir().mkpath(second + QStringLiteral("/sub")));
    QFile copy(second + QStringLiteral("/sub/atlas.pdf"));
    QVERIFY(copy.open(QIODevice::WriteOnly));
    QCOMPARE(copy.write(newerContent), qint64(newerContent.size()));
    copy.close();

    MessageCapture log;
    FolderScanner scanner;
    QSignalSpy changed(&scanner, &FolderScanner::scanningChanged);
    scanner.run(input(), m_library, false);
    QVERIFY(waitUntilReading(huge));
    // A new run while one is running cancels the old scan synchronously, as the log checked right
    // after shows.
    scanner.run(input(), second, true);
    QVERIFY(scanner.withUI());
    // The old scan's cancellation is logged before any event is processed.
    QVERIFY(log.contains(QStringLiteral("FolderScanner: Canceled scanning  \"%1\"").arg(m_library)));

    QTRY_VERIFY(log.contains(QStringLiteral("FolderScanner: Finished scanning  \"%1\"").arg(second)));
    QVERIFY(!scanner.scanning());
    // The second scan's match is applied, with the second folder recorded as the file's folder.
    QCOMPARE(file->status(), LibraryFile::Downloaded);
    QCOMPARE(file->localDir(), second);
    QCOMPARE(file->localFilePath(), copy.fileName());
}

void TestFolderScanner::endOfAReplacedScanIsNotTheNewOnes()
{
    addFile(addProduct(QStringLiteral("Atlas of Ruins")), QStringLiteral("Atlas.pdf"), {{md5(newerContent), newerDate}});
    // The first scan can match this copy and may finish at once, but its signals stay queued.
    QVERIFY(!writeFile(QStringLiteral("atlas.pdf"), newerContent).isEmpty());
    const QString second = m_dir->path() + QStringLiteral("/Second");
    QVERIFY(QDir().mkpath(second));
    // The huge file keeps the second scan running while the queued signals are handled.
    QFile huge(second + QStringLiteral("/volume.iso"));
    QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(1) << 40));
    huge.close();

    MessageCapture log;
    FolderScanner scanner;
    QSignalSpy changed(&scanner, &FolderScanner::scanningChanged);
    // The first scan is replaced before this thread has heard anything of
    // it: its start and its end (finished or cancelled) wait in the queue,
    // ahead of the second scan's start.
    scanner.run(input(), m_library, false);
    scanner.run(input(), second, true);
    // The second scan is certainly running by now, and the first one's signals are already queued.
    QVERIFY(waitUntilReading(huge.fileName()));
    // Delivers everything queued, the first scan's start and end included.
    QCoreApplication::processEvents();

    // The first scan's start and end are dropped: only the second one's
    // start was published, and nothing ended it.
    QVERIFY(scanner.scanning());
    // Exactly one change, the second scan's start; the first scan's two signals were dropped.
    QCOMPARE(changed.count(), 1);
    QVERIFY(!log.contains(QStringLiteral("Finished scanning")));
    QVERIFY(!log.contains(QStringLiteral("On scanning canceled")));
    // Cancelling here lets the test end without hashing the terabyte.
    scanner.cancel();
    QTRY_VERIFY(!scanner.scanning());
}

void TestFolderScanner::foundPlaceSurvivesRestart_data()
{
    QTest::addColumn<int>("format");

    // The same round trip runs with each cache format.
    QTest::newRow("binary cache") << int(ModelFormat::Binary);
    QTest::newRow("text cache") << int(ModelFormat::Text);
}

void TestFolderScanner::foundPlaceSurvivesRestart()
{
    QFETCH(int, format);

    // The library as its cache gives it at start: one remote file.
    LibraryItem* item = addProduct(QStringLiteral("Atlas of Ruins"));
    // Only used to produce the cache's contents; the library below loads its own copy.
    addFile(item, QStringLiteral("Atlas.pdf"), {{md5(newerContent), newerDate}});
    // Built with the row's format, so its cache path and writer use that format.
    OnlineLibrary running{ModelFormat(format)};
    {
        QFile cache(running.libraryFilePath());
        QVERIFY(cache.open(QIODevice::WriteOnly));
        const QJsonDocument document(QJsonArray{item->serialize()});
        // toBinaryData is deprecated, so its warning is silenced around the write.
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        cache.write(ModelFormat(format) == ModelFormat::Binary ? document.toBinaryData() : document.toJson());
        QT_WARNING_POP
    }
    // The test's products go, leaving only the ones loaded from the cache.
    m_items.clear();
    // The loaded library holds one product, as the cache was written.
    running.load();
    QCOMPARE(running.rowCount(), 1);

    const QString path = writeFile(QStringLiteral("elsewhere/My Atlas.pdf"), newerContent);
    FolderScanner scanner;
    QSignalSpy changed(&scanner, &FolderScanner::scanningChanged);
    FolderScannerInfo info;
    // The checksums come from the loaded library, so the scan updates its files, not the test's.
    running.prepareFilesHashMap(info);
    scanner.run(info, m_library, true);
    // Its start and its end, both queued.
    QVERIFY(waitForSignals(changed, 2, 60000));
    // Two scanningChanged signals, start and end, have arrived and the scan is over.
    QVERIFY(!scanner.scanning());
    QCOMPARE(running.libraryItem(0)->filesModel()->libraryFile(0)->localFilePath(), path);

    // Saved at exit, read at the next start.
    running.save();
    // A second library with the same format reads the cache written by save.
    OnlineLibrary next{ModelFormat(format)};
    next.load();
    QCOMPARE(next.rowCount(), 1);
    const LibraryFile* back = next.libraryItem(0)->filesModel()->libraryFile(0);
    QVERIFY(back);
    QCOMPARE(back->status(), LibraryFile::Downloaded);
    QCOMPARE(back->localFilePath(), path);
    QCOMPARE(back->localFileName(), QStringLiteral("My Atlas.pdf"));
    QCOMPARE(back->localLastModified(), QFileInfo(path).lastModified());
}

void TestFolderScanner::noThreadLeftWhenTheScannerGoes()
{
    addFile(addProduct(QStringLiteral("Other")), QStringLiteral("other.pdf"), {{md5("not on disk"), newerDate}});
    const QString huge = writeSparseFile(QStringLiteral("volume.iso"), qint64(1) << 40);
    QVERIFY(!huge.isEmpty());

    // Held by a pointer so it can be destroyed mid-scan.
    auto scanner = std::make_unique<FolderScanner>();
    scanner->run(input(), m_library, true);
    QVERIFY(waitUntilReading(huge));
    // Destroying a running thread would abort the program.
    scanner.reset();
    // Once the destructor returns, no descriptor of the process still has the huge file open, so
    // the scan has ended and closed it.
    QCOMPARE(readPosition(huge), qint64(-1));
}

// Runs the tests under a QCoreApplication; the moc include is needed because the test class
// declares Q_OBJECT in this file.
QTEST_GUILESS_MAIN(TestFolderScanner)
#include "tst_folderscanner.moc"
