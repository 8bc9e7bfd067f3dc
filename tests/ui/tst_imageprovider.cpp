// The image provider "title": covers come from the store simulator once and
// from the disk cache afterwards, one file per whole address (a query or a
// host of its own is another image), named so that no address leads outside
// the cache folder; each image decoded at the size asked for; a failed or cut
// download shows the book icon, leaves nothing on disk and is tried again; a
// cancelled request stops its download; only web addresses are fetched.

#include "asyncimageresponse.h"
#include "imageprovider.h"
#include "messagecapture.h"
#include "samplecontent.h"
#include "teststore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickImageResponse>
#include <QQuickItem>
#include <QQuickTextureFactory>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

#include <memory>
#include <vector>

#include <unistd.h>

namespace {

// Size of every full cover the test store serves; a fetch with no requested size must return
// exactly this.
const QSize CoverSize(300, 450);

// Writes the file, with the folders it needs.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // Each step must succeed and the whole content be written; the file closes when it leaves
    // scope at the return.
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly)
           && file.write(content) == content.size();
}

// A port on the loopback address that nobody listens on.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    // The port is picked by the system and freed when the server is destroyed at the return, so a
    // connection to it is refused.
    return server.serverPort();
}

QImage decoded(const QByteArray& png)
{
    // Both sides of a comparison are brought to one pixel format, so pixels are compared rather
    // than the format each image was decoded into.
    return QImage::fromData(png).convertToFormat(QImage::Format_RGB32);
}

} // namespace

class tst_ImageProvider : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void cacheFileIsOnePerWholeAddress_data();
    void cacheFileIsOnePerWholeAddress();
    void cacheFileStaysInsideTheFolder_data();
    void cacheFileStaysInsideTheFolder();
    void missThenHit();
    void failedDownloadShowsTheBookAndIsTriedAgain_data();
    void failedDownloadShowsTheBookAndIsTriedAgain();
    void coverThatFailedShowsOnceTheHostIsBack();
    void samePathOnTwoHostsIsTwoImages();
    void addressesDifferingOnlyInTheirQueryShowDifferentCovers();
    void changedAddressShowsTheNewCover();
    void climbingPathIsStoredInsideTheFolder_data();
    void climbingPathIsStoredInsideTheFolder();
    void decodedSize_data();
    void decodedSize();
    void imageIsDecodedAtTheRequestedSize_data();
    void imageIsDecodedAtTheRequestedSize();
    void cancelledRequestStopsItsDownload();
    void cancelledQueuedRequestsNeverReachTheStore();
    void onlyWebAddressesAreFetched_data();
    void onlyWebAddressesAreFetched();
    void cacheFileThatIsNoImageGivesAnEmptyImage();
    void unreadableCacheFileShowsTheBook();
    void cacheThatCannotBeWrittenStillShowsTheImage();
    void coverOnAFullDiskLeavesNoEmptyFile();
    void sceneLoadsCoversThroughTheEngine();
    void tileShownAgainTriesAFailedCoverAgain();
    void earlierCoverFilesAreRemovedOnce();

private:
    // The image the provider answers for the address, after its one finished().
    QImage fetch(const QString& address, const QSize& requestedSize = QSize());
    // Every file under the test's folder, relative to it.
    QStringList filesOnDisk() const;
    // The cache file of the address, relative to the test's folder.
    QString cacheFile(const QString& address) const;
    QString coverPath(TestStore& store, int product = 0) const;
    QByteArray coverPng(TestStore& store, int product = 0) const;

    // A fresh temporary folder for each test function, made in init() and removed in cleanup().
    std::unique_ptr<QTemporaryDir> m_folder;
    // AppData/cache inside that folder; init() makes only AppData, so the provider has to create
    // the cache folder itself.
    QString m_cacheFolder;
    // A new provider per test function, so no state carries from one test into the next.
    std::unique_ptr<ImageProvider> m_provider;
};

void tst_ImageProvider::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_cacheFolder = m_folder->path() + QStringLiteral("/AppData/cache");
    QVERIFY(QDir().mkpath(m_folder->path() + QStringLiteral("/AppData")));
    m_provider = std::make_unique<ImageProvider>(m_cacheFolder);
    // A null placeholder would let every comparison with it below pass for a fetch that gave no
    // image at all.
    QVERIFY(!AsyncImageResponse::placeholder().isNull());
}

void tst_ImageProvider::cleanup()
{
    // The provider goes before the folder it writes into.
    m_provider.reset();
    m_folder.reset();
}

QImage tst_ImageProvider::fetch(const QString& address, const QSize& requestedSize)
{
    std::unique_ptr<QQuickImageResponse> response(m_provider->requestImageResponse(address, requestedSize));
    // Connected only now, as the engine connects: finished() must still come.
    QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
    // A response that does not finish within 20 seconds gives a null image, which fails the
    // caller's comparison.
    if (!finished.wait(20000))
        return QImage();
    // Events still queued after the first finished() are delivered, so a second emission is
    // counted and turns the result into a null image.
    QCoreApplication::processEvents();
    if (finished.size() != 1)
        return QImage();
    // The caller owns the factory the response hands out; a response without one gives a null
    // image, which is what a cache file holding no image yields.
    const std::unique_ptr<QQuickTextureFactory> factory(response->textureFactory());
    return factory ? factory->image() : QImage();
}

