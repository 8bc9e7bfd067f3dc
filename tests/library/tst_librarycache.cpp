/*
 * Exercises the library cache that OnlineLibrary keeps on disk, in both its binary and text
 * formats. The tests cover round trips of every stored field, interrupted downloads coming back,
 * legacy and malformed records, corrupt files, failed writes, saves in the background and their
 * order, and the read-ahead that parses the cache on worker threads. init() gives each row a fresh
 * temporary folder and a TestApplicationContext rooted in it, and cleanup() tears both down. Most
 * tests write a cache with writeCache, call load(), then save and either inspect the file or load
 * it again into a second OnlineLibrary. HeldSaves stands in for the library's save launcher so the
 * moment a background save writes is under the test's control.
 */
#include "cachefile.h"
#include "customcollectionsmodel.h"
#include "downloadmanager.h"
#include "fulldisk.h"
#include "itemfilesmodel.h"
#include "libraryfile.h"
#include "libraryitem.h"
#include "memorycredentialstore.h"
#include "onlinelibrary.h"
#include "readonlyfile.h"
#include "remoteapi.h"
#include "saveobstacle.h"
#include "samplecache.h"
#include "teststore.h"
#include "testapplicationcontext.h"
#include "warningcapture.h"

#include <QDeadlineTimer>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

// Declaring these types lets them serve as QTest data columns and QFETCH values in the rows below.
Q_DECLARE_METATYPE(ModelFormat)
Q_DECLARE_METATYPE(LibraryFile::Status)

namespace {
// Every product gets the title "Title <id>" and the publisher "Pub", so tests know its folder is
// "<library>/Pub/Title <id>" and can put partial files there before the load.
QJsonObject product(const QString& id, const QJsonArray& files)
{
    return QJsonObject{{"productId", id}, {"title", "Title " + id}, {"publisher", "Pub"}, {"files", files}};
}

// Reads the cache file directly, bypassing OnlineLibrary, so a test sees exactly what a save
// wrote. A missing file gives an empty array, and so does content that is not an array document.
QJsonArray readCache(const QString& path, ModelFormat format)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonArray();
    const QByteArray content = file.readAll();
    if (format == ModelFormat::Text)
        return QJsonDocument::fromJson(content).array();
    // The binary JSON reader is deprecated in Qt, so its warning is switched off around this one
    // call.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return QJsonDocument::fromBinaryData(content).array();
    QT_WARNING_POP
}

// QJsonObject returns its keys sorted, which is why the tests compare them against alphabetical
// lists.
QStringList keysOf(const QJsonValue& value)
{
    return value.toObject().keys();
}

// Saves in the background held back until someone waits for them, then run
// on the waiting thread; the ones no one waits for run when the test lets
// them go, after all the library did meanwhile. Whatever the library does
// not wait for thus comes as late as it can, every time.
class HeldSaves
{
public:
    // Each save is boxed in a shared Held that is kept both in m_held and inside the returned
    // future. A save whose future the library drops is therefore still there for runTheRest.
    OnlineLibrary::SaveLauncher launcher()
    {
        return [this](std::packaged_task<void()> save) {
            auto held = std::make_shared<Held>();
            held->save = std::move(save);
            m_held.push_back(held);
            // A deferred future runs nothing until wait() or get() is called on it, and then it
            // runs on the caller's thread. The once_flag in Held makes a later runTheRest skip a
            // save that a wait has already run.
            return std::async(std::launch::deferred, [held] { held->run(); });
        };
    }
    // Runs the saves in the order they were launched, skipping any that a wait already ran.
    void runTheRest()
    {
        for (const auto& held : m_held)
            held->run();
    }
    // Counts every save that was launched, whether it has run or not, so a test can check how many
    // went through the launcher.
    int count() const { return int(m_held.size()); }

private:
    struct Held
    {
        std::packaged_task<void()> save;
        std::once_flag once;
        void run()
        {
            // A packaged_task may be invoked only once; a second call would throw
            // std::future_error. call_once keeps the waiting thread and runTheRest from both
            // invoking it.
            std::call_once(once, [this] { save(); });
        }
    };
    std::vector<std::shared_ptr<Held>> m_held;
};
} // namespace

// QTest runs the private slots in the order declared. Each slot with a _data partner runs once per
// row, with init() before and cleanup() after every row.
class TestLibraryCache : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void roundTripKeepsEveryStoredField_data();
    void roundTripKeepsEveryStoredField();
    void interruptedDownloadsComeBack_data();
    void interruptedDownloadsComeBack();
    void legacyUnknownAndMissingKeys();
    void corruptOrEmptyCache_data();
    void corruptOrEmptyCache();
    void failedWriteKeepsTheOldCache_data();
    void failedWriteKeepsTheOldCache();
    void smallCacheKeptOnAFullDisk_data();
    void smallCacheKeptOnAFullDisk();
    void failedSaveIsLoggedAndToldOnce_data();
    void failedSaveIsLoggedAndToldOnce();
    void failureHeardAfterALaterSaveWorkedIsNotTold();
    void saveKilledMidwayLeavesALoadableCache_data();
    void saveKilledMidwayLeavesALoadableCache();
    void readAheadOnAWorkerLoadsTheSame_data();
    void readAheadOnAWorkerLoadsTheSame();
    void readAheadClaimsFoldersAndHandsProductsOver();
    void readAheadNeverTakenIsLetGo();
    void readOnWorkersReadsEveryProduct_data();
    void readOnWorkersReadsEveryProduct();
    void datesGoBackAsTheyWereRead_data();
    void datesGoBackAsTheyWereRead();
    void saveInTheBackgroundWritesTheLibraryAsItWas_data();
    void saveInTheBackgroundWritesTheLibraryAsItWas();
    void savesReachTheFileInTheOrderAsked_data();
    void savesReachTheFileInTheOrderAsked();

private:
    void writeCache(OnlineLibrary& library, const QJsonArray& products);
    void writeFile(const QString& path, int size);
    void addFormats();

    // Holds one row's files. It is replaced in init() and released after the context in cleanup().
    std::unique_ptr<QTemporaryDir> m_dir;
    // Supplies the settings, download manager, app data folder and remote API that the libraries
    // under test use.
    std::unique_ptr<TestApplicationContext> m_context;
};

void TestLibraryCache::initTestCase()
{
    // Registers ModelFormat with the meta-type system at run time, which Q_DECLARE_METATYPE alone
    // does not do.
    qRegisterMetaType<ModelFormat>();
}

void TestLibraryCache::init()
{
    // A new folder per row, so caches and partial files from one row cannot reach the next.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_context = std::make_unique<TestApplicationContext>(m_dir->path());
}

void TestLibraryCache::cleanup()
{
    // Objects given to deleteLater during the row are destroyed here, while the context still
    // exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The context goes before the folder, so it is torn down before its files are removed.
    m_context.reset();
    m_dir.reset();
}

// Adds the format column shared by the format-parametrised tests, so each of their rows must start
// with a ModelFormat.
void TestLibraryCache::addFormats()
{
    QTest::addColumn<ModelFormat>("format");
}

namespace {
// The format as a row tag names it.
QString formatTag(ModelFormat format)
{
    return format == ModelFormat::Binary ? QStringLiteral("binary") : QStringLiteral("text");
}

// Serialises each row in order, giving the array a save of this library is expected to write.
// Libraries loaded in different ways are compared through it.
QJsonArray savedProducts(const OnlineLibrary& library)
{
    QJsonArray products;
    for (int row = 0; row < library.rowCount(); ++row)
        products.append(library.libraryItem(row)->serialize());
    return products;
}
} // namespace

