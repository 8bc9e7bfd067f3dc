#include "downloadtestbed.h"
#include "englishtexts.h"
#include "folderscanner.h"
#include "folderscannerinfo.h"
#include "signalwait.h"
#include "teststore.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The sample library's product named "..", whose first file the store names "...pdf".
constexpr int DotsProduct = 7;
// Products of the sample library with plain titles, given other ones by a test.
constexpr int TrashProduct = 4;
constexpr int CacheProduct = 6;

} // namespace

// What the library's downloads leave in the library folder is recognised by a
// folder scan once the library has forgotten it (its cache lost): so the
// product shows as downloaded and its download action fetches nothing again.
class tst_FolderScannerDownloads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void downloadsAreRecognisedAfterTheCacheIsLost_data();
    void downloadsAreRecognisedAfterTheCacheIsLost();
    void usersHiddenFoldersNamedLikeProductsAreNotTaken();

private:
    // Scans the library folder for the products' files, as the application
    // does after a refresh, until the scan has ended.
    static bool scanLibraryFolder(DownloadTestBed& bed, const QVector<LibraryItem*>& items);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestStore> m_store;
};

void tst_FolderScannerDownloads::initTestCase()
{
    QVERIFY(installEnglishTexts());
}

void tst_FolderScannerDownloads::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_store = std::make_unique<TestStore>(TestStore::smallLibrary(DotsProduct + 1));
    QVERIFY(m_store->isRunning());
    Downloader::setPollInterval(10);
}

void tst_FolderScannerDownloads::cleanup()
{
    m_store.reset();
    m_dir.reset();
    Downloader::setPollInterval(Downloader::defaultPollInterval);
}

bool tst_FolderScannerDownloads::scanLibraryFolder(DownloadTestBed& bed, const QVector<LibraryItem*>& items)
{
    FolderScannerInfo info;
    for (LibraryItem* item : items)
        item->filesModel()->prepareFilesHashMap(info);
    FolderScanner scanner;
    QSignalSpy changed(&scanner, &FolderScanner::scanningChanged);
    scanner.run(info, bed.settings()->libraryDirectory(), true);
    // Its start and its end, both queued.
    return waitForSignals(changed, 2, 60000) && !scanner.scanning();
}

void tst_FolderScannerDownloads::downloadsAreRecognisedAfterTheCacheIsLost_data()
{
    // Empty: as the store names it.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("publisher");
    QTest::addColumn<QString>("titleFolder");

    QTest::newRow("product named \"..\"") << QString() << QString() << "__";
    QTest::newRow("title with a leading dot") << ".hidden" << QString() << ".hidden";
    QTest::newRow("publisher with a leading dot") << QString() << ".Pub" << "__";
}

void tst_FolderScannerDownloads::downloadsAreRecognisedAfterTheCacheIsLost()
{
    QFETCH(QString, title);
    QFETCH(QString, publisher);
    QFETCH(QString, titleFolder);

    DownloadTestBed bed(m_store->simulator(), m_dir->path());
    const auto listing = [&title, &publisher](QJsonObject& reply) {
        if (!title.isEmpty())
            reply.insert(QStringLiteral("products_name"), title);
        if (!publisher.isEmpty())
            reply.insert(QStringLiteral("publishers_name"), publisher);
    };
    LibraryItem* item = bed.addProduct(DotsProduct, listing);
    QCOMPARE(bed.product(item).title, QStringLiteral(".."));
    QCOMPARE(bed.file(item)->serverFileName(), QStringLiteral("...pdf"));

    // Every file of the product downloaded and verified.
    const int count = item->filesModel()->count();
    for (int i = 0; i < count; ++i)
        bed.manager()->addFileInState(bed.file(item, i), LibraryFile::Queued);
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        QVERIFY(bed.waitForStatus(bed.file(item, i), LibraryFile::Downloaded));
        paths.append(QDir::cleanPath(bed.file(item, i)->localFilePath()));
    }
    // Where the library puts it: library folder/publisher/title/file.
    const QFileInfo first(paths.first());
    const QFileInfo titleDir(first.path());
    const QFileInfo publisherDir(titleDir.path());
    QCOMPARE(first.fileName(), QStringLiteral("...pdf"));
    QCOMPARE(titleDir.fileName(), titleFolder);
    QCOMPARE(publisherDir.fileName(), LibraryFile::sanitizeFileNamePart(item->publisher()));
    QCOMPARE(publisherDir.path(), QDir::cleanPath(bed.settings()->libraryDirectory()));

    // The cache lost: the store lists the product again, no local copy known.
    bed.removeProduct(item);
    item = bed.addProduct(DotsProduct, listing);
    QCOMPARE(item->filesModel()->count(), count);
    QCOMPARE(bed.file(item)->status(), LibraryFile::Remote);

    QVERIFY(scanLibraryFolder(bed, {item}));

    for (int i = 0; i < count; ++i) {
        const LibraryFile* file = bed.file(item, i);
        QCOMPARE(file->status(), LibraryFile::Downloaded);
        QCOMPARE(file->localFilePath(), paths.at(i));
        QCOMPARE(file->localFileHash(), bed.checksum(file));
        QCOMPARE(DownloadTestBed::md5Of(paths.at(i)), bed.checksum(file));
    }

    // Nothing is queued again: the download action leaves downloaded files alone.
    const int fetched = m_store->simulator().requests(QStringLiteral("/downloads/")).size();
    item->downloadAllFiles();
    QCOMPARE(bed.manager()->downloadsRemain(), 0);
    for (int i = 0; i < count; ++i)
        QCOMPARE(bed.file(item, i)->status(), LibraryFile::Downloaded);
    QCOMPARE(m_store->simulator().requests(QStringLiteral("/downloads/")).size(), fetched);
}