QStringList tst_ImageProvider::filesOnDisk() const
{
    QStringList files;
    const QDir root(m_folder->path());
    // Hidden and system entries are listed too; without FollowSymlinks a linked folder is not
    // entered, so each file is listed once, at its real place.
    QDirIterator it(m_folder->path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(root.relativeFilePath(it.next()));
    // Sorted, so lists compare without regard to the order of the walk.
    files.sort();
    return files;
}

QString tst_ImageProvider::cacheFile(const QString& address) const
{
    // For example AppData/cache/covers/ followed by 64 hex digits, as
    // cacheFileStaysInsideTheFolder requires.
    return QDir(m_folder->path()).relativeFilePath(AsyncImageResponse::cachePath(m_cacheFolder, QUrl(address)));
}

QString tst_ImageProvider::coverPath(TestStore& store, int product) const
{
    return QStringLiteral("/images/products/%1/cover-fullsize.png").arg(store->products().at(product).productId);
}

QByteArray tst_ImageProvider::coverPng(TestStore& store, int product) const
{
    return SampleContent::coverImage(store->products().at(product), false);
}

void tst_ImageProvider::cacheFileIsOnePerWholeAddress_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("sameFile");

    QTest::newRow("the same address") << "http://h/images/a.png?w=1" << "http://h/images/a.png?w=1" << true;
    // A fragment, a written-out default port and the host's case leave the name alone; the query,
    // host, port, scheme, path and the path's case each give another name.
    QTest::newRow("only the fragment differs") << "http://h/a.png?w=1#top" << "http://h/a.png?w=1" << true;
    QTest::newRow("the default port written out") << "http://h:80/a.png" << "http://h/a.png" << true;
    QTest::newRow("the default https port written out") << "https://h:443/a.png" << "https://h/a.png" << true;
    QTest::newRow("host in capitals") << "http://CDN.Example/a.png" << "http://cdn.example/a.png" << true;
    QTest::newRow("another query") << "http://h/cover?id=1" << "http://h/cover?id=2" << false;
    QTest::newRow("a query and none") << "http://h/a.png?v=2" << "http://h/a.png" << false;
    QTest::newRow("another host") << "http://one.example/a.png" << "http://two.example/a.png" << false;
    QTest::newRow("another port") << "http://h:8080/a.png" << "http://h:8081/a.png" << false;
    QTest::newRow("another scheme") << "http://h/a.png" << "https://h/a.png" << false;
    QTest::newRow("another path") << "http://h/a/b.png" << "http://h/a/c.png" << false;
    QTest::newRow("path case") << "http://h/A.png" << "http://h/a.png" << false;
}

void tst_ImageProvider::cacheFileIsOnePerWholeAddress()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, sameFile);
    // cachePath only builds a name, so this folder is never touched and need not exist.
    const QString folder = QStringLiteral("/data/AppData/cache");
    const QString one = AsyncImageResponse::cachePath(folder, QUrl(first));
    const QString other = AsyncImageResponse::cachePath(folder, QUrl(second));
    QVERIFY(!one.isEmpty() && !other.isEmpty());
    QCOMPARE(one == other, sameFile);
}

void tst_ImageProvider::cacheFileStaysInsideTheFolder_data()
{
    QTest::addColumn<QString>("address");

    QTest::newRow("plain") << "http://h/images/p/1/cover.png";
    QTest::newRow("decoded characters") << "http://h/images/A%20B%C3%BC.png";
    QTest::newRow("climbs out") << "http://h/a/../../x.png";
    QTest::newRow("encoded dots climb out") << "http://h/a/%2E%2E/%2e%2e/x.png";
    QTest::newRow("encoded separators climb out") << "http://h/a/..%2F..%2Fx.png";
    QTest::newRow("into a sibling folder") << "http://h/..%2Fcache2/x.png";
    QTest::newRow("only two dots") << "http://h/..";
    QTest::newRow("no path") << "http://h";
    QTest::newRow("a NUL") << "http://h/a%00/../../x.png";
    QTest::newRow("dots in the query") << "http://h/cover?file=../../../etc/passwd";
    QTest::newRow("a long query") << QStringLiteral("http://h/cover?") + QString(5000, QLatin1Char('q'));
}

void tst_ImageProvider::cacheFileStaysInsideTheFolder()
{
    QFETCH(QString, address);
    const QString folder = QStringLiteral("/data/AppData/cache");
    const QString path = AsyncImageResponse::cachePath(folder, QUrl(address));
    // covers/ and exactly 64 lowercase hex digits with nothing after: no piece of the address,
    // whether dots, encoded separators, a NUL or a 5000-character query, reaches the name, whose
    // length is fixed.
    QVERIFY2(QRegularExpression(QStringLiteral("^/data/AppData/cache/covers/[0-9a-f]{64}$")).match(path).hasMatch(),
             qPrintable(path));
    // cleanPath leaving it unchanged means no '.', '..' or doubled separator in the folder part
    // either.
    QCOMPARE(QDir::cleanPath(path), path);
    // With no cache folder the result is empty, not a relative covers/ name.
    QCOMPARE(AsyncImageResponse::cachePath(QString(), QUrl(address)), QString());
}

void tst_ImageProvider::missThenHit()
{
    TestStore store(TestStore::smallLibrary(2));
    QVERIFY(store.isRunning());
    const QString path = coverPath(store, 1);
    const QString address = store->url(path).toString();

    const QImage first = fetch(address);
    QCOMPARE(first.size(), CoverSize);
    QCOMPARE(first.convertToFormat(QImage::Format_RGB32), decoded(coverPng(store, 1)));
    QCOMPARE(store->requests(path).size(), 1);
    // Exactly one file, holding the PNG bytes as they came, not a re-encoded image.
    QCOMPARE(filesOnDisk(), QStringList{cacheFile(address)});
    QFile stored(m_folder->filePath(cacheFile(address)));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), coverPng(store, 1));

    // From the disk now, even with the store gone.
    store->stop();
    const QImage second = fetch(address);
    QCOMPARE(second, first);
    // The count still at one shows the second image came from the file.
    QCOMPARE(store->requests(path).size(), 1);
}

