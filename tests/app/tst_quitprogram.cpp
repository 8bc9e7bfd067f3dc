// The program itself, signed in against the store simulator, on a display
// with a tray host (Debian's trayer), quit each way a user can: the tray
// menu's Quit while a download runs (the window closed to the tray first),
// closing the window while nothing downloads, and the tray menu's Quit while
// nothing downloads. Every run must end with exit status 0 and no sanitizer
// report, and the next start must show the library from its cache. The
// program keeps its login in the keyring: the test runs a D-Bus session and
// a keyring of its own, so that no other test's program sees this login.

#include "childprocess.h"
#include "keychaincredentialstore.h"
#include "remoteapi.h"
#include "teststore.h"
#include "xdisplaydriver.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

constexpr int WaitMs = 60000;
constexpr int Products = 3;

bool waitFor(const std::function<bool()>& condition, int timeoutMs = WaitMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}

void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(5000);
}

} // namespace

class TestQuitProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void trayQuitWhileADownloadRuns();
    void closingTheWindowWhileIdle();
    void trayQuitWhileIdle();

private:
    struct Run
    {
        std::unique_ptr<ChildProcess> process;
        QByteArray output;
    };

    Run start();
    // Waits for the end of the run: exit status 0, no sanitizer report and no
    // warning.
    void expectCleanExit(Run& run);
    XDisplayDriver::Window mainWindow(const Run& run);
    XDisplayDriver::Window trayIcon(const Run& run);
    // Opens the tray menu and clicks its entry (0 show, 1 sync, 2 quit).
    void chooseInTrayMenu(const Run& run, int entry);
    QString cachePath() const { return m_profile.filePath("data/Veltranor/Tamarindhall/library.dat"); }
    QJsonArray cachedProducts() const;
    int libraryPageRequests();
    // The content of every file in the library folder.
    QList<QByteArray> filesInTheLibraryFolder() const;
    // Every file of the store's library has its content in the library folder.
    bool allFilesDownloaded();

    QTemporaryDir m_profile;
    // The keyring's sockets are made in its runtime folder, and a socket's
    // path holds at most 107 bytes: a short folder of /tmp, not one of the
    // test's own, whose path is as long as the checkout's.
    QTemporaryDir m_runtime{QStringLiteral("/tmp/tamarindhall-XXXXXX")};
    std::unique_ptr<TestStore> m_store;
    std::unique_ptr<XDisplayDriver> m_x;
    ChildProcess m_bus;
    ChildProcess m_keyring;
    ChildProcess m_trayHost;
};

void TestQuitProgram::initTestCase()
{
    QVERIFY(m_profile.isValid());
    for (const char* folder : {"config", "data", "library", "keyring"})
        QVERIFY(QDir().mkpath(m_profile.filePath(folder)));
    QVERIFY(m_runtime.isValid());
    QVERIFY(QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // A D-Bus session and an unlocked keyring of this test's own.
    m_bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    QVERIFY2(m_bus.waitForStarted(10000), "dbus-daemon is not installed");
    QVERIFY(waitFor([this] { return m_bus.canReadLine(); }, 10000));
    const QByteArray address = m_bus.readLine().trimmed();
    QVERIFY(!address.isEmpty());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    QProcessEnvironment keyringEnvironment = QProcessEnvironment::systemEnvironment();
    keyringEnvironment.insert("XDG_DATA_HOME", m_profile.filePath("keyring"));
    keyringEnvironment.insert("XDG_RUNTIME_DIR", m_runtime.path());
    m_keyring.setProcessEnvironment(keyringEnvironment);
    m_keyring.start("gnome-keyring-daemon", {"--foreground", "--unlock", "--components=secrets"});
    QVERIFY2(m_keyring.waitForStarted(10000), "gnome-keyring-daemon is not installed");
    m_keyring.write("throwaway");
    m_keyring.closeWriteChannel();
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(address), "quitprogram");
    QVERIFY(bus.isConnected());
    QVERIFY(waitFor([&bus] { return bus.interface()->isServiceRegistered("org.freedesktop.secrets").value(); },
                    20000));

    m_store = std::make_unique<TestStore>(TestStore::smallLibrary(Products));
    QVERIFY(m_store->isRunning());

    // Signed in as the program keeps it: the application key in the keyring
    // under the program's name (the program asks for its tokens at start).
    {
        KeychainCredentialStore keyring(QStringLiteral("Tamarindhall"));
        keyring.write(RemoteAPI::appKeyEntry, m_store->simulator().demoAccount().applicationKey);
        keyring.waitForPendingJobs();
        QCOMPARE(keyring.read(RemoteAPI::appKeyEntry), m_store->simulator().demoAccount().applicationKey);
    }
    QSettings settings(m_profile.filePath("config/Veltranor/Tamarindhall.conf"), QSettings::IniFormat);
    settings.setValue("libraryDirectory", m_profile.filePath("library"));
    settings.setValue("firstLoginSettingsRefresh", false);
    settings.sync();

    m_x = std::make_unique<XDisplayDriver>();
    QVERIFY(m_x->isConnected());
    const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
    if (trayer.isEmpty())
        QFAIL("trayer is not installed (scripts/packages.txt)");
    m_trayHost.start(trayer, {"--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "64",
                              "--height", "24", "--SetDockType", "true", "--expand", "false"});
    QVERIFY(m_trayHost.waitForStarted(10000));
    QVERIFY(waitFor([this] { return m_x->selectionOwner("_NET_SYSTEM_TRAY_S0") != XCB_WINDOW_NONE; }, 20000));
}

