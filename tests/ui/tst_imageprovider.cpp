// The image provider "title": covers come from the store simulator once and
// from the disk cache afterwards; a failed or cut download shows the book icon
// and leaves nothing on disk; an address whose path leaves the cache folder is
// fetched but never written; only web addresses are fetched.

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
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

#include <memory>

#include <unistd.h>

namespace {

const QSize CoverSize(300, 450);

// Writes the file, with the folders it needs.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly)
           && file.write(content) == content.size();
}

// A port on the loopback address that nobody listens on.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

} // namespace

class tst_ImageProvider : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void cachePathStaysInsideTheFolder_data();
    void cachePathStaysInsideTheFolder();
    void missThenHit();
    void failedDownloadShowsTheBookAndIsTriedAgain_data();
    void failedDownloadShowsTheBookAndIsTriedAgain();
    void samePathOnTwoHostsSharesOneFile();
    void addressesDifferingInTheirQueryShareOneFile();
    void pathLeavingTheCacheIsFetchedEachTimeAndNeverWritten_data();
    void pathLeavingTheCacheIsFetchedEachTimeAndNeverWritten();
    void onlyWebAddressesAreFetched_data();
    void onlyWebAddressesAreFetched();
    void cacheFileThatIsNoImageGivesAnEmptyImage();
    void unreadableCacheFileShowsTheBook();
    void cacheThatCannotBeWrittenStillShowsTheImage();
    void coverOnAFullDiskLeavesNoEmptyFile();
    void sceneLoadsCoversThroughTheEngine();

private:
    // The image the provider answers for the address, after its one finished().
    QImage fetch(const QString& address);
    // Every file under the test's folder, relative to it.
    QStringList filesOnDisk() const;
    QString coverPath(TestStore& store, int product = 0) const;

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_cacheFolder;
    std::unique_ptr<ImageProvider> m_provider;
};

void tst_ImageProvider::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_cacheFolder = m_folder->path() + QStringLiteral("/AppData/cache");
    QVERIFY(QDir().mkpath(m_folder->path() + QStringLiteral("/AppData")));
    m_provider = std::make_unique<ImageProvider>(m_cacheFolder);
    QVERIFY(!AsyncImageResponse::placeholder().isNull());
}

void tst_ImageProvider::cleanup()
{
    m_provider.reset();
    m_folder.reset();
}

QImage tst_ImageProvider::fetch(const QString& address)
{
    std::unique_ptr<QQuickImageResponse> response(m_provider->requestImageResponse(address, QSize(10, 10)));
    // Connected only now, as the engine connects: finished() must still come.
    QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
    if (!finished.wait(20000))
        return QImage();
    QCoreApplication::processEvents();
    if (finished.size() != 1)
        return QImage();
    const std::unique_ptr<QQuickTextureFactory> factory(response->textureFactory());
    return factory ? factory->image() : QImage();
}

QStringList tst_ImageProvider::filesOnDisk() const
{
    QStringList files;
    const QDir root(m_folder->path());
    QDirIterator it(m_folder->path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(root.relativeFilePath(it.next()));
    files.sort();
    return files;
}

QString tst_ImageProvider::coverPath(TestStore& store, int product) const
{
    return QStringLiteral("/images/products/%1/cover-fullsize.png").arg(store->products().at(product).productId);
}

void tst_ImageProvider::cachePathStaysInsideTheFolder_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected"); // relative to the cache folder; empty: not cached

    QTest::newRow("plain") << "http://h/images/p/1/cover.png" << "images/p/1/cover.png";
    QTest::newRow("host, query and fragment ignored") << "https://other:8443/images/a.png?w=100#top"
                                                      << "images/a.png";
    QTest::newRow("decoded") << "http://h/images/A%20B%C3%BC.png" << QStringLiteral("images/A B\u00fc.png");
    QTest::newRow("dots that stay inside") << "http://h/a/b/../c/./d.png" << "a/c/d.png";
    QTest::newRow("encoded separator inside") << "http://h/a%2Fb.png" << "a/b.png";
    QTest::newRow("three dots are a name") << "http://h/..." << "...";
    QTest::newRow("climbs out") << "http://h/a/../../x.png" << "";
    QTest::newRow("encoded dots climb out") << "http://h/a/%2E%2E/%2e%2e/x.png" << "";
    QTest::newRow("encoded separators climb out") << "http://h/a/..%2F..%2Fx.png" << "";
    QTest::newRow("into a sibling folder") << "http://h/..%2Fcache2/x.png" << "";
    QTest::newRow("only two dots") << "http://h/.." << "";
    QTest::newRow("only one dot") << "http://h/." << "";
    QTest::newRow("only dots and encoded separators") << "http://h/..%2F..%2F.." << "";
    QTest::newRow("no path") << "http://h" << "";
    QTest::newRow("a NUL") << "http://h/a%00/../../x.png" << "";
}