void tst_ImageProvider::failedDownloadShowsTheBookAndIsTriedAgain_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("logged"); // the network error logged; empty: none

    QTest::newRow("unknown image") << "404" << "QNetworkReply::ContentNotFoundError";
    QTest::newRow("server error page") << "500" << "QNetworkReply::InternalServerError";
    // A 404 with a real image as its body still shows the book: the status decides, not the body.
    QTest::newRow("error status with an image body") << "404 image" << "QNetworkReply::ContentNotFoundError";
    // A 200 reply whose body is no image is no network error, so nothing is logged under
    // AsyncImage.
    QTest::newRow("body that is no image") << "html" << "";
    QTest::newRow("empty body") << "empty" << "";
    QTest::newRow("cut after 100 bytes") << "cut early" << "QNetworkReply::RemoteHostClosedError";
    QTest::newRow("cut before the last chunk") << "cut late" << "QNetworkReply::RemoteHostClosedError";
    QTest::newRow("nobody listens") << "refused" << "QNetworkReply::ConnectionRefusedError";
}

void tst_ImageProvider::failedDownloadShowsTheBookAndIsTriedAgain()
{
    QFETCH(QString, fault);
    QFETCH(QString, logged);
    TestStore store(TestStore::smallLibrary(2));
    QVERIFY(store.isRunning());
    QString path = coverPath(store);
    QString address = store->url(path).toString();
    const int coverBytes = coverPng(store).size();

    // Rows that set no field pass the default value, the same one the retry below uses to clear
    // all image faults.
    ImageFaults cut; // and other image faults
    if (fault == QLatin1String("404")) {
        // This path is unknown to the store, so the address fails on every try.
        path = QStringLiteral("/images/products/unknown/cover-fullsize.png");
        address = store->url(path).toString();
    } else if (fault == QLatin1String("500")) {
        store->failNextRequest(500, ReplyFault::Body::Html, QStringLiteral("/images/"));
    } else if (fault == QLatin1String("404 image")) {
        cut.status = 404;
    } else if (fault == QLatin1String("html")) {
        store->failNextRequest(200, ReplyFault::Body::Html, QStringLiteral("/images/"));
    } else if (fault == QLatin1String("empty")) {
        store->failNextRequest(200, ReplyFault::Body::Empty, QStringLiteral("/images/"));
    } else if (fault == QLatin1String("cut early")) {
        cut.dropAfterBytes = 100;
    } else if (fault == QLatin1String("cut late")) {
        // A PNG ends in a 12-byte chunk (4 bytes length, 4 type, 4 checksum), so coverBytes - 12
        // cuts the reply exactly before it.
        cut.dropAfterBytes = coverBytes - 12; // all pixels, not the end chunk
    } else if (fault == QLatin1String("refused")) {
        // The same path on a port nobody listens on; this too fails on every try.
        address = QStringLiteral("http://127.0.0.1:%1%2").arg(closedPort()).arg(path);
    }
    store->setImageFaults(cut);

    MessageCapture messages;
    const QSize size(150, 225);
    // A failure gives the book at the requested 150 x 225 and leaves no file, not even a partial
    // one.
    QCOMPARE(fetch(address, size), AsyncImageResponse::placeholder(size));
    QCOMPARE(filesOnDisk(), QStringList());
    if (logged.isEmpty())
        QVERIFY(!messages.contains(QStringLiteral("AsyncImage")));
    else
        QCOMPARE(messages.count(QStringLiteral("ERROR: AsyncImage: Reply error: ") + logged), 1);

    // Nothing was kept: the next request goes to the network again.
    store->setImageFaults(ImageFaults());
    // Taken after the failed try, so the check below shows that the retry itself went to the
    // store.
    const int before = store->requests(path).size();
    const QImage again = fetch(address);
    // These two faults stay in place, so the retry fails again, logs a second error and shows the
    // book at its own size, as none was asked.
    if (fault == QLatin1String("404") || fault == QLatin1String("refused")) {
        QCOMPARE(again, AsyncImageResponse::placeholder());
        QCOMPARE(messages.count(QStringLiteral("ERROR: AsyncImage: Reply error: ") + logged), 2);
        QCOMPARE(filesOnDisk(), QStringList());
    } else {
        // Every other fault was for one reply only, so the retry gets the whole cover and stores
        // it.
        QCOMPARE(again.size(), CoverSize);
        QCOMPARE(store->requests(path).size(), before + 1);
        QCOMPARE(filesOnDisk(), QStringList{cacheFile(address)});
    }
}

void tst_ImageProvider::coverThatFailedShowsOnceTheHostIsBack()
{
    TestStore store(TestStore::smallLibrary(2));
    QVERIFY(store.isRunning());
    // Kept so that the restarted store answers at the same address.
    const quint16 port = store->port();
    const QString address = store->url(coverPath(store)).toString();

    store->stop();
    QCOMPARE(fetch(address), AsyncImageResponse::placeholder());
    QCOMPARE(filesOnDisk(), QStringList());

    QVERIFY(store->start(port));
    // The failure was not remembered: the same address now downloads and stores the real cover.
    const QImage cover = fetch(address);
    QCOMPARE(cover.convertToFormat(QImage::Format_RGB32), decoded(coverPng(store)));
    QCOMPARE(filesOnDisk(), QStringList{cacheFile(address)});
}

void tst_ImageProvider::samePathOnTwoHostsIsTwoImages()
{
    TestStore store(TestStore::smallLibrary(2));
    QVERIFY(store.isRunning());
    const QString path = coverPath(store);
    const QString one = QStringLiteral("http://127.0.0.1:%1%2").arg(store->port()).arg(path);
    const QString other = QStringLiteral("http://localhost:%1%2").arg(store->port()).arg(path);
    // Differs from one only in its port.
    const QString gone = QStringLiteral("http://127.0.0.1:%1%2").arg(closedPort()).arg(path);

    QCOMPARE(fetch(one).size(), CoverSize);
    QCOMPARE(store->requests(path).size(), 1);
    // Another host is asked itself, and one that does not answer shows the
    // book, not the image of the first.
    QCOMPARE(fetch(other).size(), CoverSize);
    QCOMPARE(store->requests(path).size(), 2);
    QCOMPARE(fetch(gone), AsyncImageResponse::placeholder());
    QStringList expected{cacheFile(one), cacheFile(other)};
    expected.sort();
    // Two files; the host that did not answer added none.
    QCOMPARE(filesOnDisk(), expected);
}

