/*
 * Checks that DataMigrationProvider runs the migration step it owns on a thread of its own, passes
 * on the step's start and end signals, refuses a second run() while a pass is still going, and
 * leaves no thread or step behind when it is destroyed. init() builds a library folder holding one
 * file whose MD5 is also in a library item's hash map, and scanAfterEachPass() answers every
 * relayed end with a scan of that folder, counted in m_scansEnded. HeldMigration and
 * LingeringMigration block on semaphores at known points, so a test can act while a pass is inside
 * migrate() or just after it. MessageCapture collects the log lines that the tests count.
 */
#include "datamigration.h"
#include "datamigrationprovider.h"
#include "defaultmigration.h"
#include "folderscanner.h"
#include "itemfilesmodel.h"
#include "libraryfile.h"
#include "libraryitem.h"
#include "scantestcontext.h"

#include "../store/messagecapture.h"
#include "signalwait.h"

#include <QCryptographicHash>
#include <QFile>
#include <QPointer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

// The line the provider logs when run() comes while a pass is still going; counting it tells
// refused runs apart from accepted ones.
const QString alreadyStarted = QStringLiteral("ERROR: Migration: already started.");

// A step that waits inside migrate() until the test lets it go, so that the
// test knows a pass is running.
class HeldMigration final : public DataMigration
{
public:
    // result is what the end signal carries; with announces set, migrate() emits the start signal
    // before anything else.
    explicit HeldMigration(MigrationDataResult result = MigrationDataResult::NothingMigrated, bool announces = false)
        : m_result(result)
        , m_announces(announces)
    {
    }

    // If the test releases proceed before run(), acquire() returns at once and the pass runs
    // straight through; otherwise the pass waits here until the test lets it go.
    void migrate() override
    {
        if (m_announces)
            emit dataMigratingStarted();
        entered.release();
        proceed.acquire();
        // The end is emitted only after proceed is taken, so while the test holds back proceed, no
        // end can have been relayed yet.
        emit dataMigratingFinished(m_result);
    }

    // Both start at zero: entered gets one permit per migrate() call, and the test acquires it to
    // know that the step is running; each permit put into proceed lets one migrate() call end.
    QSemaphore entered;
    QSemaphore proceed;

private:
    const MigrationDataResult m_result;
    const bool m_announces;
};

// A step whose thread stays after the pass has ended, until the test lets it
// go: the pass's end is relayed while the thread still runs.
class LingeringMigration final : public DataMigration
{
public:
    // The end is reported first and the thread then blocks, so the provider sees a finished pass
    // whose thread still runs; each migrate() call takes one permit of leave.
    void migrate() override
    {
        emit dataMigratingFinished(MigrationDataResult::NothingMigrated);
        leave.acquire();
    }

    QSemaphore leave;
};

} // namespace

// Each test function gets a new folder, item and scanner from init(), which cleanup() destroys
// again.
class TestDataMigrationProvider : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void onePassThenOneScan();
    void secondRunDuringAPassIsRefused();
    void runAgainAfterAPass();
    void runAsTheLastPassStopsRunsOnceMore();
    void startAndResultAreRelayed_data();
    void startAndResultAreRelayed();
    void noThreadLeftWhenTheProviderGoes_data();
    void noThreadLeftWhenTheProviderGoes();

private:
    // Does what the application object does when a pass ends: scans the
    // library folder.
    void scanAfterEachPass(DataMigrationProvider& provider);
    bool waitForScans(int count);

    // Reset last in cleanup(), after the context that was built on its path.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScanTestContext> m_context;
    std::unique_ptr<LibraryItem> m_item;
    std::unique_ptr<FolderScanner> m_scanner;
    // The file has the item as its parent, so it goes when m_item is reset; the QPointer then
    // reads null instead of dangling.
    QPointer<LibraryFile> m_file;
    // Raised by the scanningChanged handler only when scanning turns off; waitForScans() compares
    // against it.
    int m_scansEnded = 0;
};

void TestDataMigrationProvider::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_context = std::make_unique<ScanTestContext>(m_dir->path());
    const QByteArray content("Atlas of Ruins\n");
    m_item = std::make_unique<LibraryItem>();
    m_item->setPublisher(QStringLiteral("Halloway"));
    m_item->setTitle(QStringLiteral("Atlas"));
    m_file = new LibraryFile(m_item.get());
    m_file->setServerFileName(QStringLiteral("Atlas.pdf"));
    // The only hash in the map is the hex MD5 of content, which is the same content written to the
    // library folder below under a name other than the server file name.
    m_file->setCryptographicHashesMap(
        {{QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex()), QDateTime()}});
    m_item->filesModel()->addNewFile(m_file);
    QFile copy(m_context->settings()->libraryDirectory() + QStringLiteral("/atlas copy.pdf"));
    QVERIFY(copy.open(QIODevice::WriteOnly));
    QCOMPARE(copy.write(content), qint64(content.size()));

    m_scanner = std::make_unique<FolderScanner>();
    m_scansEnded = 0;
    // scanningChanged fires when a scan starts and when it ends; only the change to not scanning
    // counts as an ended scan.
    connect(m_scanner.get(), &FolderScanner::scanningChanged, this, [this] {
        if (!m_scanner->scanning())
            ++m_scansEnded;
    });
}