void tst_ImageProvider::cachePathStaysInsideTheFolder()
{
    QFETCH(QString, address);
    QFETCH(QString, expected);
    const QString folder = QStringLiteral("/data/AppData/cache");
    QCOMPARE(AsyncImageResponse::cachePath(folder, QUrl(address)),
             expected.isEmpty() ? QString() : folder + QLatin1Char('/') + expected);
}

void tst_ImageProvider::missThenHit()
{
    TestStore store(TestStore::smallLibrary(2));
    QVERIFY(store.isRunning());
    const QString path = coverPath(store, 1);
    const QString address = store->url(path).toString();

    const QImage first = fetch(address);
    QCOMPARE(first.size(), CoverSize);
    QCOMPARE(store->requests(path).size(), 1);
    QCOMPARE(filesOnDisk(), QStringList{QStringLiteral("AppData/cache") + path});
    QFile stored(m_cacheFolder + path);
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), SampleContent::coverImage(store->products().at(1), false));

    // From the disk now, even with the store gone.
    store->stop();
    const QImage second = fetch(address);
    QCOMPARE(second, first);
    QCOMPARE(store->requests(path).size(), 1);
}

void tst_ImageProvider::failedDownloadShowsTheBookAndIsTriedAgain_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("logged"); // the network error logged; empty: none

    QTest::newRow("unknown image") << "404" << "QNetworkReply::ContentNotFoundError";
    QTest::newRow("server error page") << "500" << "QNetworkReply::InternalServerError";
    QTest::newRow("error status with an image body") << "404 image" << "QNetworkReply::ContentNotFoundError";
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
    const int coverBytes = SampleContent::coverImage(store->products().first(), false).size();

    ImageFaults cut; // and other image faults
    if (fault == QLatin1String("404")) {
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
        cut.dropAfterBytes = coverBytes - 12; // all pixels, not the end chunk
    } else if (fault == QLatin1String("refused")) {
        address = QStringLiteral("http://127.0.0.1:%1%2").arg(closedPort()).arg(path);
    }
    store->setImageFaults(cut);

    MessageCapture messages;
    QCOMPARE(fetch(address), AsyncImageResponse::placeholder());
    QCOMPARE(filesOnDisk(), QStringList());
    if (logged.isEmpty())
        QVERIFY(!messages.contains(QStringLiteral("AsyncImage")));
    else
        QCOMPARE(messages.count(QStringLiteral("ERROR: AsyncImage: Reply error: ") + logged), 1);

    // Nothing was kept: the next request goes to the network again.
    store->setImageFaults(ImageFaults());
    const int before = store->requests(path).size();
    const QImage again = fetch(address);
    if (fault == QLatin1String("404") || fault == QLatin1String("refused")) {
        QCOMPARE(again, AsyncImageResponse::placeholder());
        QCOMPARE(messages.count(QStringLiteral("ERROR: AsyncImage: Reply error: ") + logged), 2);
        QCOMPARE(filesOnDisk(), QStringList());
    } else {
        QCOMPARE(again.size(), CoverSize);
        QCOMPARE(store->requests(path).size(), before + 1);
        QCOMPARE(filesOnDisk(), QStringList{QStringLiteral("AppData/cache") + path});
    }
}