// Overwrites the library's cache file with the given products, encoded in the library's own
// format. It must run before load(), which reads this file.
void TestLibraryCache::writeCache(OnlineLibrary& library, const QJsonArray& products)
{
    QFile file(library.libraryFilePath());
    // A failing QVERIFY here returns only from this helper, so the calling test goes on and fails
    // later on a missing or stale cache.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(SampleCache::encode(products, library.modelFormat() == ModelFormat::Binary));
}

// Fakes a local or partial file: it creates the parent folders, then writes size bytes. Size 0
// leaves an empty file that still exists, which some rows need.
void TestLibraryCache::writeFile(const QString& path, int size)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(QByteArray(size, 'x')), qint64(size));
}

void TestLibraryCache::roundTripKeepsEveryStoredField_data()
{
    addFormats();
    QTest::newRow("binary") << ModelFormat::Binary;
    QTest::newRow("text") << ModelFormat::Text;
}

void TestLibraryCache::roundTripKeepsEveryStoredField()
{
    QFETCH(ModelFormat, format);

    const QString library = m_context->settings()->libraryDirectory();
    // A file known only remotely: a non-ASCII name, a total of 5 << 30 = 5368709120 bytes (beyond
    // 32 bits, so it is held as a double), and hashesMap kept as a JSON string.
    const QJsonObject remote{{"serverFileName", QString::fromUtf8("Карта.pdf")},
                             {"bundleId", 4417},
                             {"totalSize", double(qint64(5) << 30)},
                             {"hashesMap", R"({"hashes":[{"hash":"0a1b","hashdate":"2024-01-02T03:04:05"}]})"}};
    // A downloaded file whose localFilePath lies outside the product's own folder, to check that
    // the path is written back as read.
    const QJsonObject downloaded{{"serverFileName", "Atlas.pdf"},
                                 {"status", int(LibraryFile::Downloaded)},
                                 {"localDir", library},
                                 {"localFileName", "Atlas.pdf"},
                                 {"localFilePath", library + "/Elsewhere/Atlas.pdf"},
                                 {"localFileHash", "0a1b"},
                                 {"downloadedSize", 1234567},
                                 {"dlSize", 1234567},
                                 {"totalSize", 1234567},
                                 {"lastModified", "2023-05-06T07:08:09.010"},
                                 {"localLastModified", "2023-05-07T00:00:00.000"}};
    // A download that was running, with a 40-byte partial file written below. After the load it
    // must come back as Queued.
    const QJsonObject running{{"serverFileName", "Maps.zip"},
                              {"status", int(LibraryFile::Downloading)},
                              {"localDir", library},
                              {"downloadedSize", 10},
                              {"totalSize", 40}};
    const QJsonObject failed{{"serverFileName", "Broken.pdf"},
                             {"status", int(LibraryFile::DownloadError)},
                             {"errorMessage", "Download error: hash doesn't match."},
                             {"localFileName", "Broken.pdf"},
                             {"localFileHash", "ffff"}};
    QJsonObject first = product("12345678901234", {remote, downloaded, running, failed});
    first.insert("title", QString::fromUtf8("Dragon's Atlas – Ünïcode edition"));
    first.insert("coverURL", "https://cdn.example.com/c.jpg");
    first.insert("thumbURL", "https://cdn.example.com/t.jpg");
    first.insert("ruleSystem", "Other systems");
    first.insert("datePurchased", "2024-02-03 04:05:06");
    first.insert("downloadedDate", "2024-02-04T00:00:00");
    // A badge time one minute old; the legacy test shows a three-day-old one losing its badge.
    first.insert("newBadgeTime", QDateTime::currentDateTime().addSecs(-60).toString(Qt::ISODateWithMs));
    // The partial file of the running download, in the product's folder and equal in size to its
    // totalSize.
    writeFile(library + "/Pub/Title 12345678901234/Maps.zip", 40);

    OnlineLibrary original(format);
    // The second product has no files, which shows the keys a bare product is written with.
    writeCache(original, {first, product("2", {})});
    original.load();
    QCOMPARE(original.rowCount(), 2);
    // The file is removed first, so what is checked next is only what save() wrote.
    QFile::remove(original.libraryFilePath());
    original.save();

    QFile saved(original.libraryFilePath());
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray firstSave = saved.readAll();
    saved.close();
    // Binary caches start with Qt's binary JSON tag; text caches are indented JSON.
    QCOMPARE(firstSave.startsWith("qbjs"), format == ModelFormat::Binary);
    if (format == ModelFormat::Text)
        QVERIFY(firstSave.startsWith("[\n    {\n"));

    const QJsonArray products = readCache(original.libraryFilePath(), format);
    QCOMPARE(products.size(), 2);
    // The file holds what the products' own serialisation gives.
    QJsonArray serialized;
    for (int row = 0; row < original.rowCount(); ++row)
        serialized.append(original.libraryItem(row)->serialize());
    QCOMPARE(products, serialized);
    // The first product writes newBadgeTime and the second does not, yet both carry coverURL,
    // ruleSystem and the other defaults.
    QCOMPARE(keysOf(products.at(0)), (QStringList{"coverURL", "datePurchased", "downloadedDate", "files",
                                                  "newBadgeTime", "productId", "publisher", "ruleSystem",
                                                  "thumbURL", "title"}));
    QCOMPARE(keysOf(products.at(1)), (QStringList{"coverURL", "datePurchased", "downloadedDate", "files", "productId",
                                                  "publisher", "ruleSystem", "thumbURL", "title"}));
    const QJsonObject saved0 = products.at(0).toObject();
    QCOMPARE(saved0.value("productId"), QJsonValue("12345678901234"));
    QCOMPARE(saved0.value("title"), first.value("title"));
    QCOMPARE(saved0.value("newBadgeTime"), first.value("newBadgeTime"));
    const QJsonArray files = saved0.value("files").toArray();
    QCOMPARE(files.size(), 4);
    // A record that never had a status is written without status, localDir or downloadedSize, yet
    // with dlSize, errorMessage and the other defaulted fields.
    QCOMPARE(keysOf(files.at(0)), (QStringList{"bundleId", "dlSize", "errorMessage", "hashesMap", "lastModified",
                                               "localFileHash", "localFileName", "localLastModified",
                                               "serverFileName", "totalSize"}));
    // The 5 GiB total survives the round trip without losing precision.
    QCOMPARE(files.at(0)["totalSize"], QJsonValue(double(qint64(5) << 30)));
    QCOMPARE(files.at(0)["bundleId"], QJsonValue(4417));
    QCOMPARE(files.at(0)["hashesMap"], remote.value("hashesMap"));
    // A record read without lastModified writes it as null.
    QCOMPARE(files.at(0)["lastModified"], QJsonValue(QJsonValue::Null));
    QCOMPARE(files.at(1)["status"], QJsonValue(int(LibraryFile::Downloaded)));
    QCOMPARE(files.at(1)["lastModified"], QJsonValue("2023-05-06T07:08:09.010"));
    QCOMPARE(files.at(1)["localDir"], QJsonValue(library));
    QCOMPARE(files.at(1)["downloadedSize"], QJsonValue(1234567));
    QCOMPARE(files.at(1)["localFilePath"], downloaded.value("localFilePath"));
    // The running download was turned into a queued one by the load.
    QCOMPARE(files.at(2)["status"], QJsonValue(int(LibraryFile::Queued)));
    QCOMPARE(files.at(3)["status"], QJsonValue(int(LibraryFile::DownloadError)));
    QCOMPARE(files.at(3)["errorMessage"], failed.value("errorMessage"));
    QCOMPARE(files.at(3)["localFileName"], QJsonValue("")); // entering the error state resets the local file
    // Progress is derived at load time and never stored.
    for (const QJsonValue& file : files)
        QVERIFY(!file.toObject().contains("downloadProgress"));

    // What one save wrote, a load and a second save reproduce byte for byte.
    OnlineLibrary reloaded(format);
    reloaded.load();
    QCOMPARE(reloaded.rowCount(), 2);
    QFile::remove(original.libraryFilePath());
    reloaded.save();
    // The same QFile was closed above, so it can be opened again to read the second save.
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), firstSave);
}