void TestDataMigrationProvider::cleanup()
{
    // Destroyed in the reverse of the order in which init() built them.
    m_scanner.reset();
    m_item.reset();
    m_context.reset();
    m_dir.reset();
}

void TestDataMigrationProvider::scanAfterEachPass(DataMigrationProvider& provider)
{
    // The context object is the test, so each relayed end starts a scan on the test's thread,
    // using a hash map built from the item's files.
    connect(&provider, &DataMigrationProvider::dataMigratingFinished, this, [this] {
        FolderScannerInfo info;
        m_item->filesModel()->prepareFilesHashMap(info);
        m_scanner->run(info, m_context->settings()->libraryDirectory(), true);
    });
}

// If count has already been reached, the loop never runs and the result is true at once; otherwise
// each wait gives up after 60 s without a scanningChanged, and the result is false.
bool TestDataMigrationProvider::waitForScans(int count)
{
    QSignalSpy changed(m_scanner.get(), &FolderScanner::scanningChanged);
    while (m_scansEnded < count) {
        if (!changed.wait(60000))
            return false;
    }
    return true;
}

// A DefaultMigration pass reports NothingMigrated without a start signal, and the one scan it
// triggers finds the file by its hash and marks it Downloaded.
void TestDataMigrationProvider::onePassThenOneScan()
{
    auto owned = std::make_unique<DefaultMigration>();
    QPointer<DataMigration> step = owned.get();
    DataMigrationProvider provider(m_context->settings(), std::move(owned));
    scanAfterEachPass(provider);
    QSignalSpy started(&provider, &DataMigrationProvider::dataMigratingStarted);
    QSignalSpy finished(&provider, &DataMigrationProvider::dataMigratingFinished);
    MessageCapture log;

    provider.run();
    QVERIFY(waitForSignals(finished, 1, 60000));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).value<MigrationDataResult>(), MigrationDataResult::NothingMigrated);
    QCOMPARE(started.size(), 0);
    QVERIFY(waitForScans(1));
    QCOMPARE(m_file->status(), LibraryFile::Downloaded);

    // The pass's thread ends and nothing else follows.
    QPointer<QThread> thread = step->thread();
    QTRY_VERIFY(!thread->isRunning());
    // Delivers whatever is still queued from the stopped thread, so a second end or a second scan
    // would already be in the counts checked below.
    QCoreApplication::processEvents();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(m_scansEnded, 1);
    QCOMPARE(log.count(QStringLiteral("FolderScanner: Started scanning")), 1);
    QCOMPARE(log.count(alreadyStarted), 0);
}

void TestDataMigrationProvider::secondRunDuringAPassIsRefused()
{
    auto owned = std::make_unique<HeldMigration>();
    HeldMigration* step = owned.get();
    DataMigrationProvider provider(m_context->settings(), std::move(owned));
    scanAfterEachPass(provider);
    QSignalSpy finished(&provider, &DataMigrationProvider::dataMigratingFinished);
    MessageCapture log;

    provider.run();
    // Waits until the first pass is inside migrate(), so the second run() certainly falls while
    // that pass is going.
    step->entered.acquire();
    provider.run();
    QCOMPARE(log.messages.filter(alreadyStarted), QStringList{alreadyStarted});
    // Only now may the first pass end; the refused run must not add a second end or a second scan.
    step->proceed.release();

    QVERIFY(waitForSignals(finished, 1, 60000));
    QVERIFY(waitForScans(1));
    QTRY_VERIFY(!step->thread()->isRunning());
    QCoreApplication::processEvents();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(m_scansEnded, 1);
    QCOMPARE(log.count(alreadyStarted), 1);
}

void TestDataMigrationProvider::runAgainAfterAPass()
{
    auto owned = std::make_unique<DefaultMigration>();
    QPointer<DataMigration> step = owned.get();
    DataMigrationProvider provider(m_context->settings(), std::move(owned));
    scanAfterEachPass(provider);
    QSignalSpy finished(&provider, &DataMigrationProvider::dataMigratingFinished);
    MessageCapture log;

    // Each round waits for the pass's thread to stop before the next run(), so neither run may be
    // refused.
    for (int pass = 1; pass <= 2; ++pass) {
        provider.run();
        QVERIFY(waitForScans(pass));
        QCOMPARE(finished.size(), pass);
        QTRY_VERIFY(!step->thread()->isRunning());
    }
    QCOMPARE(log.count(alreadyStarted), 0);
    QCOMPARE(log.count(QStringLiteral("FolderScanner: Started scanning")), 2);
}