void tst_ImageProvider::samePathOnTwoHostsSharesOneFile()
{
    TestStore store(TestStore::smallLibrary(2));
    QVERIFY(store.isRunning());
    const QString path = coverPath(store);
    const QImage first = fetch(QStringLiteral("http://127.0.0.1:%1%2").arg(store->port()).arg(path));
    QCOMPARE(first.size(), CoverSize);
    QCOMPARE(store->requests(path).size(), 1);

    // Another host, another scheme and port: the file stored first answers.
    QCOMPARE(fetch(QStringLiteral("https://localhost:%1%2").arg(closedPort()).arg(path)), first);
    QCOMPARE(fetch(QStringLiteral("http://localhost:%1%2").arg(store->port()).arg(path)), first);
    QCOMPARE(store->requests(path).size(), 1);
    QCOMPARE(filesOnDisk(), QStringList{QStringLiteral("AppData/cache") + path});
}

void tst_ImageProvider::addressesDifferingInTheirQueryShareOneFile()
{
    TestStore store(TestStore::smallLibrary(2));
    QVERIFY(store.isRunning());
    const QString path = coverPath(store);
    const QImage first = fetch(store->url(path + QStringLiteral("?width=300")).toString());
    QCOMPARE(first.size(), CoverSize);
    QCOMPARE(fetch(store->url(path + QStringLiteral("?width=100#cover")).toString()), first);
    QCOMPARE(fetch(store->url(path).toString()), first);
    QCOMPARE(store->requests(path).size(), 1);
    QCOMPARE(filesOnDisk(), QStringList{QStringLiteral("AppData/cache") + path});
}

void tst_ImageProvider::pathLeavingTheCacheIsFetchedEachTimeAndNeverWritten_data()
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

void tst_ImageProvider::pathLeavingTheCacheIsFetchedEachTimeAndNeverWritten()
{
    QFETCH(QString, path);
    TestStore store(TestStore::smallLibrary(2));
    QVERIFY(store.isRunning());
    // Whatever path the request reaches, the store answers with a cover.
    ImageFaults anywhere;
    anywhere.everyPath = true;
    store->setImageFaults(anywhere);
    const QString address = QStringLiteral("http://127.0.0.1:%1%2").arg(store->port()).arg(path);

    for (int attempt = 1; attempt <= 2; ++attempt) {
        QCOMPARE(fetch(address).size(), CoverSize);
        QTRY_COMPARE(store->requestLog().size(), attempt);
        QCOMPARE(filesOnDisk(), QStringList());
    }
}

void tst_ImageProvider::onlyWebAddressesAreFetched_data()
{
    QTest::addColumn<QString>("address");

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
    address.replace(QLatin1String("%1"), m_folder->path())
        .replace(QLatin1String("%2"), QString::fromLatin1(png.toBase64()))
        .replace(QLatin1String("%3"), QString::number(store->port()));

    MessageCapture messages;
    QCOMPARE(fetch(address), AsyncImageResponse::placeholder());
    QVERIFY(messages.contains(QStringLiteral("ERROR: AsyncImage: Address refused, not http or https")));
    QCOMPARE(store->requestLog().size(), 0);
    QCOMPARE(filesOnDisk(), QStringList{QStringLiteral("AppData/local.png")});
}

void tst_ImageProvider::cacheFileThatIsNoImageGivesAnEmptyImage()
{
    TestStore store(TestStore::smallLibrary(1));
    QVERIFY(store.isRunning());
    const QString path = coverPath(store);
    QVERIFY(writeFile(m_cacheFolder + path, "<html>not an image</html>"));

    QVERIFY(fetch(store->url(path).toString()).isNull());
    QCOMPARE(store->requestLog().size(), 0);
}