void tst_ImageProvider::addressesDifferingOnlyInTheirQueryShowDifferentCovers()
{
    // A store that serves every cover through one script.
    TestStore store(TestStore::smallLibrary(3));
    QVERIFY(store.isRunning());
    QStringList addresses;
    for (int product = 0; product < 3; ++product)
        addresses << store->url(QStringLiteral("/images/cover?product=") + store->products().at(product).productId)
                         .toString();

    for (int round = 0; round < 2; ++round) { // downloaded, then from the disk
        for (int product = 0; product < 3; ++product) {
            const QImage cover = fetch(addresses.at(product));
            QCOMPARE(cover.convertToFormat(QImage::Format_RGB32), decoded(coverPng(store, product)));
        }
        // Three requests after the first round and still three after the second, so the second
        // round came from the three files.
        QCOMPARE(store->requests(QStringLiteral("/images/cover")).size(), 3);
    }
    // The covers differ, or the comparisons above would pass with one shared file.
    QVERIFY(decoded(coverPng(store, 0)) != decoded(coverPng(store, 1)));
    // The fragment names no other image.
    QCOMPARE(fetch(addresses.at(1) + QStringLiteral("#front")).convertToFormat(QImage::Format_RGB32),
             decoded(coverPng(store, 1)));
    // The address with a fragment maps to product 1's file: no new request and no fourth file.
    QCOMPARE(store->requests(QStringLiteral("/images/cover")).size(), 3);
    QCOMPARE(filesOnDisk().size(), 3);
}

void tst_ImageProvider::changedAddressShowsTheNewCover()
{
    TestStore store(TestStore::smallLibrary(3));
    QVERIFY(store.isRunning());
    const QString old = store->url(QStringLiteral("/images/cover?product=") + store->products().at(0).productId)
                            .toString();
    QCOMPARE(fetch(old).convertToFormat(QImage::Format_RGB32), decoded(coverPng(store, 0)));

    // The product's cover changes: the store lists a new address.
    const QString changed = store->url(QStringLiteral("/images/cover?product=") + store->products().at(2).productId)
                                .toString();
    QCOMPARE(fetch(changed).convertToFormat(QImage::Format_RGB32), decoded(coverPng(store, 2)));
    // The new query is another address, so it is downloaded, not answered from the old file.
    QCOMPARE(store->requests(QStringLiteral("/images/cover")).size(), 2);
}

void tst_ImageProvider::climbingPathIsStoredInsideTheFolder_data()
{
    QTest::addColumn<QString>("path");

    QTest::newRow("encoded dots") << "/images/%2E%2E/%2e%2e/%2E%2E/escape.png";
    QTest::newRow("encoded dots into the data folder") << "/%2E%2E/escape.png";
    QTest::newRow("encoded separators") << "/images/..%2F..%2F..%2Fescape.png";
    QTest::newRow("encoded dots and separators") << "/images/%2E%2E%2F%2E%2E%2F%2E%2E%2Fescape.png";
    QTest::newRow("into a sibling folder") << "/..%2Fcache2/escape.png";
    QTest::newRow("only two dots") << "/..";
    QTest::newRow("only encoded dots") << "/%2E%2E";
    QTest::newRow("only dots and encoded separators") << "/..%2F..%2F..";
    QTest::newRow("only one dot") << "/.";
}

void tst_ImageProvider::climbingPathIsStoredInsideTheFolder()
{
    QFETCH(QString, path);
    TestStore store(TestStore::smallLibrary(2));
    QVERIFY(store.isRunning());
    // Whatever path the request reaches, the store answers with a cover.
    ImageFaults anywhere;
    // The store answers with a cover whatever path it resolves the request to, so only the
    // provider's naming is under test.
    anywhere.everyPath = true;
    store->setImageFaults(anywhere);
    const QString address = QStringLiteral("http://127.0.0.1:%1%2").arg(store->port()).arg(path);

    for (int attempt = 1; attempt <= 2; ++attempt) {
        QCOMPARE(fetch(address).size(), CoverSize);
        // The log stays at one request: the second attempt came from the file stored by the first.
        QCOMPARE(store->requestLog().size(), 1);
        QCOMPARE(filesOnDisk(), QStringList{cacheFile(address)});
        // Wherever the path climbs, the one file lies under covers/ in the cache folder.
        QVERIFY(cacheFile(address).startsWith(QStringLiteral("AppData/cache/covers/")));
    }
}