void TestDataMigrationProvider::runAsTheLastPassStopsRunsOnceMore()
{
    auto owned = std::make_unique<LingeringMigration>();
    LingeringMigration* step = owned.get();
    DataMigrationProvider provider(m_context->settings(), std::move(owned));
    QSignalSpy finished(&provider, &DataMigrationProvider::dataMigratingFinished);
    MessageCapture log;

    provider.run();
    QVERIFY(waitForSignals(finished, 1, 60000));
    // The end has been relayed, yet the thread still sits in leave.acquire(); the next run() falls
    // into this window and must be accepted.
    QVERIFY(step->thread()->isRunning());
    // A refresh ends while the ended pass's thread still stops.
    provider.run();
    // One permit for the first pass still waiting and one for the second migrate() call, which
    // would otherwise block its thread.
    step->leave.release(2);

    QVERIFY(waitForSignals(finished, 2, 60000));
    QTRY_VERIFY(!step->thread()->isRunning());
    QCoreApplication::processEvents();
    QCOMPARE(finished.size(), 2);
    QCOMPARE(log.count(alreadyStarted), 0);
}

void TestDataMigrationProvider::startAndResultAreRelayed_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("announces");

    QTest::newRow("nothing migrated, silently") << int(MigrationDataResult::NothingMigrated) << false;
    // Results travel as int and are cast back, so raw values 0 and 2 check that any result is
    // passed on unchanged.
    QTest::newRow("a step that did work") << 0 << true;
    QTest::newRow("another result") << 2 << true;
}

void TestDataMigrationProvider::startAndResultAreRelayed()
{
    QFETCH(int, result);
    QFETCH(bool, announces);

    auto owned = std::make_unique<HeldMigration>(static_cast<MigrationDataResult>(result), announces);
    HeldMigration* step = owned.get();
    DataMigrationProvider provider(m_context->settings(), std::move(owned));
    QSignalSpy started(&provider, &DataMigrationProvider::dataMigratingStarted);
    QSignalSpy finished(&provider, &DataMigrationProvider::dataMigratingFinished);

    // Released before run(), so migrate() goes through without waiting; entered is never acquired
    // in this test.
    step->proceed.release();
    provider.run();
    QVERIFY(waitForSignals(finished, 1, 60000));
    QCOMPARE(started.size(), announces ? 1 : 0);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(int(finished.at(0).at(0).value<MigrationDataResult>()), result);
}

void TestDataMigrationProvider::noThreadLeftWhenTheProviderGoes_data()
{
    QTest::addColumn<QString>("when");

    QTest::newRow("never run") << "idle";
    QTest::newRow("right after run") << "started";
    QTest::newRow("while the step works") << "working";
    QTest::newRow("after the pass reported its end") << "ended";
}

// For each moment of the pass, destroying the provider must also destroy the step, and after any
// run() its thread too; "working" lets the step go only just before the reset, so the reset may
// find it still inside migrate().
void TestDataMigrationProvider::noThreadLeftWhenTheProviderGoes()
{
    QFETCH(QString, when);

    auto owned = std::make_unique<HeldMigration>();
    HeldMigration* held = owned.get();
    QPointer<DataMigration> step = held;
    auto provider = std::make_unique<DataMigrationProvider>(m_context->settings(), std::move(owned));
    QSignalSpy finished(provider.get(), &DataMigrationProvider::dataMigratingFinished);

    if (when == QLatin1String("started")) {
        held->proceed.release();
        provider->run();
    } else if (when == QLatin1String("working")) {
        provider->run();
        held->entered.acquire();
        held->proceed.release();
    } else if (when == QLatin1String("ended")) {
        held->proceed.release();
        provider->run();
        QVERIFY(waitForSignals(finished, 1, 60000));
    }
    QPointer<QThread> thread = step->thread();
    // A step that never ran stays on the test's thread; once run() has been called it lives on a
    // thread of its own.
    const bool ownThread = thread != QThread::currentThread();
    QCOMPARE(ownThread, when != QLatin1String("idle"));

    // Destroying a thread that still runs would abort the program.
    provider.reset();
    // The QPointer reads null only if the provider destroyed the step it owned.
    QVERIFY(step.isNull());
    if (ownThread)
        QVERIFY(thread.isNull());
}

QTEST_GUILESS_MAIN(TestDataMigrationProvider)
#include "tst_datamigrationprovider.moc"