void TestLibraryCache::interruptedDownloadsComeBack_data()
{
    QTest::addColumn<LibraryFile::Status>("recorded");
    // The other columns are the status and figures expected after the load. In these rows,
    // progress is the recorded downloadedSize of 250 divided by the partial file's size: 1000
    // gives 0.25, 2000 gives 0.125, 500 gives 0.5.
    QTest::addColumn<int>("partialSize"); // -1: no partial file
    QTest::addColumn<LibraryFile::Status>("expected");
    QTest::addColumn<double>("progress");
    QTest::addColumn<qint64>("downloadedSize");
    QTest::addColumn<bool>("readAhead"); // read on a worker first, as at a start

    // Every case runs twice: loaded directly, and read ahead on a worker first.
    for (const bool ahead : {false, true}) {
        const auto row = [ahead](const char* name) {
            // newRow returns a reference to the row; the lambda hands back its address so each
            // call site can stream into it.
            return &QTest::newRow(qPrintable(QString::fromLatin1(name) + (ahead ? ", read ahead" : "")));
        };
        *row("downloading with its partial file") << LibraryFile::Downloading << 1000 << LibraryFile::Queued << 0.25
                                                  << qint64(250) << ahead;
        *row("downloading without partial file") << LibraryFile::Downloading << -1 << LibraryFile::Queued << 0.0
                                                 << qint64(0) << ahead;
        *row("queued") << LibraryFile::Queued << 2000 << LibraryFile::Queued << 0.125 << qint64(250) << ahead;
        *row("paused") << LibraryFile::DownloadPaused << 500 << LibraryFile::DownloadPaused << 0.5 << qint64(250)
                       << ahead;
        *row("paused, empty partial file") << LibraryFile::DownloadPaused << 0 << LibraryFile::DownloadPaused << 0.0
                                           << qint64(250) << ahead;
        *row("paused without partial file") << LibraryFile::DownloadPaused << -1 << LibraryFile::DownloadPaused
                                            << 0.0 << qint64(0) << ahead;
        *row("error is left alone") << LibraryFile::DownloadError << 1000 << LibraryFile::DownloadError << 0.0
                                    << qint64(250) << ahead;
    }
}

void TestLibraryCache::interruptedDownloadsComeBack()
{
    QFETCH(LibraryFile::Status, recorded);
    QFETCH(int, partialSize);
    QFETCH(LibraryFile::Status, expected);
    QFETCH(double, progress);
    QFETCH(qint64, downloadedSize);
    QFETCH(bool, readAhead);

    const QString library = m_context->settings()->libraryDirectory();
    // A partialSize of -1 leaves the product's folder without the file.
    if (partialSize >= 0)
        writeFile(library + "/Pub/Title 7/Atlas.pdf", partialSize);
    OnlineLibrary online(ModelFormat::Binary);
    writeCache(online, {product("7", {QJsonObject{{"serverFileName", "Atlas.pdf"},
                                                  {"status", int(recorded)},
                                                  {"localDir", library},
                                                  {"downloadedSize", 250},
                                                  {"totalSize", 1000}}})});
    // The worker is given some time to read; no download may be queued yet, since queuing belongs
    // to load() on the library's thread.
    if (readAhead) {
        online.startLoading();
        // Nothing joins the download manager before the load.
        QThread::msleep(50);
        QCOMPARE(m_context->downloadManager()->downloadsRemain(), 0);
    }
    online.load();
    QCOMPARE(online.rowCount(), 1);
    LibraryFile* file = online.libraryItem(0)->filesModel()->libraryFile(0);
    QCOMPARE(file->status(), expected);
    QCOMPARE(file->downloadProgressValue(), progress);
    QCOMPARE(file->downloadedSize(), downloadedSize);
    // A download that comes back Queued joins the download manager once; the other statuses add
    // nothing.
    QCOMPARE(m_context->downloadManager()->downloadsRemain(), expected == LibraryFile::Queued ? 1 : 0);
}

void TestLibraryCache::legacyUnknownAndMissingKeys()
{
    const QString library = m_context->settings()->libraryDirectory();
    writeFile(library + "/Pub/Title 3/kept.pdf", 5);
    const QDateTime copyTime = QFileInfo(library + "/Pub/Title 3/kept.pdf").lastModified();
    const QDateTime threeDaysAgo = QDateTime::currentDateTime().addDays(-3);
    // The first product has a numeric id, keys the library does not know, and files under the
    // legacy fileName key, a bundleId given as a string, both names together, an empty name, no
    // name at all and a non-object. The bare 42 at the end is not a product.
    const QJsonArray products{
        QJsonObject{{"productId", 12345678901.0}, {"titleBadge", 1}, {"bogus", "x"},
                    {"files", QJsonArray{QJsonObject{{"fileName", "legacy.pdf"}, {"bundleId", "77"}, {"oddKey", 1}},
                                         QJsonObject{{"fileName", "old"}, {"serverFileName", "new.pdf"}},
                                         QJsonObject{{"serverFileName", ""}},
                                         QJsonObject{{"localFileName", "nameless.pdf"}},
                                         QJsonValue("not a record")}}},
        QJsonObject{{"productId", "2"}, {"titleBadge", 1}, {"newBadgeTime", threeDaysAgo.toString(Qt::ISODateWithMs)}},
        QJsonObject{{"productId", "3"}, {"title", "Title 3"}, {"publisher", "Pub"},
                    {"files", QJsonArray{QJsonObject{{"serverFileName", "kept.pdf"},
                                                     {"status", int(LibraryFile::Downloaded)},
                                                     {"localDir", library}}}}},
        QJsonValue(42),
    };
    OnlineLibrary online(ModelFormat::Text);
    writeCache(online, products);
    // Lower bound for the badge time that the load sets.
    const QDateTime before = QDateTime::currentDateTime();
    online.load();
    // The number 42 is dropped, which leaves the three objects.
    QCOMPARE(online.rowCount(), 3);

    LibraryItem* legacy = online.libraryItem(0);
    // The numeric id becomes its integer digits, with no decimals or exponent.
    QCOMPARE(legacy->productId(), QString("12345678901"));
    QCOMPARE(legacy->titleBadge(), LibraryItemBadge::New);
    // A New badge with no time gets the time of the load; one second of slack covers a timestamp
    // truncated to the second.
    QVERIFY(legacy->newBadgeTime() >= before.addSecs(-1));
    // Unknown keys do not turn into dynamic properties.
    QVERIFY(legacy->dynamicPropertyNames().isEmpty());
    ItemFilesModel* files = legacy->filesModel();
    // Only the two records with a usable server name are kept: the empty name, the nameless record
    // and the non-object are dropped.
    QCOMPARE(files->count(), 2);
    QCOMPARE(files->libraryFile(0)->serverFileName(), QString("legacy.pdf"));
    QCOMPARE(files->libraryFile(0)->bundleId(), 77);
    QVERIFY(files->libraryFile(0)->dynamicPropertyNames().isEmpty());
    // When both names are present, serverFileName wins over the legacy fileName.
    QCOMPARE(files->libraryFile(1)->serverFileName(), QString("new.pdf"));
    QVERIFY(legacy->downloadedDate().isEmpty());

    // The three-day-old badge is dropped, but its time is kept as read.
    QCOMPARE(online.libraryItem(1)->titleBadge(), LibraryItemBadge::None);
    QCOMPARE(online.libraryItem(1)->newBadgeTime().toString(Qt::ISODateWithMs),
             threeDaysAgo.toString(Qt::ISODateWithMs));
    // A downloaded file with no stored date takes the product's downloadedDate from the local
    // file's modification time, to the second.
    QCOMPARE(online.libraryItem(2)->downloadedDate(), copyTime.toString("yyyy-MM-ddThh:mm:ss"));
}

