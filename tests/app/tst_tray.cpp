// Closing the main window while a file downloads: first on a display without
// a tray host, then with Debian's trayer running as one. Only where a tray
// exists does the window hide to it; otherwise the close ends the program.

#include "childprocess.h"
#include "downloadmanager.h"
#include "folionexapplication.h"
#include "itemfilesmodel.h"
#include "l10n.h"
#include "libraryfile.h"
#include "libraryitem.h"
#include "memorycredentialstore.h"
#include "programprofile.h"
#include "signalwait.h"
#include "teststore.h"

#include <QAction>
#include <QMenu>
#include <QProcess>
#include <QQuickView>
#include <QQuickWindow>
#include <QQuickItem>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QtTest>

#include <memory>

namespace {

// The application object with the end of the program under the test's control.
class TestedApplication final : public FolionexApplication
{
public:
    using FolionexApplication::FolionexApplication;

    // Counts calls to quitProgram, so a test can see whether a close would have ended the program
    // while the process and its event loop go on.
    int quits = 0;

protected:
    void quitProgram() override { ++quits; }
};

// Set by main for the run of qExec and cleared before the application is destroyed; every slot
// reaches the application through it.
TestedApplication* theApp = nullptr;

// The tests check that this settings key stays absent until the window first hides to a tray, and
// reads false after that.
const QString NotifiedKey = QStringLiteral("trayBackgroundRunningNotify");

} // namespace

// QtTest runs the slots in the order declared, and each leaves the window, the downloads and the
// tray host as the next one expects: the tray host starts in the second slot and runs until
// cleanupTestCase, and most slots end with the window shown again.
class TestTray : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void withoutATrayTheCloseEndsTheProgram();
    void withATrayTheWindowHidesWhileFilesDownload();
    void theTrayMenuBringsTheWindowBack();
    void aMaximizedWindowComesBackMaximized();
    void closingTheReaderNeverEndsTheProgram();
    void nothingDownloadingTheCloseEndsTheProgram();
    void signingOutWhileHiddenShowsTheWindow();

private:
    QQuickView* view() const { return theApp->mainView(); }
    bool startDownload();
    void showWindow();

    std::unique_ptr<TestStore> m_store;
    ChildProcess m_trayHost;
};

void TestTray::initTestCase()
{
    QVERIFY(theApp);
    // Two products whose files all crawl at 200 bytes a second, so a started download is still
    // running when a later slot closes the window.
    m_store = std::make_unique<TestStore>(TestStore::smallLibrary(2));
    QVERIFY(m_store->isRunning());
    // Every transfer crawls, so that a download runs for the whole test.
    for (const SampleProduct& product : m_store->simulator().products()) {
        for (const SampleFile& file : product.files) {
            FileFaults faults;
            faults.bytesPerSecond = 200;
            m_store->simulator().setFileFaults(product.productId, file.bundleId, faults);
        }
    }
    // The spy exists before the sign-in, so the library refresh that follows it cannot finish
    // unseen.
    QSignalSpy refreshed(theApp->remoteAPI(), &RemoteAPI::refreshLibraryFinished);
    theApp->remoteAPI()->doLogin(m_store->simulator().demoAccount().applicationKey);
    QTRY_VERIFY_WITH_TIMEOUT(theApp->remoteAPI()->loggedIn(), 20000);
    QVERIFY(waitForSignals(refreshed, 1, 20000));
    QVERIFY(theApp->onlineLibrary()->rowCount() > 0);
    QTRY_VERIFY(view()->isExposed());
}

void TestTray::cleanupTestCase()
{
    // Downloads are paused first, while the store still runs.
    theApp->downloadManager()->pauseAll();
    // The tray host is asked to end and is killed only if it has not ended within five seconds.
    if (m_trayHost.state() != QProcess::NotRunning) {
        m_trayHost.terminate();
        if (!m_trayHost.waitForFinished(5000))
            m_trayHost.kill();
        m_trayHost.waitForFinished(5000);
    }
    m_store.reset();
}

// Returns at once when some file already downloads; otherwise queues the first file of the first
// product and polls every 10 ms, for up to 20 seconds, until the manager reports a running
// download.
bool TestTray::startDownload()
{
    if (theApp->downloadManager()->isAnyFileDowloading())
        return true;
    LibraryFile* file = theApp->onlineLibrary()->libraryItem(0)->filesModel()->libraryFile(0);
    theApp->downloadManager()->addFileInState(file, LibraryFile::Queued);
    QElapsedTimer waited;
    waited.start();
    while (!theApp->downloadManager()->isAnyFileDowloading() && waited.elapsed() < 20000)
        QTest::qWait(10);
    return theApp->downloadManager()->isAnyFileDowloading();
}

void TestTray::showWindow()
{
    // Shows the main view again after a close and waits until it is exposed, so the next close
    // acts on a visible window.
    view()->show();
    QTRY_VERIFY(view()->isExposed());
}