void TestQuitProgram::cleanupTestCase()
{
    stop(m_trayHost);
    m_store.reset();
    stop(m_keyring);
    stop(m_bus);
}

TestQuitProgram::Run TestQuitProgram::start()
{
    Run run;
    run.process = std::make_unique<ChildProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", m_profile.filePath("config"));
    environment.insert("XDG_DATA_HOME", m_profile.filePath("data"));
    ChildProcess::useOwnInstanceKeys(environment, m_profile.filePath("instance"));
    run.process->setProcessEnvironment(environment);
    run.process->setProcessChannelMode(QProcess::MergedChannels);
    QProcess* process = run.process.get();
    QByteArray* output = &run.output;
    connect(process, &QProcess::readyRead, process, [process, output] { output->append(process->readAll()); });
    run.process->start(QStringLiteral(TAMARINDHALL_PROGRAM), QStringList());
    return run;
}

void TestQuitProgram::expectCleanExit(Run& run)
{
    const bool ended = waitFor([&run] { return run.process->state() == QProcess::NotRunning; });
    if (!ended)
        stop(*run.process);
    run.output.append(run.process->readAll());
    const QString output = QString::fromUtf8(run.output);
    const QStringList warnings = ChildProcess::warningLines(run.output);
    const bool clean = ended && !output.contains("Sanitizer") && !output.contains("runtime error:")
                       && warnings.isEmpty() && run.process->exitStatus() == QProcess::NormalExit
                       && run.process->exitCode() == 0;
    if (!clean) // what the program wrote, the sanitizer's report included
        qWarning().noquote() << output;
    QVERIFY2(ended, "the program did not end");
    QVERIFY2(!output.contains("Sanitizer") && !output.contains("runtime error:"), "a sanitizer report");
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    QCOMPARE(run.process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.process->exitCode(), 0);
}

XDisplayDriver::Window TestQuitProgram::mainWindow(const Run& run)
{
    for (const XDisplayDriver::Window& window : m_x->windowsOf(run.process->processId())) {
        if (window.viewable && window.parent == m_x->root() && window.name == "Tamarindhall")
            return window;
    }
    return {};
}

XDisplayDriver::Window TestQuitProgram::trayIcon(const Run& run)
{
    // The icon is the program's window inside the tray host's.
    for (const XDisplayDriver::Window& window : m_x->windowsOf(run.process->processId())) {
        if (window.viewable && window.parent != m_x->root())
            return window;
    }
    return {};
}

void TestQuitProgram::chooseInTrayMenu(const Run& run, int entry)
{
    const qint64 pid = run.process->processId();
    XDisplayDriver::Window icon;
    QVERIFY(waitFor([&] { return (icon = trayIcon(run)).id != XCB_WINDOW_NONE; }));
    // The menu, not the tray's balloon message that may be showing too.
    const xcb_atom_t popupMenu = m_x->atom("_NET_WM_WINDOW_TYPE_POPUP_MENU");
    XDisplayDriver::Window menu;
    const auto findMenu = [&] {
        for (const XDisplayDriver::Window& window : m_x->windowsOf(pid)) {
            if (window.viewable && window.height > 0 && window.types.contains(popupMenu))
                menu = window;
        }
        return menu.id != XCB_WINDOW_NONE;
    };
    // The icon may be embedded a moment before it reacts.
    QVERIFY(waitFor([&] {
        m_x->click(icon, 3);
        return waitFor(findMenu, 1000);
    }));
    // Three entries of one height.
    m_x->click(menu, 1, menu.width / 2, menu.height * (2 * entry + 1) / 6);
}