void TestLibraryCache::corruptOrEmptyCache_data()
{
    addFormats();
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("present");
    QTest::addColumn<int>("rows");
    // The cache is there but cannot be read: logged, and reported to the
    // application, which refreshes a signed-in user's library then.
    QTest::addColumn<bool>("unreadable");

    QJsonArray valid;
    for (int i = 0; i < 3; ++i)
        valid.append(product(QString::number(i), {}));
    const QByteArray binary = SampleCache::encode(valid, true);
    const QByteArray text = SampleCache::encode(valid, false);
    // rows is the count after the second load: 2 means the products loaded before were kept, 0
    // that the library was emptied, 3 that the new file was read.
    QTest::newRow("text: missing file") << ModelFormat::Text << QByteArray() << false << 2 << false;
    QTest::newRow("text: empty file") << ModelFormat::Text << QByteArray() << true << 2 << true;
    QTest::newRow("text: unparsable") << ModelFormat::Text << QByteArray("[{\"productId\": ") << true << 2 << true;
    QTest::newRow("text: truncated") << ModelFormat::Text << text.left(text.size() / 2) << true << 2 << true;
    QTest::newRow("text: not a list") << ModelFormat::Text << QByteArray("{\"productId\": \"1\"}") << true << 0
                                      << true;
    QTest::newRow("text: valid") << ModelFormat::Text << text << true << 3 << false;
    QTest::newRow("binary: missing file") << ModelFormat::Binary << QByteArray() << false << 2 << false;
    // An empty binary file empties the library, while an empty text file keeps the earlier rows;
    // both count as unreadable.
    QTest::newRow("binary: empty file") << ModelFormat::Binary << QByteArray() << true << 0 << true;
    // Bytes that do not form a binary JSON document.
    QTest::newRow("binary: garbage") << ModelFormat::Binary << QByteArray(300, '\x7f') << true << 0 << true;
    QTest::newRow("binary: truncated") << ModelFormat::Binary << binary.left(binary.size() / 2) << true << 0 << true;
    QTest::newRow("binary: valid") << ModelFormat::Binary << binary << true << 3 << false;
}

void TestLibraryCache::corruptOrEmptyCache()
{
    QFETCH(ModelFormat, format);
    QFETCH(QByteArray, content);
    QFETCH(bool, present);
    QFETCH(int, rows);

    OnlineLibrary online(format);
    // A first, good load of two products shows whether the failed second load keeps them or drops
    // them.
    writeCache(online, {product("a", {}), product("b", {})});
    online.load();
    QCOMPARE(online.rowCount(), 2);
    // Removing the file first makes the "missing file" rows really lack it.
    QFile::remove(online.libraryFilePath());
    if (present) {
        QFile file(online.libraryFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QFETCH(bool, unreadable);
    // QTest fails the row if a message marked as ignored is never emitted, so this also checks
    // that the failure is logged.
    if (unreadable)
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^ERROR: OnlineLibrary: Cannot read the library cache"));
    online.load();
    QCOMPARE(online.rowCount(), rows);
    // libraryEmpty follows the row count.
    QCOMPARE(online.libraryEmpty(), rows == 0);
    QCOMPARE(online.cacheUnreadable(), unreadable);
}

void TestLibraryCache::failedWriteKeepsTheOldCache_data()
{
    addFormats();
    QTest::addColumn<QString>("failure");
    QTest::newRow("binary, read-only folder") << ModelFormat::Binary << "read-only folder";
    QTest::newRow("text, read-only folder") << ModelFormat::Text << "read-only folder";
    QTest::newRow("binary, write cut short") << ModelFormat::Binary << "file size limit";
    QTest::newRow("text, write cut short") << ModelFormat::Text << "file size limit";
}

void TestLibraryCache::failedWriteKeepsTheOldCache()
{
    QFETCH(ModelFormat, format);
    QFETCH(QString, failure);

    const QString library = m_context->settings()->libraryDirectory();
    OnlineLibrary online(format);
    // Loading and saving three products makes oldContent exactly what the program writes.
    writeCache(online, SampleCache::products(3, library));
    online.load();
    online.save();
    const QString path = online.libraryFilePath();
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    const QByteArray oldContent = old.readAll();
    old.close();

    // The library now holds 40 different products, so the save below has new content to write over
    // the old file.
    writeCache(online, SampleCache::products(40, library, 99));
    online.load();
    QCOMPARE(online.rowCount(), 40);
    // The old three-product bytes go back on disk while the library keeps its 40 products; a
    // failed save must leave these bytes untouched.
    QFile::remove(path);
    QFile restored(path);
    QVERIFY(restored.open(QIODevice::WriteOnly));
    restored.write(oldContent);
    restored.close();

    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^ERROR: OnlineLibrary: Cannot write the library cache"));
    const QString folder = QFileInfo(path).path();
    if (failure == "read-only folder") {
        // Others may traverse the row's folder, so a save made under another user id still reaches
        // the cache folder.
        QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                         | QFile::ReadOther | QFile::ExeOther));
        // Without write permission on the folder, no file can be created or renamed in it.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        // Permissions do not bind the superuser: save as an ordinary user then.
        const bool asRoot = ::geteuid() == 0;
        if (asRoot)
            QCOMPARE(::seteuid(65534), 0);
        online.save();
        if (asRoot)
            QCOMPARE(::seteuid(0), 0);
        // Write permission comes back so cleanup can delete the folder.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    } else {
        // As on a full disk: the write stops after a few kilobytes.
        rlimit before{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
        rlimit limited = before;
        // Lowers the soft file size limit, so any write beyond 4096 bytes fails.
        limited.rlim_cur = 4096;
        // Going past RLIMIT_FSIZE raises SIGXFSZ, which would end the process; ignored, the write
        // fails with an error instead.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        online.save();
        // The limit and the old handler are restored right after the save, before anything else
        // writes files.
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &before), 0);
        std::signal(SIGXFSZ, oldHandler);
    }
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), oldContent);
    // Only the cache file is left in its folder, with no temporary file beside it.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
    OnlineLibrary reread(format);
    reread.load();
    // A fresh library still reads the three products of the old file.
    QCOMPARE(reread.rowCount(), 3);
}

void TestLibraryCache::smallCacheKeptOnAFullDisk_data()
{
    addFormats();
    QTest::addColumn<QString>("cache");
    QTest::addColumn<bool>("realDisk");
    // Eight rows: a real full tmpfs or a size limit of zero, the library or the collections cache,
    // and each format.
    for (const bool realDisk : {true, false}) {
        for (const char* cache : {"library", "collections"}) {
            for (const ModelFormat format : {ModelFormat::Binary, ModelFormat::Text}) {
                const QString tag = QStringLiteral("%1, %2, %3")
                                        .arg(QLatin1String(cache), formatTag(format),
                                             realDisk ? QStringLiteral("full tmpfs")
                                                      : QStringLiteral("write cut short"));
                QTest::newRow(qPrintable(tag)) << format << QString::fromLatin1(cache) << realDisk;
            }
        }
    }
}