void TestTray::withoutATrayTheCloseEndsTheProgram()
{
    // Before trayer runs the display has no tray, so the close must go through quitProgram once
    // and leave the notify key unset.
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    QVERIFY(!theApp->trayIcon()->isVisible());
    QVERIFY(startDownload());
    view()->close();
    QCOMPARE(theApp->quits, 1);
    QVERIFY(!QSettings().contains(NotifiedKey));
    showWindow();
}

void TestTray::withATrayTheWindowHidesWhileFilesDownload()
{
    const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
    if (trayer.isEmpty())
        QFAIL("trayer is not installed (scripts/packages.txt)");
    m_trayHost.setProgram(trayer);
    m_trayHost.setArguments({"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "64",
                             "--height", "24", "--SetDockType", "true", "--expand", "false"});
    m_trayHost.start();
    QVERIFY(m_trayHost.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 20000);

    // The tray came after the sign-in: the close finds it.
    QVERIFY(startDownload());
    // The first slot left the count at 1.
    theApp->quits = 0;
    view()->close();
    // With a tray and a running download, the close hides the window instead of ending the
    // program, so the count stays 0.
    QCOMPARE(theApp->quits, 0);
    QVERIFY(!view()->isVisible());
    QVERIFY(theApp->trayIcon()->isVisible());
    // The balloon is shown once per installation.
    QCOMPARE(QSettings().value(NotifiedKey, true).toBool(), false);
}

void TestTray::theTrayMenuBringsTheWindowBack()
{
    QVERIFY(!view()->isVisible());
    const QList<QAction*> entries = theApp->trayIcon()->contextMenu()->actions();
    // Three entries: the first shows the window, the third quits, as a later slot uses.
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries[0]->text(), L10n().showApplicationWindow());
    entries[0]->trigger();
    QTRY_VERIFY(view()->isVisible());

    // A second hide leaves the key false, so showing the window again does not bring the notice
    // back.
    view()->close();
    QVERIFY(!view()->isVisible());
    QCOMPARE(theApp->quits, 0);
    QCOMPARE(QSettings().value(NotifiedKey, true).toBool(), false);
    entries[0]->trigger();
    QTRY_VERIFY(view()->isVisible());
}

void TestTray::aMaximizedWindowComesBackMaximized()
{
    view()->showMaximized();
    QTRY_VERIFY(view()->windowStates() & Qt::WindowMaximized);
    view()->close();
    QVERIFY(!view()->isVisible());
    // A second start asks the running program to come to the front.
    emit static_cast<SingleApplication*>(theApp)->raiseApp();
    QTRY_VERIFY(view()->isVisible());
    // Hiding and raising keep the maximized state; showNormal then returns the window to normal
    // for the later slots.
    QVERIFY(view()->windowStates() & Qt::WindowMaximized);
    view()->showNormal();
    QTRY_VERIFY(!(view()->windowStates() & Qt::WindowMaximized));
}

void TestTray::closingTheReaderNeverEndsTheProgram()
{
    // The path does not exist; only the viewer window is needed, found as the child named
    // pdfViewer under the view's root.
    theApp->showDocumentInTheInternalViewer(QStringLiteral("/nowhere/book.pdf"));
    auto* reader = view()->rootObject()->findChild<QQuickWindow*>(QStringLiteral("pdfViewer"));
    QVERIFY(reader);
    QTRY_VERIFY(reader->isVisible());
    view()->close(); // to the tray: the downloads go on
    QVERIFY(!view()->isVisible());
    // The reader closes while the main window is hidden, and the count must stay 0.
    reader->close();
    QTRY_VERIFY(!reader->isVisible());
    QCOMPARE(theApp->quits, 0);
    theApp->raiseApp();
    QTRY_VERIFY(view()->isVisible());
}

void TestTray::nothingDownloadingTheCloseEndsTheProgram()
{
    // The count was last reset in the second slot, so this close makes it 1 and the tray's Quit
    // makes it 2.
    theApp->downloadManager()->pauseAll();
    QTRY_VERIFY(!theApp->downloadManager()->isAnyFileDowloading());
    view()->close();
    QCOMPARE(theApp->quits, 1);
    showWindow();
    // So does the tray's Quit.
    theApp->trayIcon()->contextMenu()->actions().at(2)->trigger();
    QCOMPARE(theApp->quits, 2);
}

void TestTray::signingOutWhileHiddenShowsTheWindow()
{
    QVERIFY(startDownload());
    view()->close();
    QVERIFY(!view()->isVisible());
    // Signing out while hidden must hide the tray icon and bring the window back.
    theApp->doLogout();
    QVERIFY(!theApp->trayIcon()->isVisible());
    QTRY_VERIFY(view()->isVisible());
}

int main(int argc, char** argv)
{
    startWithEmptyProfile();
    int status = 0;
    {
        // The in-memory credentials start empty, so the application begins signed out and
        // initTestCase signs in against the simulator.
        TestedApplication app(argc, argv, std::make_unique<MemoryCredentialStore>());
        theApp = &app;
        TestTray test;
        status = QTest::qExec(&test, argc, argv);
        // Cleared before the application's destructor runs at the end of the block.
        theApp = nullptr;
    }
    return status;
}

#include "tst_tray.moc"
