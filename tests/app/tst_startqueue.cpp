#include "downloadmanager.h"
#include "folderscanner.h"
#include "folionexapplication.h"
#include "itemfilesmodel.h"
#include "libraryfile.h"
#include "libraryitem.h"
#include "memorycredentialstore.h"
#include "onlinelibrary.h"
#include "programprofile.h"
#include "qmlwarnings.h"
#include "remoteapi.h"
#include "samplecache.h"
#include "teststore.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QFile>
#include <QQuickView>
#include <QSettings>
#include <QThread>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

constexpr int ProductCount = 40;

FolionexApplication* theApp = nullptr;

// What the start did, recorded from the application's construction on.
struct StartRecord
{
    // Set by the render thread, which shows the frames.
    std::atomic<bool> frameShown{false};
    int queuedAtConstruction = 0;
    int runningAtConstruction = 0;
    bool heldAtConstruction = false;
    // Files in the order they entered Downloading, and whether the first
    // frame had been shown by then.
    QList<LibraryFile*> starts;
    QList<bool> startedAfterTheFrame;
    // The start's scan of the library folder was launched, and whether the first
    // frame had been shown by then.
    bool scanLaunched = false;
    bool scanLaunchedAfterTheFrame = false;
};

StartRecord record;

QList<LibraryFile*> allFiles()
{
    QList<LibraryFile*> files;
    const OnlineLibrary* library = theApp->onlineLibrary();
    for (int row = 0; row < library->rowCount(); ++row) {
        const ItemFilesModel* model = library->libraryItem(row)->filesModel();
        for (int i = 0; i < model->rowCount(); ++i)
            files.append(model->libraryFile(i));
    }
    return files;
}

} // namespace

// The start of a signed-in user whose cache holds files that were queued or
// downloading at the last exit: they are Queued when the library is first
// shown, none starts before the first frame has been presented, and after it
// they start newest purchase first. The scan of the library folder that
// follows the start's migration begins after the first frame too.
class TestStartQueue : public QObject
{
    Q_OBJECT

private slots:
    void queuedFilesWaitForTheFirstFrame();
    void folderScanWaitsForTheFirstFrame();
};

void TestStartQueue::queuedFilesWaitForTheFirstFrame()
{
    QVERIFY(theApp->remoteAPI()->loggedIn());
    QCOMPARE(theApp->onlineLibrary()->rowCount(), ProductCount);
    QVERIFY(record.heldAtConstruction);
    QVERIFY(record.queuedAtConstruction > 3);
    QCOMPARE(record.runningAtConstruction, 0);

    QTRY_VERIFY_WITH_TIMEOUT(record.starts.size() >= 3, 60000);
    QVERIFY(!theApp->downloadManager()->isQueueHeld());
    for (int i = 0; i < record.startedAfterTheFrame.size(); ++i) {
        QVERIFY2(record.startedAfterTheFrame.at(i),
                 qPrintable(QStringLiteral("start %1 before the first frame").arg(i)));
    }

    // The first starts are the newest purchases among the queued files.
    QList<LibraryFile*> queued;
    for (LibraryFile* file : allFiles()) {
        if (file->status() == LibraryFile::Queued || record.starts.contains(file))
            queued.append(file);
    }
    QString newest;
    for (LibraryFile* file : qAsConst(queued)) {
        if (!record.starts.contains(file))
            newest = qMax(newest, file->datePurchased().toString());
    }
    for (int i = 0; i < 3; ++i)
        QVERIFY(record.starts.at(i)->datePurchased().toString() >= newest);
    theApp->downloadManager()->stopSync();
}

void TestStartQueue::folderScanWaitsForTheFirstFrame()
{
    QTRY_VERIFY_WITH_TIMEOUT(record.scanLaunched, 60000);
    QVERIFY(record.scanLaunchedAfterTheFrame);
    QTRY_VERIFY_WITH_TIMEOUT(!theApp->isFolderScanning(), 60000);
}

int main(int argc, char** argv)
{
    startWithEmptyProfile();
    QmlWarnings::install();
    // A signed-in account (the store's demo key; its tokens are renewed at
    // the first request) and a library cache with files in every state,
    // queued and downloading ones among them. No covers: nothing leaves the
    // machine before the store runs.
    QTemporaryDir folder;
    const QString libraryFolder = folder.filePath(QStringLiteral("Library"));
    QSettings().setValue(QStringLiteral("libraryDirectory"), libraryFolder);
    // An existing folder is scanned after the start's migration.
    QDir().mkpath(libraryFolder);
    QSettings().setValue(QStringLiteral("firstLoginSettingsRefresh"), false);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    QJsonArray products = SampleCache::products(ProductCount, libraryFolder);
    for (int i = 0; i < products.size(); ++i) {
        QJsonObject product = products.at(i).toObject();
        product.remove(QStringLiteral("coverURL"));
        product.remove(QStringLiteral("thumbURL"));
        products[i] = product;
    }
    QFile cache(data + QStringLiteral("/library.dat"));
    if (!cache.open(QIODevice::WriteOnly) || cache.write(SampleCache::encode(products, true)) <= 0)
        qFatal("cannot write the library cache");
    cache.close();
    const QHash<QString, QString> login{{RemoteAPI::appKeyEntry, QStringLiteral("d3m0a9f1c4e8b2d7a6f0c3e9b1d5a8f2")},
                                        {RemoteAPI::accessTokenEntry, QStringLiteral("expired")},
                                        {RemoteAPI::jwtEntry, QStringLiteral("expired")}};
    int status = 0;
    {
        FolionexApplication app(argc, argv, std::make_unique<MemoryCredentialStore>(login));
        theApp = &app;
        QmlWarnings::watch(app.mainView()->engine());
        QObject::connect(app.mainView(), &QQuickWindow::frameSwapped, &app, [] { record.frameShown = true; },
                         Qt::DirectConnection);
        record.heldAtConstruction = app.downloadManager()->isQueueHeld();
        // The scan's launch sets it shown to the user: the first sign of it.
        QObject::connect(app.folderScanner(), &FolderScanner::withUIChanged, &app, [] {
            if (record.scanLaunched)
                return;
            record.scanLaunched = true;
            record.scanLaunchedAfterTheFrame = record.frameShown;
        });
        for (LibraryFile* file : allFiles()) {
            if (file->status() == LibraryFile::Queued)
                ++record.queuedAtConstruction;
            if (file->status() == LibraryFile::Downloading)
                ++record.runningAtConstruction;
            QObject::connect(file, &LibraryFile::statusChanged, &app, [](LibraryFile* changed) {
                if (changed->status() != LibraryFile::Downloading || record.starts.contains(changed))
                    return;
                record.starts.append(changed);
                record.startedAfterTheFrame.append(record.frameShown);
            });
        }
        // The start's migration (a thread of its own) ends while the event
        // loop has not run yet: its end is handled before the first frame.
        QThread::msleep(500);
        // Before the event loop runs, so before any download could start.
        TestStore store(SampleCache::options(ProductCount));
        if (!store.isRunning())
            qFatal("the store simulator did not start");
        TestStartQueue test;
        status = QTest::qExec(&test, argc, argv);
        theApp = nullptr;
    }
    return status;
}

#include "tst_startqueue.moc"