// A cache of a few kilobytes fits in the file's write buffer: on a full disk
// no write fails until the buffer is flushed at the end. The old file stays
// whole, the failure is logged, and nothing is left beside it.
void TestLibraryCache::smallCacheKeptOnAFullDisk()
{
    QFETCH(ModelFormat, format);
    QFETCH(QString, cache);
    QFETCH(bool, realDisk);

    std::unique_ptr<FullDisk> disk;
    QString dataFolder = m_dir->filePath("appdata");
    if (realDisk) {
        // Mounts a tmpfs on the data folder so the disk can really be filled; rows where that
        // cannot be done are skipped.
        disk = std::make_unique<FullDisk>(dataFolder);
        if (!disk->isMounted())
            QSKIP("No tmpfs can be mounted here; the rows with a write cut short stand in for it");
    }
    QVERIFY(QDir().mkpath(dataFolder));
    // Set before any cache path is taken, so both caches live in the folder that will be filled.
    m_context->setAppDataFolder(dataFolder);

    // The collections model keeps its cache while a user is signed in, and
    // asks the store for the members of what it read: the simulator answers.
    TestStore store;
    QNetworkAccessManager network;
    // Credentials held in memory, so the API looks signed in without touching any system keychain.
    RemoteAPI api(&network, std::make_unique<MemoryCredentialStore>(QHash<QString, QString>{
                                {RemoteAPI::appKeyEntry, "key"},
                                {RemoteAPI::jwtEntry, "jwt"},
                                {RemoteAPI::accessTokenEntry, "token"}}));
    m_context->setRemoteAPI(&api);
    // Declared after api, so it runs first at scope exit and the context never points to a
    // destroyed API.
    const auto unsetApi = qScopeGuard([this] { m_context->setRemoteAPI(nullptr); });

    QString path;
    QByteArray oldContent;
    std::function<void()> saveAgain;
    std::unique_ptr<OnlineLibrary> library;
    if (cache == "library") {
        library = std::make_unique<OnlineLibrary>(format);
        path = library->libraryFilePath();
        writeCache(*library, SampleCache::products(3, m_context->settings()->libraryDirectory()));
        library->load();
        QCOMPARE(library->rowCount(), 3);
        // A changed title gives the save new content to write.
        library->libraryItem(0)->setTitle("Changed since the last save");
        // Captures the unique_ptr by reference; it outlives every call of saveAgain.
        saveAgain = [&library] { library->save(); };
    } else {
        path = CacheFile::path(QStringLiteral("collections"), format);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QJsonArray lists;
        // Four collections of one item each, enough to make the cache more than 300 bytes.
        for (int i = 0; i < 4; ++i) {
            lists.append(QJsonObject{{"productListId", QString::number(100 + i)},
                                     {"name", QStringLiteral("Collection %1").arg(i)},
                                     {"itemCount", QJsonArray{QJsonObject{{"productId", "7"},
                                                                          {"productListItemId", "70"}}}}});
        }
        file.write(SampleCache::encode(lists, format == ModelFormat::Binary));
        file.close();
        // Constructing the model is the save here: it reads the cache while signed in and writes
        // it back.
        saveAgain = [format, &api] {
            // Reads the file while signed in and writes it back as it goes.
            CustomCollectionsModel model(format, &api);
            QCOMPARE(model.rowCount(), 4);
        };
    }
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        oldContent = old.readAll();
    }
    // Above 300 bytes, so a save has real content; below 16 KiB, so the whole cache fits in the
    // write buffer described above.
    QVERIFY(oldContent.size() > 300);
    QVERIFY(oldContent.size() < 16 * 1024);

    const QString expected = cache == "library"
                                 ? QStringLiteral("^ERROR: OnlineLibrary: Cannot write the library cache")
                                 : QStringLiteral("^ERROR: CustomCollectionsModel: Cannot write the collections cache");
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(expected));
    if (realDisk) {
        QVERIFY(disk->fill());
        saveAgain();
    } else {
        // As on a full disk: not one byte more fits in a file.
        rlimit before{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
        rlimit limited = before;
        // A limit of zero makes the very first write to a file fail.
        limited.rlim_cur = 0;
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        saveAgain();
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &before), 0);
        std::signal(SIGXFSZ, oldHandler);
    }
    // A failed QCOMPARE inside saveAgain returns only from that lambda, so the row is stopped
    // here.
    if (QTest::currentTestFailed())
        return;

    QFile kept(path);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), oldContent);
    // Hidden files are listed too, so a leftover dot-named temporary file would show up; the
    // .filler entry is taken out of the list.
    QStringList left = QDir(dataFolder).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(QStringLiteral(".filler"));
    QCOMPARE(left, QStringList{QFileInfo(path).fileName()});
}

void TestLibraryCache::failedSaveIsLoggedAndToldOnce_data()
{
    addFormats();
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<bool>("inTheBackground");
    // Eight rows: a read-only file or a full tmpfs, each format, and a save made at once or in the
    // background.
    for (const char* obstacle : {"read-only file", "full tmpfs"}) {
        for (const ModelFormat format : {ModelFormat::Binary, ModelFormat::Text}) {
            for (const bool inTheBackground : {false, true}) {
                const QString tag = QStringLiteral("%1, %2, %3")
                                        .arg(QLatin1String(obstacle), formatTag(format),
                                             inTheBackground ? QStringLiteral("in the background")
                                                             : QStringLiteral("at once"));
                QTest::newRow(qPrintable(tag)) << format << QString::fromLatin1(obstacle) << inTheBackground;
            }
        }
    }
}

// A save that cannot write the cache keeps the old one whole. Each failed
// save is logged; the user is told once, and again only after a save that
// worked.
void TestLibraryCache::failedSaveIsLoggedAndToldOnce()
{
    QFETCH(ModelFormat, format);
    QFETCH(QString, obstacle);
    QFETCH(bool, inTheBackground);

    const QString dataFolder = m_dir->filePath("appdata");
    // The obstacle is set up in the data folder; if it cannot be, the row is skipped.
    SaveObstacle inTheWay(obstacle == "full tmpfs" ? SaveObstacle::FullTmpfs : SaveObstacle::ReadOnly, dataFolder);
    if (!inTheWay.isAvailable())
        QSKIP("No tmpfs can be mounted here");
    m_context->setAppDataFolder(dataFolder);

    OnlineLibrary library(format);
    const QString path = library.libraryFilePath();
    // The obstacle acts on this path, which must be known before the cache is first written.
    inTheWay.setFile(path);
    writeCache(library, SampleCache::products(3, m_context->settings()->libraryDirectory()));
    library.load();
    QCOMPARE(library.rowCount(), 3);
    // One save either way, so each step below counts log lines and signals per save whichever way
    // it was made.
    const auto save = [&library, inTheBackground] {
        if (!inTheBackground) {
            library.save();
            return;
        }
        library.saveInBackground();
        library.waitForSave();
        // What the worker found reaches the library as a posted event.
        QCoreApplication::sendPostedEvents(&library);
    };
    QSignalSpy told(&library, &OnlineLibrary::cacheSaveFailed);
    // Collects warning and error lines so they can be counted with take().
    const WarningCapture capture(WarningCapture::WarningAndErrorLinesToo);
    // The path is escaped because it may hold characters that are special in a regular expression;
    // the quote and space pin down where it ends.
    const QRegularExpression line("^ERROR: OnlineLibrary: Cannot write the library cache \""
                                  + QRegularExpression::escape(path) + "\" ");

    // The bytes on disk before the failing saves; they must be there unchanged afterwards.
    QByteArray old = inTheWay.fileContent();
    library.libraryItem(0)->setTitle("Changed since the last save");
    if (!inTheWay.put())
        QSKIP("The cache cannot be made read-only here");
    save();
    // Two failing saves in a row: two log lines, but only one cacheSaveFailed.
    save();
    QStringList lines = WarningCapture::take();
    QCOMPARE(lines.size(), 2);
    for (const QString& logged : qAsConst(lines))
        QVERIFY2(line.match(logged).hasMatch(), qPrintable(logged));
    QCOMPARE(told.count(), 1);
    QCOMPARE(inTheWay.fileContent(), old);
    // No temporary file is left beside the cache.
    QCOMPARE(inTheWay.filesBeside(), QStringList{QFileInfo(path).fileName()});

    // The obstacle gone, the save goes through, silently.
    inTheWay.remove();
    save();
    QCOMPARE(WarningCapture::take(), QStringList());
    QCOMPARE(told.count(), 1);
    OnlineLibrary reread(format);
    reread.load();
    QCOMPARE(reread.rowCount(), 3);
    // The title changed before the failures reaches the file once a save works.
    QCOMPARE(reread.libraryItem(0)->title(), QString("Changed since the last save"));

    // A failure after a save that worked is told again.
    old = inTheWay.fileContent();
    library.libraryItem(1)->setTitle("Changed again");
    QVERIFY(inTheWay.put());
    save();
    lines = WarningCapture::take();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(line.match(lines.first()).hasMatch(), qPrintable(lines.first()));
    // The save that worked re-arms the notice, so the signal count goes from one to two.
    QCOMPARE(told.count(), 2);
    QCOMPARE(inTheWay.fileContent(), old);
}