void tst_ImageProvider::decodedSize_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<bool>("enlarge");
    QTest::addColumn<QSize>("expected");

    QTest::newRow("nothing asked") << QSize(300, 450) << QSize() << false << QSize(300, 450);
    // A zero-by-zero request counts as no request.
    QTest::newRow("zero by zero") << QSize(300, 450) << QSize(0, 0) << false << QSize(300, 450);
    QTest::newRow("the image's proportions") << QSize(300, 450) << QSize(150, 225) << false << QSize(150, 225);
    // One side given, the other follows the image's proportions: 100 / 300 = 1/3 makes the height
    // 450 / 3 = 150; below, 90 / 450 = 0.2 makes the width 300 * 0.2 = 60.
    QTest::newRow("width only") << QSize(300, 450) << QSize(100, 0) << false << QSize(100, 150);
    QTest::newRow("height only") << QSize(300, 450) << QSize(0, 90) << false << QSize(60, 90);
    // The larger of the two scales is used, so the image covers the box: max(216 / 300 = 0.72, 296
    // / 450 = 0.66) = 0.72 gives 216 x 324; for 100 x 300, max(0.33, 0.67) gives 200 x 300.
    QTest::newRow("a wider box: covered") << QSize(300, 450) << QSize(216, 296) << false << QSize(216, 324);
    QTest::newRow("a taller box: covered") << QSize(300, 450) << QSize(100, 300) << false << QSize(200, 300);
    QTest::newRow("the image's own size") << QSize(300, 450) << QSize(300, 450) << false << QSize(300, 450);
    // Without enlarge the scale is capped at 1: 400 x 300 below would need max(1.33, 0.67) = 1.33,
    // so the image stays 300 x 450.
    QTest::newRow("larger: not enlarged") << QSize(300, 450) << QSize(600, 900) << false << QSize(300, 450);
    QTest::newRow("larger on one side") << QSize(300, 450) << QSize(400, 300) << false << QSize(300, 450);
    // With enlarge the cap goes: max(360 / 180 = 2, 360 / 240 = 1.5) = 2 gives 360 x 480.
    QTest::newRow("a drawing is enlarged") << QSize(180, 240) << QSize(360, 360) << true << QSize(360, 480);
    // 1 / 300 scales 450 to 1.5, which becomes 2; neither side drops to zero.
    QTest::newRow("a tiny box") << QSize(300, 450) << QSize(1, 1) << false << QSize(1, 2);
}

void tst_ImageProvider::decodedSize()
{
    QFETCH(QSize, image);
    QFETCH(QSize, requested);
    QFETCH(bool, enlarge);
    QFETCH(QSize, expected);
    QCOMPARE(AsyncImageResponse::decodedSize(image, requested, enlarge), expected);
}

void tst_ImageProvider::imageIsDecodedAtTheRequestedSize_data()
{
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("expected");

    QTest::newRow("a tile in the cover's proportions") << QSize(150, 225) << QSize(150, 225);
    // 48 / 300 = 0.16, and 0.16 of 450 is 72.
    QTest::newRow("a row's thumbnail width") << QSize(48, 0) << QSize(48, 72);
    QTest::newRow("a tile of another shape") << QSize(216, 296) << QSize(216, 324);
    QTest::newRow("no size: the whole image") << QSize() << CoverSize;
}

void tst_ImageProvider::imageIsDecodedAtTheRequestedSize()
{
    QFETCH(QSize, requested);
    QFETCH(QSize, expected);
    TestStore store(TestStore::smallLibrary(2));
    QVERIFY(store.isRunning());
    const QString address = store->url(coverPath(store)).toString();
    const QImage whole = decoded(coverPng(store));

    // Downloaded, then from the disk: at the size asked for each time, the
    // whole image on the disk.
    for (int round = 0; round < 2; ++round) {
        const QImage image = fetch(address, requested);
        QCOMPARE(image.size(), expected);
        // The same picture, only smaller: the centre pixel matches closely.
        const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
        const QColor original = whole.pixelColor(whole.width() / 2, whole.height() / 2);
        // The summed difference of the three channels stays under 60, which allows for resampling
        // but not for another picture.
        QVERIFY2(qAbs(centre.red() - original.red()) + qAbs(centre.green() - original.green())
                         + qAbs(centre.blue() - original.blue())
                     < 60,
                 qPrintable(centre.name() + QLatin1Char(' ') + original.name()));
        QFile stored(m_folder->filePath(cacheFile(address)));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        // The file keeps the whole downloaded PNG whatever size was asked for; only the decoded
        // image is scaled.
        QCOMPARE(stored.readAll(), coverPng(store));
    }
    // One download served both rounds.
    QCOMPARE(store->requests(coverPath(store)).size(), 1);
}

void tst_ImageProvider::cancelledRequestStopsItsDownload()
{
    TestStore store(TestStore::smallLibrary(2));
    QVERIFY(store.isRunning());
    // A slow image: about half a minute for the whole cover.
    ImageFaults slow;
    // About a thirtieth of the cover each second, at least 1000 bytes, so the transfer is still
    // running when it is cancelled.
    slow.bytesPerSecond = qMax(1000, coverPng(store).size() / 30);
    store->setImageFaults(slow);
    const QString path = coverPath(store);

    MessageCapture messages;
    std::unique_ptr<QQuickImageResponse> response(
        m_provider->requestImageResponse(store->url(path).toString(), QSize(150, 225)));
    QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
    QVERIFY(store.waitForRequests(path));
    // By now the request has reached the store and bytes are flowing.
    QTest::qWait(200); // the first bytes are on their way

    // The engine gives the request up, as when its tile scrolled away.
    response->cancel();
    // A cancelled response still emits finished(), once.
    QTRY_COMPARE(finished.count(), 1);
    // The store saw the transfer broken off and never completed, and nothing reached the disk.
    QTRY_COMPARE(store->imageTransfers().abandoned, 1);
    QCOMPARE(store->imageTransfers().whole, 0);
    QCOMPARE(filesOnDisk(), QStringList());
    // A cancellation is no error.
    QVERIFY(!messages.contains(QStringLiteral("AsyncImage")));
    QTest::qWait(100);
    // Still one after a further wait: no second finished() follows the cancellation.
    QCOMPARE(finished.count(), 1);
}