QJsonArray TestQuitProgram::cachedProducts() const
{
    QFile file(cachePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return QJsonDocument::fromBinaryData(file.readAll(), QJsonDocument::Validate).array();
    QT_WARNING_POP
}

QList<QByteArray> TestQuitProgram::filesInTheLibraryFolder() const
{
    QList<QByteArray> contents;
    QDirIterator it(m_profile.filePath("library"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            contents.append(file.readAll());
    }
    return contents;
}

bool TestQuitProgram::allFilesDownloaded()
{
    const QList<QByteArray> onDisk = filesInTheLibraryFolder();
    for (const SampleProduct& product : m_store->simulator().products()) {
        for (const SampleFile& file : product.files) {
            if (!onDisk.contains(m_store->simulator().fileContent(product.productId, file.bundleId)))
                return false;
        }
    }
    return true;
}

int TestQuitProgram::libraryPageRequests()
{
    return m_store->simulator()
        .requests(QStringLiteral("/api/v1/customers/%1/products").arg(m_store->simulator().demoAccount().customerId))
        .size();
}

void TestQuitProgram::trayQuitWhileADownloadRuns()
{
    StoreSimulator& simulator = m_store->simulator();
    // Every transfer crawls, so that the downloads still run at the quit.
    for (const SampleProduct& product : simulator.products()) {
        for (const SampleFile& file : product.files) {
            FileFaults faults;
            faults.bytesPerSecond = 2000;
            simulator.setFileFaults(product.productId, file.bundleId, faults);
        }
    }

    Run run = start();
    XDisplayDriver::Window window;
    QVERIFY(waitFor([&] { return (window = mainWindow(run)).id != XCB_WINDOW_NONE; }));
    // The sync from the tray: the library's refresh, then every file.
    chooseInTrayMenu(run, 1);
    QVERIFY(waitFor([&] { return libraryPageRequests() > 0 && !simulator.requests("/downloads/").isEmpty(); }));

    // Closing the window while files download hides it to the tray.
    m_x->closeWindow(window.id);
    QVERIFY(waitFor([&] { return mainWindow(run).id == XCB_WINDOW_NONE; }));
    QCOMPARE(run.process->state(), QProcess::Running);

    chooseInTrayMenu(run, 2);
    expectCleanExit(run);
    if (QTest::currentTestFailed())
        return;

    // The library is in the cache; the downloads that ran are kept with
    // their partial files, to go on at the next start.
    const QJsonArray products = cachedProducts();
    QCOMPARE(products.size(), Products);
    int interrupted = 0;
    for (const QJsonValue& product : products) {
        for (const QJsonValue& file : product.toObject().value("files").toArray()) {
            // Downloading (5) as it ran, read back as queued; paused (6); queued (4).
            const int status = file.toObject().value("status").toInt();
            interrupted += status == 4 || status == 5 || status == 6 ? 1 : 0;
        }
    }
    QVERIFY(interrupted > 0);
    QVERIFY(!filesInTheLibraryFolder().isEmpty());
    QVERIFY(!allFilesDownloaded());
}

void TestQuitProgram::closingTheWindowWhileIdle()
{
    StoreSimulator& simulator = m_store->simulator();
    simulator.clearFileFaults();
    simulator.clearRequestLog();
    const QDateTime before = QFileInfo(cachePath()).lastModified();
    QTest::qWait(1100); // a later modification time

    Run run = start();
    XDisplayDriver::Window window;
    QVERIFY(waitFor([&] { return (window = mainWindow(run)).id != XCB_WINDOW_NONE; }));
    QVERIFY(waitFor([&] { return trayIcon(run).id != XCB_WINDOW_NONE; }));
    // The interrupted downloads go on from their partial files and end.
    QVERIFY(waitFor([this] { return allFilesDownloaded(); }));
    bool resumed = false;
    for (const StoreRequest& request : simulator.requests("/downloads/")) {
        const QByteArray range = request.header("Range");
        resumed = resumed || (range.startsWith("bytes=") && !range.startsWith("bytes=0-"));
    }
    QVERIFY(resumed);
    QTest::qWait(3000); // for their checks to end
    m_x->closeWindow(window.id);
    expectCleanExit(run);
    if (QTest::currentTestFailed())
        return;

    // The start showed the cached library: it asked the store for no page,
    // and its quit wrote the library again.
    QCOMPARE(libraryPageRequests(), 0);
    QCOMPARE(cachedProducts().size(), Products);
    QVERIFY(QFileInfo(cachePath()).lastModified() > before);
}

void TestQuitProgram::trayQuitWhileIdle()
{
    m_store->simulator().clearRequestLog();
    const QDateTime before = QFileInfo(cachePath()).lastModified();
    QTest::qWait(1100);

    Run run = start();
    QVERIFY(waitFor([&] { return mainWindow(run).id != XCB_WINDOW_NONE; }));
    chooseInTrayMenu(run, 2);
    expectCleanExit(run);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(libraryPageRequests(), 0);
    QCOMPARE(cachedProducts().size(), Products);
    QVERIFY(QFileInfo(cachePath()).lastModified() > before);
}

QTEST_GUILESS_MAIN(TestQuitProgram)
#include "tst_quitprogram.moc"