void tst_FolderScannerDownloads::usersHiddenFoldersNamedLikeProductsAreNotTaken()
{
    DownloadTestBed bed(m_store->simulator(), m_dir->path());
    const QString library = QDir::cleanPath(bed.settings()->libraryDirectory());
    // Products titled like a Trash folder and a program's hidden folder; the
    // user's copies of their files lie in folders of those names at the top
    // of the library folder, one thrown away, one a program keeps.
    struct UsersCopies
    {
        int product;
        QString title;
        QString folder;
    };
    const UsersCopies usersCopies[] = {
        {TrashProduct, QStringLiteral(".Trash-1000"), QStringLiteral(".Trash-1000/files")},
        {CacheProduct, QStringLiteral(".cache"), QStringLiteral(".cache")},
    };
    // The library's cache lost: the store lists the products, no local copy known.
    QVector<LibraryFile*> files;
    QStringList copies;
    QVector<QDateTime> copiesModified;
    QVector<LibraryItem*> items;
    for (const UsersCopies& user : usersCopies) {
        LibraryItem* item = bed.addProduct(
            user.product, [&user](QJsonObject& reply) { reply.insert(QStringLiteral("products_name"), user.title); });
        QCOMPARE(item->titleFolderName(), user.title);
        items.append(item);
        for (int i = 0; i < item->filesModel()->count(); ++i) {
            LibraryFile* file = bed.file(item, i);
            const QString copy = library + QLatin1Char('/') + user.folder + QLatin1Char('/') + file->localNameOnDisk();
            QVERIFY(QDir().mkpath(QFileInfo(copy).path()));
            QFile out(copy);
            QVERIFY(out.open(QIODevice::WriteOnly));
            const QByteArray content = bed.content(file);
            QCOMPARE(out.write(content), qint64(content.size()));
            out.close();
            QCOMPARE(DownloadTestBed::md5Of(copy), bed.checksum(file));
            files.append(file);
            copies.append(copy);
            copiesModified.append(QFileInfo(copy).lastModified());
        }
    }
    QVERIFY(files.size() >= 2);

    QVERIFY(scanLibraryFolder(bed, items));
    for (const LibraryFile* file : qAsConst(files)) {
        QCOMPARE(file->status(), LibraryFile::Remote);
        QVERIFY(file->localFileHash().isEmpty());
    }

    // The download action fetches every file into the library's own folders.
    const int fetched = m_store->simulator().requests(QStringLiteral("/downloads/")).size();
    for (LibraryItem* item : qAsConst(items))
        item->downloadAllFiles();
    for (const LibraryFile* file : qAsConst(files)) {
        QVERIFY(bed.waitForStatus(file, LibraryFile::Downloaded));
        const QString path = QDir::cleanPath(file->localFilePath());
        QCOMPARE(path, QDir::cleanPath(library + QLatin1Char('/') + file->subdirToDownloadFile() + QLatin1Char('/')
                                       + file->localNameOnDisk()));
        QCOMPARE(DownloadTestBed::md5Of(path), bed.checksum(file));
    }
    QCOMPARE(m_store->simulator().requests(QStringLiteral("/downloads/")).size(), fetched + files.size());

    // The user's files stay as they were.
    for (int i = 0; i < files.size(); ++i) {
        QCOMPARE(DownloadTestBed::md5Of(copies.at(i)), bed.checksum(files.at(i)));
        QCOMPARE(QFileInfo(copies.at(i)).lastModified(), copiesModified.at(i));
    }
}

QTEST_GUILESS_MAIN(tst_FolderScannerDownloads)
#include "tst_folderscannerdownloads.moc"