void tst_ImageProvider::cancelledQueuedRequestsNeverReachTheStore()
{
    // More covers than the connections to one host: most wait in the queue,
    // as those of a fast scroll do.
    constexpr int Covers = 20;
    TestStore store(TestStore::smallLibrary(Covers));
    QVERIFY(store.isRunning());
    ImageFaults slow;
    slow.bytesPerSecond = qMax(1000, coverPng(store).size() / 30);
    store->setImageFaults(slow);

    std::vector<std::unique_ptr<QQuickImageResponse>> responses;
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (int product = 0; product < Covers; ++product) {
        responses.emplace_back(
            m_provider->requestImageResponse(store->url(coverPath(store, product)).toString(), QSize(150, 225)));
        // Each spy is made right after its response, before any event can deliver finished().
        spies.emplace_back(std::make_unique<QSignalSpy>(responses.back().get(), &QQuickImageResponse::finished));
    }
    QVERIFY(store.waitForRequests(QStringLiteral("/images/")));
    QTest::qWait(200);
    const int started = store->requests(QStringLiteral("/images/")).size();
    // Fewer than all 20 requests reached the store, so some were still waiting when the cancels
    // begin.
    QVERIFY2(started < Covers, qPrintable(QString::number(started)));

    // The waiting ones are given up first: a running request given up frees
    // its connection, and the network thread may start the next waiting
    // request before that one's own cancellation has reached it (the store
    // would see it without any fault here).
    for (auto response = responses.rbegin(); response != responses.rend(); ++response)
        (*response)->cancel();
    for (const auto& spy : spies)
        QTRY_COMPARE(spy->count(), 1);
    QTest::qWait(300);
    // The waiting ones never went out; the running ones were given up.
    const int reached = store->requests(QStringLiteral("/images/")).size();
    QVERIFY2(reached < Covers, qPrintable(QString::number(reached)));
    // Every request that reached the store was broken off, and none completed.
    QTRY_COMPARE(store->imageTransfers().abandoned, reached);
    QCOMPARE(store->imageTransfers().whole, 0);
    QCOMPARE(filesOnDisk(), QStringList());
}

void tst_ImageProvider::onlyWebAddressesAreFetched_data()
{
    QTest::addColumn<QString>("address");

    // %1, %2 and %3 are filled in by the test below.
    QTest::newRow("local file") << "file://%1/AppData/local.png";
    QTest::newRow("resource") << "qrc:/icons/book.svg";
    QTest::newRow("data") << "data:image/png;base64,%2";
    QTest::newRow("ftp") << "ftp://127.0.0.1:%3/images/x.png";
    QTest::newRow("no scheme") << "//127.0.0.1:%3/images/x.png";
    QTest::newRow("relative") << "images/x.png";
    QTest::newRow("empty") << "";
}

void tst_ImageProvider::onlyWebAddressesAreFetched()
{
    QFETCH(QString, address);
    TestStore store(TestStore::smallLibrary(1));
    QVERIFY(store.isRunning());
    const QByteArray png = SampleContent::coverImage(store->products().first(), false);
    QVERIFY(writeFile(m_folder->path() + QStringLiteral("/AppData/local.png"), png));
    // %1 is the test folder, so the file address names a real PNG; %2 is that PNG in base64, so
    // the data address would decode; %3 is the running store's port, so the ftp and scheme-less
    // addresses point at a server that answers.
    address.replace(QLatin1String("%1"), m_folder->path())
        .replace(QLatin1String("%2"), QString::fromLatin1(png.toBase64()))
        .replace(QLatin1String("%3"), QString::number(store->port()));

    MessageCapture messages;
    QCOMPARE(fetch(address), AsyncImageResponse::placeholder());
    // Each such address is refused with this log line and shows the book.
    QVERIFY(messages.contains(QStringLiteral("ERROR: AsyncImage: Address refused, not http or https")));
    // The store saw nothing, and no cache file was made beside the local PNG.
    QCOMPARE(store->requestLog().size(), 0);
    QCOMPARE(filesOnDisk(), QStringList{QStringLiteral("AppData/local.png")});
}

void tst_ImageProvider::cacheFileThatIsNoImageGivesAnEmptyImage()
{
    TestStore store(TestStore::smallLibrary(1));
    QVERIFY(store.isRunning());
    const QString path = coverPath(store);
    // A file at the address's cache name that holds HTML, not an image.
    QVERIFY(writeFile(m_folder->filePath(cacheFile(store->url(path).toString())), "<html>not an image</html>"));

    // A cache file that exists is used without asking the store, and content that does not decode
    // gives a null image, not the book.
    QVERIFY(fetch(store->url(path).toString()).isNull());
    QCOMPARE(store->requestLog().size(), 0);
}

void tst_ImageProvider::unreadableCacheFileShowsTheBook()
{
    // An effective user id of 0 is the superuser, whom file permissions do not stop from reading.
    if (::geteuid() == 0)
        QSKIP("Permissions do not bind the superuser.");
    TestStore store(TestStore::smallLibrary(1));
    QVERIFY(store.isRunning());
    const QString path = coverPath(store);
    const QString file = m_folder->filePath(cacheFile(store->url(path).toString()));
    QVERIFY(writeFile(file, coverPng(store)));
    // An empty permission set: nobody may read the file.
    QVERIFY(QFile::setPermissions(file, QFileDevice::Permissions()));

    // The unreadable file shows the book, and the store is still not asked.
    QCOMPARE(fetch(store->url(path).toString()), AsyncImageResponse::placeholder());
    QCOMPARE(store->requestLog().size(), 0);
}

void tst_ImageProvider::cacheThatCannotBeWrittenStillShowsTheImage()
{
    TestStore store(TestStore::smallLibrary(1));
    QVERIFY(store.isRunning());
    const QString path = coverPath(store);
    // A file where the cache needs a folder.
    QVERIFY(writeFile(m_cacheFolder + QStringLiteral("/covers"), QByteArray()));

    QCOMPARE(fetch(store->url(path).toString()).size(), CoverSize);
    QCOMPARE(fetch(store->url(path).toString()).size(), CoverSize);
    // Nothing could be stored, so each fetch downloads again, and both show the cover.
    QCOMPARE(store->requests(path).size(), 2);
    // The blocking file is left as it was.
    QCOMPARE(filesOnDisk(), QStringList{QStringLiteral("AppData/cache/covers")});
}

