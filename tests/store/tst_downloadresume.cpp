#include "childprocess.h"
#include "downloadtestbed.h"
#include "teststore.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The first file record of the first product in a text library cache.
QJsonObject cachedFile(const QString& path)
{
    QFile cache(path);
    if (!cache.open(QIODevice::ReadOnly))
        return QJsonObject();
    const QJsonArray products = QJsonDocument::fromJson(cache.readAll()).array();
    return products.at(0).toObject().value(QStringLiteral("files")).toArray().at(0).toObject();
}

} // namespace

// A client process killed (SIGKILL) while it downloads; the next process
// resumes from its library cache and ends with a verified file.
class tst_DownloadResume : public QObject
{
    Q_OBJECT

private slots:
    void resumesAfterTheProcessWasKilled();
};

void tst_DownloadResume::resumesAfterTheProcessWasKilled()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TestStore store(TestStore::smallLibrary(6));
    QVERIFY(store.isRunning());
    const StoreAccount account = store->demoAccount();
    const StoreTokens tokens = store.signIn();
    QStringList arguments{dir.path(), account.applicationKey, tokens.accessToken, tokens.jwt};

    // The cache a start finds: one product whose file waits in the queue.
    const QString cachePath = dir.path() + QStringLiteral("/AppData/library.js");
    QString productId;
    qint64 bundleId = 0;
    QString checksum;
    QString serverName;
    {
        DownloadTestBed bed(store.simulator(), dir.path(), false);
        LibraryItem* item = bed.addProduct(0);
        LibraryFile* file = DownloadTestBed::file(item);
        productId = item->productId();
        bundleId = file->bundleId();
        checksum = bed.checksum(file);
        serverName = file->serverFileName();
        QJsonObject product = item->serialize().toObject();
        QJsonArray files = product.value(QStringLiteral("files")).toArray();
        QJsonObject record = files.at(0).toObject();
        record.insert(QStringLiteral("status"), int(LibraryFile::Queued));
        files.replace(0, record);
        product.insert(QStringLiteral("files"), files);
        QFile cache(cachePath);
        QVERIFY(cache.open(QIODevice::WriteOnly));
        cache.write(QJsonDocument(QJsonArray{product}).toJson());
    }
    // Slow enough that the first process is killed halfway, however long the
    // test takes to look: the whole file would take some forty seconds. The
    // second process's transfer is not slowed.
    FileFaults slow;
    slow.bytesPerSecond = 50000;
    slow.transfers = 1;
    store->setFileFaults(productId, bundleId, slow);

    const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/downloadchild");
    ChildProcess first;
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(helper, arguments);
    QVERIFY(first.waitForStarted());
    // Killed once its saved cache records written data of the running file.
    const bool saved = DownloadTestBed::waitFor([&] {
        const QJsonObject record = cachedFile(cachePath);
        return record.value(QStringLiteral("status")).toInt() == int(LibraryFile::Downloading)
               && record.value(QStringLiteral("downloadedSize")).toDouble() > 0;
    });
    first.kill();
    QVERIFY(first.waitForFinished());
    QVERIFY(saved);
    QCOMPARE(first.exitStatus(), QProcess::CrashExit);

    const QJsonObject atKill = cachedFile(cachePath);
    const qint64 written = qint64(atKill.value(QStringLiteral("downloadedSize")).toDouble());
    QVERIFY(written > 0);
    QVERIFY(written < store->product(productId).files.at(0).targetSize);
    store->clearRequestLog();

    ChildProcess second;
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(helper, arguments);
    QVERIFY(second.waitForStarted());
    QVERIFY(DownloadTestBed::waitFor([&] { return second.state() == QProcess::NotRunning; }, 60000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);

    // It asked for the rest only, and the whole file is verified.
    const QList<StoreRequest> transfers = store->requests(QStringLiteral("/downloads/"));
    QCOMPARE(transfers.size(), 1);
    QCOMPARE(transfers.first().header("Range"), "bytes=" + QByteArray::number(written) + '-');
    const QJsonObject atEnd = cachedFile(cachePath);
    QCOMPARE(atEnd.value(QStringLiteral("status")).toInt(), int(LibraryFile::Downloaded));
    QCOMPARE(atEnd.value(QStringLiteral("localFileHash")).toString(), checksum);
    QString found;
    const QString library = dir.path() + QStringLiteral("/Library");
    QDirIterator it(library, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString candidate = it.next();
        if (QFileInfo(candidate).fileName() == LibraryFile::sanitizeFileNamePart(serverName))
            found = candidate;
    }
    QVERIFY(!found.isEmpty());
    QCOMPARE(DownloadTestBed::md5Of(found), checksum);
    QCOMPARE(QFileInfo(found).size(), store->product(productId).files.at(0).targetSize);
}

QTEST_GUILESS_MAIN(tst_DownloadResume)
#include "tst_downloadresume.moc"