// What a save in the background found reaches the library after a later
// save at once may have worked: the cache is fine then, and nobody is told.
void TestLibraryCache::failureHeardAfterALaterSaveWorkedIsNotTold()
{
    OnlineLibrary library(ModelFormat::Binary);
    writeCache(library, SampleCache::products(3, m_context->settings()->libraryDirectory()));
    library.load();
    HeldSaves held;
    // Background saves now wait in held until the test runs them.
    library.setSaveLauncher(held.launcher());
    QSignalSpy told(&library, &OnlineLibrary::cacheSaveFailed);
    {
        // The file is read-only only within this block.
        const ReadOnlyFile readOnly(library.libraryFilePath());
        if (!readOnly.isReadOnly())
            QSKIP("The cache cannot be made read-only here");
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^ERROR: OnlineLibrary: Cannot write the library cache"));
        library.saveInBackground();
        // Runs the failing save now, on this thread; its report is posted to the library and has
        // not been delivered yet.
        held.runTheRest();
    }
    library.libraryItem(0)->setTitle("Saved at once");
    library.save();
    // The posted failure arrives only after the later save at once has worked, so nothing is told.
    QCoreApplication::sendPostedEvents(&library);
    QCOMPARE(told.count(), 0);
    OnlineLibrary reread(ModelFormat::Binary);
    reread.load();
    QCOMPARE(reread.libraryItem(0)->title(), QString("Saved at once"));

    // The same failure with no save after it is told.
    {
        const ReadOnlyFile readOnly(library.libraryFilePath());
        QVERIFY(readOnly.isReadOnly());
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^ERROR: OnlineLibrary: Cannot write the library cache"));
        library.saveInBackground();
        // The read-only block ends before the report is delivered, and no save follows this time.
        held.runTheRest();
    }
    QCoreApplication::sendPostedEvents(&library);
    // With no save after it, the failure is told.
    QCOMPARE(told.count(), 1);
}

void TestLibraryCache::saveKilledMidwayLeavesALoadableCache_data()
{
    addFormats();
    QTest::newRow("binary") << ModelFormat::Binary;
    QTest::newRow("text") << ModelFormat::Text;
}

void TestLibraryCache::saveKilledMidwayLeavesALoadableCache()
{
    QFETCH(ModelFormat, format);
    // Enough products that a save takes long enough to be caught halfway.
    const int products = 3000;

    QProcess saver;
    // The helper's errors go to the test's log, while its standard output is read for progress.
    saver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The helper is given the row's folder, a file extension matching the format, and the number
    // of products to save.
    saver.start(QCoreApplication::applicationDirPath() + "/librarycachesaver",
                {m_dir->path(), format == ModelFormat::Text ? "js" : "dat", QString::number(products)});
    QVERIFY2(saver.waitForStarted(), qPrintable(saver.errorString()));

    // Makes sure the helper does not outlive the row on any failure path.
    const auto stopSaver = qScopeGuard([&saver] {
        if (saver.state() != QProcess::NotRunning) {
            saver.kill();
            saver.waitForFinished();
        }
    });

    // Wait for the first complete save, then for a later save to be caught
    // with its new content partly written (any file of the cache's folder
    // that the helper holds open, named or not: after its first load it opens
    // files there only to save), and kill the helper there.
    const QString folder = QDir(m_context->appDataFolder()).canonicalPath();
    QByteArray output;
    // "saved 1" marks the first complete save; any open file in the folder after that belongs to a
    // later save.
    while (!output.contains("saved 1\n")) {
        QVERIFY2(saver.waitForReadyRead(120000), "the helper announced no save");
        output += saver.readAllStandardOutput();
    }
    const QString descriptors = QString("/proc/%1/fd").arg(saver.processId());
    bool caught = false;
    const QDeadlineTimer giveUp(120000);
    while (!caught && !giveUp.hasExpired() && saver.state() == QProcess::Running) {
        // System is included so that links which do not resolve are listed too.
        const QFileInfoList open = QDir(descriptors).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& descriptor : open) {
            const QString target = descriptor.symLinkTarget();
            // size() follows the link, so this asks whether the open file already holds data.
            if (target.startsWith(folder + "/") && descriptor.size() > 0) {
                saver.kill();
                caught = true;
                break;
            }
        }
        if (!caught)
            QThread::usleep(50);
    }
    QVERIFY2(caught, "no save was caught while writing");
    QVERIFY(saver.waitForFinished(30000));
    // A kill ends the helper with a crash exit, not a normal one.
    QCOMPARE(saver.exitStatus(), QProcess::CrashExit);

    OnlineLibrary online(format);
    online.load();
    // The cache a save was killed in still loads every product.
    QCOMPARE(online.rowCount(), products);
}

void TestLibraryCache::readAheadOnAWorkerLoadsTheSame_data()
{
    addFormats();
    QTest::addColumn<bool>("programWritten");
    // Binary rows with files written both by the sample encoder and by the program's own save,
    // since read-ahead has to read each.
    QTest::newRow("binary, as earlier versions wrote it") << ModelFormat::Binary << false;
    QTest::newRow("binary, as the program writes it") << ModelFormat::Binary << true;
    QTest::newRow("text") << ModelFormat::Text << false;
}

void TestLibraryCache::readAheadOnAWorkerLoadsTheSame()
{
    QFETCH(ModelFormat, format);
    QFETCH(bool, programWritten);

    // A product without files and one of no object among them.
    QJsonArray products = SampleCache::products(60, m_context->settings()->libraryDirectory());
    // With the integer at index 3 skipped, 61 products load.
    products.append(QJsonObject{{"productId", "77"}, {"title", "No files"}, {"files", QJsonArray()}});
    products.insert(3, QJsonValue(7));
    {
        OnlineLibrary writer(format);
        writeCache(writer, products);
        // A load and save turn the sample file into one the program wrote.
        if (programWritten) {
            writer.load();
            QCOMPARE(writer.rowCount(), 61);
            writer.save();
        }
    }
    // A plain load on this thread is the reference for the read-ahead result.
    OnlineLibrary plain(format);
    plain.load();
    QCOMPARE(plain.rowCount(), 61);

    OnlineLibrary ahead(format);
    ahead.startLoading();
    QCOMPARE(ahead.rowCount(), 0); // nothing changes before load()
    ahead.load();
    // The same products, in the same order and with the same fields, as the plain load.
    QCOMPARE(savedProducts(ahead), savedProducts(plain));
    // Row 60 is the product without files; it loads with an empty files model.
    QCOMPARE(ahead.libraryItem(60)->filesModel()->count(), 0);
    QVERIFY(!ahead.libraryEmpty());
}