void tst_ImageProvider::coverOnAFullDiskLeavesNoEmptyFile()
{
    TestStore store(TestStore::smallLibrary(1));
    QVERIFY(store.isRunning());
    const QString path = coverPath(store);
    const QByteArray cover = SampleContent::coverImage(store->products().first(), false);
    // Small enough to wait in the file's buffer until the commit.
    QVERIFY(cover.size() < 16 * 1024);

    // As on a full disk: not one byte fits in a file.
    rlimit before{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit limited = before;
    // A file-size limit of 0 bytes: any write that would grow a file fails.
    limited.rlim_cur = 0;
    // A write past the limit also raises SIGXFSZ, whose default action ends the process, so it is
    // ignored while the limit holds.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const QImage shown = fetch(store->url(path).toString());
    // Limit and handler are restored right after the fetch, before any check could end the test
    // early.
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &before), 0);
    std::signal(SIGXFSZ, oldHandler);
    // The cover still shows although it could not be stored.
    QCOMPARE(shown.size(), CoverSize);
    const QString file = m_folder->filePath(cacheFile(store->url(path).toString()));
    QVERIFY2(!QFileInfo::exists(file), "an empty cover was kept");

    // Fetched again, and kept this time.
    QCOMPARE(fetch(store->url(path).toString()).size(), CoverSize);
    // The retry goes to the store again and this time keeps the exact bytes.
    QCOMPARE(store->requests(path).size(), 2);
    QFile stored(file);
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), cover);
}