void tst_ImageProvider::unreadableCacheFileShowsTheBook()
{
    if (::geteuid() == 0)
        QSKIP("Permissions do not bind the superuser.");
    TestStore store(TestStore::smallLibrary(1));
    QVERIFY(store.isRunning());
    const QString path = coverPath(store);
    QVERIFY(writeFile(m_cacheFolder + path, SampleContent::coverImage(store->products().first(), false)));
    QVERIFY(QFile::setPermissions(m_cacheFolder + path, QFileDevice::Permissions()));

    QCOMPARE(fetch(store->url(path).toString()), AsyncImageResponse::placeholder());
    QCOMPARE(store->requestLog().size(), 0);
}

void tst_ImageProvider::cacheThatCannotBeWrittenStillShowsTheImage()
{
    TestStore store(TestStore::smallLibrary(1));
    QVERIFY(store.isRunning());
    const QString path = coverPath(store);
    // A file where the cache needs a folder.
    QVERIFY(writeFile(m_cacheFolder + QStringLiteral("/images"), QByteArray()));

    QCOMPARE(fetch(store->url(path).toString()).size(), CoverSize);
    QCOMPARE(fetch(store->url(path).toString()).size(), CoverSize);
    QCOMPARE(store->requests(path).size(), 2);
    QCOMPARE(filesOnDisk(), QStringList{QStringLiteral("AppData/cache/images")});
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
    limited.rlim_cur = 0;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const QImage shown = fetch(store->url(path).toString());
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &before), 0);
    std::signal(SIGXFSZ, oldHandler);
    QCOMPARE(shown.size(), CoverSize);
    QVERIFY2(!QFileInfo::exists(m_cacheFolder + path), "an empty cover was kept");

    // Fetched again, and kept this time.
    QCOMPARE(fetch(store->url(path).toString()).size(), CoverSize);
    QCOMPARE(store->requests(path).size(), 2);
    QFile stored(m_cacheFolder + path);
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), cover);
}

void tst_ImageProvider::sceneLoadsCoversThroughTheEngine()
{
    TestStore store(TestStore::smallLibrary(2));
    QVERIFY(store.isRunning());
    const QString path = coverPath(store);

    QQmlEngine engine;
    engine.addImageProvider(QStringLiteral("title"), new ImageProvider(m_cacheFolder));
    QQmlComponent component(&engine);
    component.setData("import QtQuick 2.15\n"
                      "Item {\n"
                      "    property string cover\n"
                      "    property string missing\n"
                      "    Image { objectName: 'cover'; asynchronous: true; cache: false;"
                      " source: cover ? 'image://title/' + cover : '' }\n"
                      "    Image { objectName: 'missing'; asynchronous: true; cache: false;"
                      " source: missing ? 'image://title/' + missing : '' }\n"
                      "}\n",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    QObject* cover = root->findChild<QObject*>(QStringLiteral("cover"));
    QObject* missing = root->findChild<QObject*>(QStringLiteral("missing"));
    QVERIFY(cover && missing);

    root->setProperty("cover", store->url(path).toString());
    root->setProperty("missing", store->url(QStringLiteral("/images/products/unknown/cover-fullsize.png")).toString());
    QTRY_COMPARE(cover->property("status").toInt(), int(1)); // Image.Ready
    QTRY_COMPARE(missing->property("status").toInt(), int(1));
    QCOMPARE(QSize(cover->property("implicitWidth").toInt(), cover->property("implicitHeight").toInt()), CoverSize);
    QCOMPARE(QSize(missing->property("implicitWidth").toInt(), missing->property("implicitHeight").toInt()),
             AsyncImageResponse::placeholder().size());
    QCOMPARE(filesOnDisk(), QStringList{QStringLiteral("AppData/cache") + path});

    // Again, from the disk.
    root->setProperty("cover", QString());
    QTRY_COMPARE(cover->property("status").toInt(), int(0)); // Image.Null
    root->setProperty("cover", store->url(path).toString());
    QTRY_COMPARE(cover->property("status").toInt(), int(1));
    QCOMPARE(store->requests(path).size(), 1);
}

QTEST_MAIN(tst_ImageProvider)
#include "tst_imageprovider.moc"