void TestLibraryCache::readAheadClaimsFoldersAndHandsProductsOver()
{
    // Two products of the same folder, each with a queued download whose
    // partial file lies in its own folder: the one listed first keeps the
    // folder, the other gets one of its own before its files are looked for.
    const QString library = m_context->settings()->libraryDirectory();
    writeFile(library + "/Pub/Title 7/Atlas.pdf", 500);
    // The second product's partial file lies in the folder it gets once its title clashes: "Title
    // 7" plus its id 8.
    writeFile(library + "/Pub/Title 7 8/Atlas.pdf", 1000);
    const auto queued = [&library] {
        return QJsonArray{QJsonObject{{"serverFileName", "Atlas.pdf"},
                                      {"status", int(LibraryFile::Queued)},
                                      {"localDir", library},
                                      {"downloadedSize", 250},
                                      {"totalSize", 1000}}};
    };
    QJsonObject twin = product("8", queued());
    // Same title and publisher as product 7, so both would use the folder "Pub/Title 7".
    twin.insert("title", "Title 7");
    // Enough products between the two for them to be read on different
    // threads.
    QJsonArray products = SampleCache::products(5000, library);
    products.prepend(product("7", queued()));
    products.append(twin);
    OnlineLibrary online(ModelFormat::Binary);
    writeCache(online, products);
    online.startLoading();
    online.load();

    QCOMPARE(online.rowCount(), products.size());
    LibraryItem* first = online.libraryItem(0);
    LibraryItem* second = online.libraryItem(online.rowCount() - 1);
    QCOMPARE(second->productId(), QStringLiteral("8"));
    QCOMPARE(first->titleFolderName(), QStringLiteral("Title 7"));
    QCOMPARE(second->titleFolderName(), QStringLiteral("Title 7 8"));
    // 250 recorded bytes over the 500-byte file in "Title 7" give 0.5, and over the 1000-byte file
    // in "Title 7 8" give 0.25, so each product looked in its own folder.
    QCOMPARE(first->filesModel()->libraryFile(0)->downloadProgressValue(), 0.5);
    QCOMPARE(second->filesModel()->libraryFile(0)->downloadProgressValue(), 0.25);
    QCOMPARE(first->filesModel()->libraryFile(0)->status(), LibraryFile::Queued);
    QCOMPARE(second->filesModel()->libraryFile(0)->status(), LibraryFile::Queued);
    // Every queued file of the cache joined the download manager.
    int queuedFiles = 0;
    // The products and their files are the library's thread's, the products
    // its children, as if read on it.
    for (int row = 0; row < online.rowCount(); ++row) {
        const LibraryItem* item = online.libraryItem(row);
        QCOMPARE(item->thread(), online.thread());
        QCOMPARE(item->parent(), &online);
        QCOMPARE(item->filesModel()->thread(), online.thread());
        for (int f = 0; f < item->filesModel()->count(); ++f) {
            const LibraryFile* file = item->filesModel()->libraryFile(f);
            QCOMPARE(file->thread(), online.thread());
            // Downloading counts as well, since a running download also joins the download
            // manager.
            const bool queued = file->status() == LibraryFile::Queued || file->status() == LibraryFile::Downloading;
            queuedFiles += queued ? 1 : 0;
        }
    }
    QCOMPARE(m_context->downloadManager()->downloadsRemain(), queuedFiles);
    // The folders claimed on the worker are the library's: a product renamed
    // into the second one's folder gets a folder of its own.
    first->setTitle(QStringLiteral("Title 7 8"));
    online.claimFolder(first);
    // "Title 7 8" is taken, so the id 7 is added: "Title 7 8 7".
    QCOMPARE(first->titleFolderName(), QStringLiteral("Title 7 8 7"));
}

void TestLibraryCache::readAheadNeverTakenIsLetGo()
{
    // A program that quits before its start has taken the library over lets
    // the products read ahead go with the library.
    QJsonArray products = SampleCache::products(5000, m_context->settings()->libraryDirectory());
    {
        OnlineLibrary online(ModelFormat::Binary);
        writeCache(online, products);
        // The library is destroyed with its read still running and never taken.
        online.startLoading();
    }
    // The products read ahead queued nothing.
    QCOMPARE(m_context->downloadManager()->downloadsRemain(), 0);
    OnlineLibrary again(ModelFormat::Binary);
    again.startLoading();
    again.load();
    // A new library can still read ahead from the same file and load all 5000 products.
    QCOMPARE(again.rowCount(), 5000);
}

void TestLibraryCache::readOnWorkersReadsEveryProduct_data()
{
    QTest::addColumn<int>("count");
    // Counts that the read's ranges do not split evenly, around one range,
    // two and three.
    QTest::newRow("one range") << 1999;
    QTest::newRow("two ranges, even") << 4000;
    QTest::newRow("two ranges, one over") << 4001;
    QTest::newRow("three ranges, one over") << 6001;
    QTest::newRow("three ranges, two over") << 6002;
    QTest::newRow("more than three ranges") << 10001;
}

void TestLibraryCache::readOnWorkersReadsEveryProduct()
{
    QFETCH(int, count);

    // Each product with a download interrupted at a quarter, its partial
    // file on disk: the partial files are looked for in ranges too.
    const QString library = m_context->settings()->libraryDirectory();
    QJsonArray products;
    for (int i = 0; i < count; ++i) {
        const QString id = QString::number(i + 1);
        products.append(product(id, QJsonArray{QJsonObject{{"serverFileName", "Atlas.pdf"},
                                                           {"status", int(LibraryFile::DownloadPaused)},
                                                           {"localDir", library},
                                                           {"downloadedSize", 25},
                                                           {"totalSize", 100}}}));
    }
    // The last three, and one in the middle, have their partial files.
    const QList<int> partial{count / 2, count - 3, count - 2, count - 1};
    for (int i : partial)
        writeFile(library + "/Pub/Title " + QString::number(i + 1) + "/Atlas.pdf", 100);

    OnlineLibrary online(ModelFormat::Binary);
    writeCache(online, products);
    online.startLoading();
    online.load();

    QCOMPARE(online.rowCount(), count);
    for (int row = 0; row < count; ++row) {
        const LibraryItem* item = online.libraryItem(row);
        QVERIFY(item);
        // One message naming the row, instead of thousands of separate comparisons.
        if (item->productId() != QString::number(row + 1) || item->filesModel()->count() != 1)
            QFAIL(qPrintable(QStringLiteral("row %1 holds product %2").arg(row).arg(item->productId())));
        const LibraryFile* file = item->filesModel()->libraryFile(0);
        const bool found = partial.contains(row);
        // 25 recorded bytes over the 100-byte partial file give 0.25; where no file was found,
        // progress and the recorded size are both reset to 0.
        QCOMPARE(file->downloadProgressValue(), found ? 0.25 : 0.0);
        QCOMPARE(file->downloadedSize(), found ? 25 : 0);
    }
}