void tst_ImageProvider::sceneLoadsCoversThroughTheEngine()
{
    TestStore store(TestStore::smallLibrary(2));
    QVERIFY(store.isRunning());
    const QString path = coverPath(store);

    QQmlEngine engine;
    // The engine owns this provider, which uses the same cache folder as m_provider.
    engine.addImageProvider(QStringLiteral("title"), new ImageProvider(m_cacheFolder));
    QQmlComponent component(&engine);
    // cache: false keeps a source change from being answered by the engine's own image cache, so
    // every load reaches the provider.
    component.setData("import QtQuick 2.15\n"
                      "Item {\n"
                      "    property string cover\n"
                      "    property string missing\n"
                      "    property string other\n"
                      "    Image { objectName: 'cover'; asynchronous: true; cache: false;"
                      " source: cover ? 'image://title/' + cover : '' }\n"
                      "    Image { objectName: 'missing'; asynchronous: true; cache: false;"
                      " source: missing ? 'image://title/' + missing : '' }\n"
                      "    Image { objectName: 'sized'; asynchronous: true; cache: false; sourceSize.width: 100;"
                      " source: other ? 'image://title/' + other : '' }\n"
                      "}\n",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    QObject* cover = root->findChild<QObject*>(QStringLiteral("cover"));
    QObject* missing = root->findChild<QObject*>(QStringLiteral("missing"));
    QObject* sized = root->findChild<QObject*>(QStringLiteral("sized"));
    QVERIFY(cover && missing && sized);

    root->setProperty("cover", store->url(path).toString());
    root->setProperty("missing", store->url(QStringLiteral("/images/products/unknown/cover-fullsize.png")).toString());
    root->setProperty("other", store->url(coverPath(store, 1)).toString());
    // Status 1 is Image.Ready; the missing cover is Ready too, as the book is an image.
    QTRY_COMPARE(cover->property("status").toInt(), int(1)); // Image.Ready
    QTRY_COMPARE(missing->property("status").toInt(), int(1));
    QCOMPARE(QSize(cover->property("implicitWidth").toInt(), cover->property("implicitHeight").toInt()), CoverSize);
    QCOMPARE(QSize(missing->property("implicitWidth").toInt(), missing->property("implicitHeight").toInt()),
             AsyncImageResponse::placeholder().size());
    // The engine asks for the image's sourceSize.
    QTRY_COMPARE(sized->property("status").toInt(), int(1));
    // sourceSize.width 100 of a 300 x 450 cover gives 100 x 150.
    QCOMPARE(QSize(sized->property("implicitWidth").toInt(), sized->property("implicitHeight").toInt()),
             QSize(100, 150));
    QStringList stored{cacheFile(store->url(path).toString()), cacheFile(store->url(coverPath(store, 1)).toString())};
    stored.sort();
    // Two files: the missing cover stored nothing.
    QCOMPARE(filesOnDisk(), stored);

    // Again, from the disk.
    root->setProperty("cover", QString());
    // The source is cleared until the status is Null, so setting the address again starts a new
    // load.
    QTRY_COMPARE(cover->property("status").toInt(), int(0)); // Image.Null
    root->setProperty("cover", store->url(path).toString());
    QTRY_COMPARE(cover->property("status").toInt(), int(1));
    // That reload came from the file: still one request.
    QCOMPARE(store->requests(path).size(), 1);
}

void tst_ImageProvider::tileShownAgainTriesAFailedCoverAgain()
{
    TestStore store(TestStore::smallLibrary(2));
    QVERIFY(store.isRunning());
    const quint16 port = store->port();
    const QString address = store->url(coverPath(store)).toString();
    // The store is down before the tile first asks.
    store->stop();

    // The views' cover item, made and dropped as a tile scrolls in and out.
    QQmlEngine engine;
    engine.addImageProvider(QStringLiteral("title"), new ImageProvider(m_cacheFolder));
    QQmlComponent component(&engine);
    component.setData("import QtQuick 2.15\n"
                      "import 'qrc:/custom'\n"
                      "Loader {\n"
                      "    property string address\n"
                      "    active: false\n"
                      "    sourceComponent: RoundedImage { width: 150; height: 225;"
                      " source: 'image://title/' + address }\n"
                      "}\n",
                      QUrl());
    std::unique_ptr<QObject> tile(component.create());
    QVERIFY2(tile, qPrintable(component.errorString()));
    tile->setProperty("address", address);
    // The size of the image the cover item shows, once it is ready.
    const auto shown = [&tile]() -> QSize {
        // The Loader's item is the cover item; until it exists and is Ready, the size is empty.
        const auto* cover = tile->property("item").value<QQuickItem*>();
        if (!cover || cover->property("status").toInt() != 1) // Image.Ready
            return QSize();
        // The shown size is read from the child whose class name starts with QQuickImage.
        for (const QQuickItem* child : cover->childItems()) {
            if (QByteArray(child->metaObject()->className()).startsWith("QQuickImage"))
                return QSize(child->property("implicitWidth").toInt(), child->property("implicitHeight").toInt());
        }
        return QSize();
    };

    tile->setProperty("active", true);
    // With the store down, the tile shows the book at 150 x 225.
    QTRY_COMPARE(shown(), AsyncImageResponse::placeholder(QSize(150, 225)).size());
    // Deactivating the Loader destroys the cover item.
    tile->setProperty("active", false);
    QCOMPARE(shown(), QSize());

    // The host is back; the tile comes back and asks again.
    QVERIFY(store->start(port));
    // A new cover item asks the provider again, since the failure was not kept.
    tile->setProperty("active", true);
    QTRY_COMPARE(shown(), QSize(150, 225));
    // The first try found no server, so this is the one request that reached the store.
    QCOMPARE(store->requests(coverPath(store)).size(), 1);
}

void tst_ImageProvider::earlierCoverFilesAreRemovedOnce()
{
    // A data folder in use: covers of both namings in the cache folder, and
    // what is none of them, in it and beside it.
    const QString first = QStringLiteral("https://cdn.example/images/products/1/cover-fullsize.png");
    const QString second = QStringLiteral("https://cdn.example/images/products/2/cover-fullsize.png?v=2");
    // Files of the current naming, and one named after a cover's file with a suffix, all of which
    // must stay.
    const QStringList present{cacheFile(first), cacheFile(second), cacheFile(first) + QStringLiteral(".Ab3xYz")};
    // Each at its address's decoded path, as the earlier naming kept them.
    const QStringList earlier{
        QStringLiteral("AppData/cache/images/products/1/cover-fullsize.png"),
        QStringLiteral("AppData/cache/images/products/1/thumbnail-100.png"),
        QStringLiteral("AppData/cache/images/products/2/cover-fullsize.png"),
        QStringLiteral("AppData/cache/covers/17/cover.jpg"),
        QStringLiteral("AppData/cache/covers/cover.jpg"),
        QStringLiteral("AppData/cache/a b/.hidden.png"),
        QStringLiteral("AppData/cache/cover.png"),
    };
    // Files beside the cache folder, in a sibling named cache2 and the links' targets: none lie in
    // the cache folder's own tree.
    const QStringList others{
        QStringLiteral("AppData/library.dat"),
        QStringLiteral("AppData/app-log-2026-12-14.txt"),
        QStringLiteral("AppData/cache2/images/products/1/cover-fullsize.png"),
        QStringLiteral("AppData/cache.png"),
        QStringLiteral("AppData/elsewhere/linked.png"),
        QStringLiteral("AppData/target.png"),
    };
    for (const QString& file : present + earlier + others)
        QVERIFY(writeFile(m_folder->filePath(file), file.toUtf8()));
    // Links into the folder, to a folder and to a file outside it, and a
    // folder that was empty before.
    QVERIFY(QFile::link(QStringLiteral("../elsewhere"), m_folder->filePath(QStringLiteral("AppData/cache/linked"))));
    QVERIFY(QFile::link(QStringLiteral("../../target.png"),
                        m_folder->filePath(QStringLiteral("AppData/cache/images/link.png"))));
    QVERIFY(QDir().mkpath(m_folder->filePath(QStringLiteral("AppData/cache/empty"))));

    MessageCapture messages;
    // Returns the number removed: the 7 earlier files and nothing else.
    QCOMPARE(AsyncImageResponse::removeEarlierCovers(m_cacheFolder), earlier.size());
    QVERIFY(messages.contains(QStringLiteral("INFO: AsyncImage: Removed 7 cover files of the earlier naming")));

    // Left: the kept files, a marker file the pass writes, and the file link, which stays although
    // it lies under images/ and ends in .png.
    QStringList expected = present + others
                           + QStringList{QStringLiteral("AppData/cache/.earlier-covers-removed"),
                                         QStringLiteral("AppData/cache/images/link.png")};
    expected.sort();
    QCOMPARE(filesOnDisk(), expected);
    for (const QString& file : present + others) {
        QFile content(m_folder->filePath(file));
        QVERIFY(content.open(QIODevice::ReadOnly));
        QCOMPARE(content.readAll(), file.toUtf8());
    }
    // Both links remain links, and the files they point to were checked above.
    QVERIFY(QFileInfo(m_folder->filePath(QStringLiteral("AppData/cache/linked"))).isSymLink());
    QVERIFY(QFileInfo(m_folder->filePath(QStringLiteral("AppData/cache/images/link.png"))).isSymLink());
    // The folders the earlier files emptied went; the others stay.
    for (const char* gone : {"AppData/cache/images/products", "AppData/cache/covers/17", "AppData/cache/a b"})
        QVERIFY2(!QFileInfo::exists(m_folder->filePath(QLatin1String(gone))), gone);
    for (const char* stays : {"AppData/cache/images", "AppData/cache/covers", "AppData/cache/empty"})
        QVERIFY2(QFileInfo(m_folder->filePath(QLatin1String(stays))).isDir(), stays);

    // Once: a later pass leaves even a file of that naming alone.
    QVERIFY(writeFile(m_folder->filePath(earlier.first()), "again"));
    QCOMPARE(AsyncImageResponse::removeEarlierCovers(m_cacheFolder), 0);
    QVERIFY(QFileInfo::exists(m_folder->filePath(earlier.first())));
}

QTEST_MAIN(tst_ImageProvider)
#include "tst_imageprovider.moc"