void TestLibraryCache::savesReachTheFileInTheOrderAsked_data()
{
    QTest::addColumn<int>("backgroundSaves");
    QTest::addColumn<bool>("lastInBackground");
    // The quit's save after a refresh's save still under way.
    QTest::newRow("save after one in the background") << 1 << false;
    QTest::newRow("save after two in the background") << 2 << false;
    // A refresh's save after an earlier one still under way.
    QTest::newRow("in the background after one in the background") << 1 << true;
}

void TestLibraryCache::savesReachTheFileInTheOrderAsked()
{
    QFETCH(int, backgroundSaves);
    QFETCH(bool, lastInBackground);

    // Enough products that the held saves carry a large snapshot that would plainly differ from
    // the last save.
    constexpr int Products = 8000;
    QJsonArray products;
    for (int i = 0; i < Products; ++i)
        products.append(product(QString::number(i + 1), QJsonArray{QJsonObject{{"serverFileName", "a.pdf"}}}));
    HeldSaves held;
    OnlineLibrary library(ModelFormat::Binary);
    // Background saves are held until waited for or let go.
    library.setSaveLauncher(held.launcher());
    writeCache(library, products);
    library.load();
    QCOMPARE(library.rowCount(), Products);

    // These saves carry all 8000 products.
    for (int i = 0; i < backgroundSaves; ++i)
        library.saveInBackground();
    QList<int> rows;
    for (int row = 1; row < Products; ++row)
        rows.append(row);
    // Leaves only product 1 for the last save.
    library.deleteRows(rows);
    QCOMPARE(library.rowCount(), 1);
    if (lastInBackground) {
        library.saveInBackground();
        library.waitForSave();
    } else {
        library.save();
    }
    QVERIFY(!library.savePending());
    // Only background saves go through the launcher; a save at once adds none.
    QCOMPARE(held.count(), backgroundSaves + (lastInBackground ? 1 : 0));
    // Saves that nobody waited for would write now, over the last one.
    held.runTheRest();

    const QJsonArray written = readCache(library.libraryFilePath(), ModelFormat::Binary);
    QCOMPARE(written.size(), 1);
    // Only product 1 is in the file, so none of the earlier 8000-product saves wrote after the
    // last one.
    QCOMPARE(written.at(0).toObject().value("productId").toString(), QStringLiteral("1"));
}

void TestLibraryCache::datesGoBackAsTheyWereRead_data()
{
    addFormats();
    QTest::newRow("binary") << ModelFormat::Binary;
    QTest::newRow("text") << ModelFormat::Text;
}

void TestLibraryCache::datesGoBackAsTheyWereRead()
{
    QFETCH(ModelFormat, format);

    const QJsonObject record{{"serverFileName", "a.pdf"},
                             {"lastModified", "2024-03-05T10:20:30.123"},
                             {"localLastModified", "2023-11-30T23:59:58"}, // no milliseconds: an older writer
                             {"totalSize", 10}};
    const QJsonArray products{QJsonObject{{"productId", "5"}, {"files", QJsonArray{record}}}};
    OnlineLibrary library(format);
    writeCache(library, products);
    library.load();
    QCOMPARE(library.rowCount(), 1);
    library.save();

    OnlineLibrary again(format);
    again.load();
    const LibraryFile* file = again.libraryItem(0)->filesModel()->libraryFile(0);
    // Both dates are parsed as written, to the millisecond.
    QCOMPARE(file->lastModified(), QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30, 123)));
    QCOMPARE(file->localLastModified(), QDateTime(QDate(2023, 11, 30), QTime(23, 59, 58)));
    const QJsonObject saved = file->serialize().toObject();
    QCOMPARE(saved.value("lastModified").toString(), QStringLiteral("2024-03-05T10:20:30.123"));
    // The date read without milliseconds is written back with ".000".
    QCOMPARE(saved.value("localLastModified").toString(), QStringLiteral("2023-11-30T23:59:58.000"));
    // A date changed after the load is the one saved.
    LibraryFile* changed = again.libraryItem(0)->filesModel()->libraryFile(0);
    // A date changed after the load must be the one the next save writes.
    changed->setLastModified(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)));
    again.save();
    OnlineLibrary third(format);
    third.load();
    QCOMPARE(third.libraryItem(0)->filesModel()->libraryFile(0)->lastModified(),
             QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)));
}

void TestLibraryCache::saveInTheBackgroundWritesTheLibraryAsItWas_data()
{
    addFormats();
    QTest::newRow("binary") << ModelFormat::Binary;
    QTest::newRow("text") << ModelFormat::Text;
}

void TestLibraryCache::saveInTheBackgroundWritesTheLibraryAsItWas()
{
    QFETCH(ModelFormat, format);

    OnlineLibrary library(format);
    writeCache(library, SampleCache::products(300, m_context->settings()->libraryDirectory()));
    library.load();
    QCOMPARE(library.rowCount(), 300);
    // A snapshot taken before the request; the file must match it.
    const QJsonArray asked = savedProducts(library);
    const QString title = library.libraryItem(0)->title();

    library.saveInBackground();
    // What changes after the request is not in what is written.
    library.libraryItem(0)->setTitle(QStringLiteral("Changed after the save was asked for"));
    // Removes the last row; the background save was asked for before this and must still write 300
    // products.
    library.deleteRow(299);
    library.waitForSave();
    {
        // The document is the one serialize() gives, member for member.
        QFile file(library.libraryFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        const QJsonDocument document = format == ModelFormat::Binary
                                           ? QJsonDocument::fromBinaryData(content, QJsonDocument::Validate)
                                           : QJsonDocument::fromJson(content);
        QT_WARNING_POP
        QCOMPARE(document.array(), asked);
    }
    {
        OnlineLibrary written(format);
        written.load();
        QCOMPARE(written.rowCount(), 300);
        QCOMPARE(written.libraryItem(0)->title(), title);
        QCOMPARE(savedProducts(written), asked);
    }

    // A save that follows comes after it; a clear leaves no file behind.
    library.saveInBackground();
    // The save at once is written after the background save, so the file shows 299 rows and the
    // changed title.
    library.save();
    {
        OnlineLibrary written(format);
        written.load();
        QCOMPARE(written.rowCount(), 299);
        QCOMPARE(written.libraryItem(0)->title(), QStringLiteral("Changed after the save was asked for"));
    }
    // Saves asked for while one is written reach the file in the order asked.
    library.saveInBackground();
    library.libraryItem(0)->setTitle(QStringLiteral("Second"));
    library.saveInBackground();
    library.libraryItem(0)->setTitle(QStringLiteral("Third"));
    library.saveInBackground();
    library.libraryItem(0)->setTitle(QStringLiteral("Not asked for"));
    // Each background save carries the state at its request, and they land in order, so the file
    // holds "Third" and not the title set after.
    library.waitForSave();
    QVERIFY(!library.savePending());
    {
        OnlineLibrary written(format);
        written.load();
        QCOMPARE(written.rowCount(), 299);
        QCOMPARE(written.libraryItem(0)->title(), QStringLiteral("Third"));
    }
    library.saveInBackground();
    library.saveInBackground();
    // The clear leaves no file behind, even with two background saves still asked for.
    library.clear();
    QVERIFY(!QFileInfo::exists(library.libraryFilePath()));
}

int main(int argc, char** argv)
{
    // While the process has one thread: the full-disk rows mount a tmpfs of
    // their own, and a read-only file binds the superuser through a mount.
    FullDisk::enterOwnMountNamespace();
    // A plain main instead of QTEST_MAIN, so the namespace is entered before QCoreApplication
    // starts.
    QCoreApplication app(argc, argv);
    TestLibraryCache test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_librarycache.moc"
