// The render worker on its own thread: queue order and drop rules,
// deduplication, silent prefetches, hover signals, requests made stale by a
// new document or book, render scales, link opening and cross-thread reads.
//
// A hook parks the render thread on a request it has just taken, so the test
// can fill the queue while the thread is "busy" without relying on timing.

#include "capturedlog.h"
#include "pagescache.h"
#include "pdfwriter.h"
#include "pdfiumfrontcontroller.h"
#include "rendergate.h"
#include "testpdfs.h"

#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{

// Exercises the PDF render worker against small PDFs that are written into a temporary directory
// once per run. Each test builds a Worker, which owns the controller together with the highlight
// map, cache mutex and page cache it is handed, and records the controller's queued signals on the
// test thread. Most tests load a file, start the thread and park it on page 0 through the Gate
// hook, so that addToQueue, queuedRequests, requestedIds and highlightIds can be checked against a
// queue that cannot move. Opening the gate then lets the thread drain, and the QTRY macros wait
// for what it announces. WaitMs bounds every such wait and is only reached when something hangs.
constexpr int WaitMs = 30000;

// A worker with its page cache, highlight map and signal records, the way
// the image provider holds one.
struct Worker
{
    // Members are built in declaration order, so highlights, cacheLock, cache and gate already
    // exist when the controller receives their addresses. The ratio goes straight to the
    // controller, and renderScale uses it to predict image sizes.
    explicit Worker(double devicePixelRatio = 1.0)
        : controller(std::make_unique<PdfiumFrontController>(&highlights, &cacheLock, devicePixelRatio))
    {
        // The hook runs on the render thread each time it takes a request. Forwarding it to the
        // gate is what lets a test hold the thread and count the requests taken.
        controller->setRequestTakenHook([this](const PageRequest& request) { gate.onTaken(request); });
        // The context lives on this thread, so the signals arrive queued here.
        QObject::connect(controller.get(), &PdfiumFrontController::aPageIsReady, &context,
                         [this](uint16_t page) { ready << page; });
        QObject::connect(controller.get(), &PdfiumFrontController::linkReady, &context,
                         [this](const QString& address, quint64 epoch) {
                             links << address;
                             epochs << epoch;
                         });
        QObject::connect(controller.get(), &PdfiumFrontController::highlightingsChanged, &context,
                         [this](uint16_t page) { highlighted << page; });
        // The shared cache member is the one that cached() and image() read by default.
        controller->setPagesCache(cache);
    }

    // Opening the gate first releases a render thread held in the hook. The explicit reset
    // destroys the controller while the gate, cache, map and context still exist; otherwise
    // context, declared last, would be destroyed before it.
    ~Worker()
    {
        gate.open();
        controller.reset();
    }

    // Takes the same mutex the controller was given, so the check does not race with the render
    // thread storing images. A non-null in inspects another cache, such as one replaced by
    // setPagesCache; null means the current member.
    bool cached(const QString& id, const std::shared_ptr<PagesCache>& in = nullptr)
    {
        std::lock_guard<std::mutex> lock(cacheLock);
        return (in ? in : cache)->contains(id);
    }

    QImage image(const QString& id, const std::shared_ptr<PagesCache>& in = nullptr)
    {
        std::lock_guard<std::mutex> lock(cacheLock);
        return (in ? in : cache)->image(id);
    }

    // Ids take the form "<page>_1". An empty size means no requested size, so the controller falls
    // back to the cell width or the device pixel ratio.
    void render(int page, QSize size = QSize())
    {
        controller->addToQueue(PageRequest(PageRequest::RenderPage, QStringLiteral("%1_1").arg(page), size));
    }

    // Parks the thread on a render of page 0.
    bool parkOnPageZero()
    {
        // The gate is closed before the render is queued, so the thread is held as soon as it
        // takes page 0. Callers wrap the result in QVERIFY, so true means the thread is held
        // there.
        gate.close();
        render(0);
        return gate.waitParked();
    }

    PdfiumFrontController::HighlightMap highlights;
    std::mutex cacheLock;
    std::shared_ptr<PagesCache> cache = std::make_shared<PagesCache>();
    Gate gate;
    std::unique_ptr<PdfiumFrontController> controller;
    QObject context;
    // Page numbers from aPageIsReady, in arrival order. links and epochs grow together, one entry
    // per linkReady.
    QVector<int> ready;
    QStringList links;
    QVector<quint64> epochs;
    QVector<int> highlighted;
};

// An empty list gives empty ranges, which highlightsAndSearchPosition uses to drop a page's entry.
PageRequest::Ranges rangesOf(std::initializer_list<QPdfiumPage::TextRange> ranges)
{
    return PageRequest::Ranges::create(ranges);
}

// "R3" render, "P3" prefetch, "H3" highlight, "O3" open link, for page 3.
PageRequest requestFromText(const QString& text)
{
    // The digits after the letter become the page, so "R12" gives page 12. Any letter other than
    // R, P or H yields an OpenLink request.
    const uint16_t page = text.mid(1).toUShort();
    switch (text.at(0).toLatin1()) {
    case 'R':
        return PageRequest(PageRequest::RenderPage, QStringLiteral("%1_1").arg(page), QSize());
    case 'P':
        return PageRequest(PageRequest::PrefetchPage, PageRequest::Ranges(), page);
    case 'H':
        return PageRequest(PageRequest::Highlight, rangesOf({{0, 4, 0}}), page);
    default:
        return PageRequest(PageRequest::OpenLink, page, QPointF(0.99, 0.99));
    }
}

// Joins page numbers with single spaces so they compare directly to the strings in the data rows.
// For example, {0, 6, 4} becomes "0 6 4".
QString describe(const QVector<int>& pages)
{
    QStringList parts;
    for (int page : pages)
        parts << QString::number(page);
    return parts.join(' ');
}

// Reads four raw bytes at (x, y) in memory order and assumes four bytes per pixel; the bytes are
// not converted to any colour order.
QVector<int> bytesAt(const QImage& image, int x, int y)
{
    const uchar* pixel = image.constScanLine(y) + 4 * x;
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

} // namespace

// Each private slot is one QtTest function, and each *_data slot feeds the rows of the function of
// the same name.
class TestPdfiumFrontController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void queueOrder_data();
    void queueOrder();
    void deduplication_data();
    void deduplication();
    void prefetchIsSilent_data();
    void prefetchIsSilent();
    void prefetchAnnouncesAPageWhoseRenderWasDropped_data();
    void prefetchAnnouncesAPageWhoseRenderWasDropped();
    void hoverSignals();
    void linkAtPoint_data();
    void linkAtPoint();
    void staleRequestsStoreNothing_data();
    void staleRequestsStoreNothing();
    void renderScale_data();
    void renderScale();
    void cellSizeGuards();
    void openLink_data();
    void openLink();
    void highlightsAndSearchPosition();
    void closedBook();
    void pageTextWhileRendering();
    void contentModel();
    void pageCountClamped();
    void devicePixelRatioWithoutScreen();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Holds the PDFs written in initTestCase. QTemporaryDir removes it by default when the test
    // object is destroyed.
    QTemporaryDir m_dir;
};

// The three files are written once and shared by every test. The log capture stays installed for
// the whole run so that tests can compare error lines.
void TestPdfiumFrontController::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(TestPdfs::writeSample(path("red.pdf")));
    QVERIFY(TestPdfs::writeSample(path("blue.pdf"), 5, 0, 0, 1));
    QVERIFY(TestPdfs::writeLinkBands(path("links.pdf")));
    CapturedLog::install();
}

void TestPdfiumFrontController::cleanupTestCase()
{
    CapturedLog::uninstall();
}

// The columns are the tokens added while page 0 is held, the queue expected right after, and the
// page order announced once the gate opens.
void TestPdfiumFrontController::queueOrder_data()
{
    QTest::addColumn<QString>("added");
    QTest::addColumn<QString>("queue");
    QTest::addColumn<QString>("announced");

    // Trace: R5 goes when R6 arrives, leaving R1 to R4 and R6. The held page 0 is announced first,
    // then the rest newest first: 6 4 3 2 1.
    QTest::newRow("newest first, superseded render dropped")
        << "R1 R2 R3 R4 R5 R6" << "R1 R2 R3 R4 R6" << "0 6 4 3 2 1";
    QTest::newRow("prefetch dropped like a render") << "R1 R2 R3 R4 P5 R6" << "R1 R2 R3 R4 R6" << "0 6 4 3 2 1";
    // H9 stays in the queue yet is never announced, because aPageIsReady only follows renders. R5
    // is still overtaken by R6.
    QTest::newRow("highlight never dropped") << "R1 R2 R3 R4 H9 R5 R6" << "R1 R2 R3 R4 H9 R6" << "0 6 4 3 2 1";
    // The second H5 replaces the first rather than joining it, so the queue ends with one H5.
    QTest::newRow("request for the newest page kept") << "R1 R2 R3 R4 R5 H5 H5" << "R1 R2 R3 R4 R5 H5"
                                                       << "0 5 4 3 2 1";
    // Seven highlights of page 2 collapse into one, and only the held page 0 is announced.
    QTest::newRow("newer highlight of a page replaces the older") << "H2 H2 H2 H2 H2 H2 H2" << "H2" << "0";
    // No render follows R5 here, so nothing is overtaken, and the open link sits among the
    // renders.
    QTest::newRow("open link never dropped") << "R1 R2 R3 R4 O0 R5" << "R1 R2 R3 R4 O0 R5" << "0 5 4 3 2 1";
}

void TestPdfiumFrontController::queueOrder()
{
    QFETCH(QString, added);
    QFETCH(QString, queue);
    QFETCH(QString, announced);

    Worker worker;
    QVERIFY(worker.controller->loadFile(path("red.pdf")).valid);
    worker.controller->startThread();
    QVERIFY(worker.parkOnPageZero());

    PageRequest lastAdded;
    for (const QString& text : added.split(' ')) {
        lastAdded = requestFromText(text);
        worker.controller->addToQueue(lastAdded);
    }
    const QVector<PageRequest> queued = worker.controller->queuedRequests();
    QCOMPARE(describe(queued), queue);
    // Checking the ranges shows that a replacing highlight keeps the newest request's ranges, not
    // those of the one it replaced.
    if (lastAdded.operation == PageRequest::Highlight)
        QCOMPARE(queued.last().ranges, lastAdded.ranges);

    // Ids of the renders waiting or in progress, and of the waiting prefetches.
    QSet<QString> requested{QStringLiteral("0_1")};
    for (const PageRequest& request : queued) {
        if (request.operation == PageRequest::RenderPage)
            requested << request.pageId;
    }
    QCOMPARE(worker.controller->requestedIds(), requested);
    // The waiting prefetches go into highlightIds. The only prefetch in these rows is dropped, so
    // the set is empty.
    QVERIFY(worker.controller->highlightIds().isEmpty());

    worker.gate.open();
    const int expectedCount = announced.split(' ').size();
    QTRY_COMPARE_WITH_TIMEOUT(worker.ready.size(), expectedCount, WaitMs);
    QCOMPARE(describe(worker.ready), announced);
    // One taken request for page 0 plus one per queued request, which shows that dropped requests
    // never reach the thread.
    QTRY_COMPARE_WITH_TIMEOUT(worker.gate.takenCount(), 1 + queued.size(), WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(worker.controller->requestedIds().isEmpty(), WaitMs);
}

void TestPdfiumFrontController::deduplication_data()
{
    QTest::addColumn<QString>("release");
    QTest::newRow("served") << "served";
    QTest::newRow("clearCache") << "clearCache";
    QTest::newRow("loadFile") << "loadFile";
}

void TestPdfiumFrontController::deduplication()
{
    QFETCH(QString, release);

    Worker worker;
    QVERIFY(worker.controller->loadFile(path("red.pdf")).valid);
    worker.controller->startThread();
    QVERIFY(worker.parkOnPageZero());

    // The second render of page 3 arrives while the first still waits, so it is merged into it.
    worker.render(3);
    worker.render(3);
    QCOMPARE(describe(worker.controller->queuedRequests()), QStringLiteral("R3"));

    if (release == "served") {
        worker.gate.open();
        QTRY_COMPARE_WITH_TIMEOUT(describe(worker.ready), QStringLiteral("0 3"), WaitMs);
        // Once served, the id is released, so asking again gives a second announcement instead of
        // being treated as a duplicate.
        worker.render(3);
        QTRY_COMPARE_WITH_TIMEOUT(describe(worker.ready), QStringLiteral("0 3 3"), WaitMs);
        return;
    }
    // Both clearCache and loadFile empty the queue and forget the requested ids. A later R3 is
    // therefore queued afresh rather than swallowed.
    if (release == "clearCache")
        worker.controller->clearCache();
    else
        QVERIFY(worker.controller->loadFile(path("red.pdf")).valid);
    QVERIFY(worker.controller->queuedRequests().isEmpty());
    QVERIFY(worker.controller->requestedIds().isEmpty());
    worker.render(3);
    QCOMPARE(describe(worker.controller->queuedRequests()), QStringLiteral("R3"));
    worker.gate.open();
    QTRY_VERIFY_WITH_TIMEOUT(worker.ready.contains(3), WaitMs);
}

void TestPdfiumFrontController::prefetchIsSilent_data()
{
    QTest::addColumn<QString>("added");
    QTest::addColumn<QString>("announced");
    QTest::addColumn<int>("handled");

    // handled counts the requests taken, including the held page 0 and the closing render of page
    // 1. For "prefetch alone" that is R0, P8 and R1, giving 3.
    QTest::newRow("prefetch alone") << "P8" << "0 1" << 3;
    // Both R8 and P8 are taken, so 4 are handled, yet page 8 is announced only once and only by
    // its render.
    QTest::newRow("render added before the prefetch is served") << "P8 R8" << "0 8 1" << 4;
    QTest::newRow("prefetch added after a waiting render") << "R8 P8" << "0 8 1" << 4;
}

void TestPdfiumFrontController::prefetchIsSilent()
{
    QFETCH(QString, added);
    QFETCH(QString, announced);
    QFETCH(int, handled);

    Worker worker;
    QVERIFY(worker.controller->loadFile(path("red.pdf")).valid);
    worker.controller->startThread();
    QVERIFY(worker.parkOnPageZero());
    for (const QString& text : added.split(' '))
        worker.controller->addToQueue(requestFromText(text));
    // The prefetch id is listed even when a render of the same page also waits.
    QCOMPARE(worker.controller->highlightIds(), QSet<QString>{QStringLiteral("8_1")});
    worker.gate.open();

    // Once both are handled, a later render marks the end of the sequence.
    QTRY_VERIFY_WITH_TIMEOUT(worker.cached(QStringLiteral("8_1")), WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(worker.controller->highlightIds().isEmpty(), WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(worker.controller->queuedRequests().isEmpty(), WaitMs);
    // Waiting for handled - 1 ensures that the marker render of page 1 is the only request still
    // to come.
    QTRY_COMPARE_WITH_TIMEOUT(worker.gate.takenCount(), handled - 1, WaitMs);
    worker.render(1);
    QTRY_VERIFY_WITH_TIMEOUT(worker.ready.contains(1), WaitMs);
    QCOMPARE(describe(worker.ready), announced);
    QCOMPARE(worker.gate.takenCount(), handled);
}

void TestPdfiumFrontController::prefetchAnnouncesAPageWhoseRenderWasDropped_data()
{
    // "C": the queue is emptied (clearCache); "s": the thread handles the
    // request it holds and takes the next one.
    QTest::addColumn<QString>("added");
    QTest::addColumn<QString>("queue");
    QTest::addColumn<QString>("announced");

    // R5 is overtaken by R6, R6 by P5: the scene still waits for page 5,
    // which only the prefetch renders.
    QTest::newRow("render dropped, then the page prefetched")
        << "R1 R2 R3 R4 R5 R6 P5" << "R1 R2 R3 R4 P5" << "0 5 4 3 2 1";
    // Asked for again, the page is announced by its render, once.
    // P5 renders page 5 while R5 waits, silently; R5 is then overtaken by R6.
    QTest::newRow("page prefetched, then its waiting render dropped")
        << "R1 R2 R3 R4 R5 H5 P5 s s R6" << "R1 R2 R3 R4 R6" << "0 5 6 4 3 2 1";
    // Unlike the row above, no R6 follows, so R5 stays queued and page 5 is announced once, in its
    // newest-first place.
    QTest::newRow("page prefetched while its render waits, which is served")
        << "R1 R2 R3 R4 R5 H5 P5 s s" << "R1 R2 R3 R4 R5" << "0 5 4 3 2 1";
    // Trace: R6 overtakes R5, the second R5 overtakes R6, and P5 for the same page stays behind
    // it. Page 5 is announced once.
    QTest::newRow("render dropped, asked for again, then prefetched")
        << "R1 R2 R3 R4 R5 R6 H9 R5 P5" << "R1 R2 R3 R4 H9 R5 P5" << "0 5 4 3 2 1";
    QTest::newRow("render dropped, asked for again after the prefetch")
        << "R1 R2 R3 R4 R5 R6 H9 P5 R5" << "R1 R2 R3 R4 H9 P5 R5" << "0 5 4 3 2 1";
    // A new document or book: nothing waits for the pages of the old one.
    QTest::newRow("emptied queue forgets the dropped render") << "R1 R2 R3 R4 R5 R6 C P5 R1" << "P5 R1" << "0 1";
}

void TestPdfiumFrontController::prefetchAnnouncesAPageWhoseRenderWasDropped()
{
    QFETCH(QString, added);
    QFETCH(QString, queue);
    QFETCH(QString, announced);

    Worker worker;
    QVERIFY(worker.controller->loadFile(path("red.pdf")).valid);
    worker.controller->startThread();
    QVERIFY(worker.parkOnPageZero());
    // The held page 0 counts as the first taken request. Each "s" lets the thread go on until one
    // more has been taken.
    int taken = 1;
    for (const QString& text : added.split(' ')) {
        if (text == "C") {
            worker.controller->clearCache();
        } else if (text == "s") {
            QVERIFY(worker.gate.step(++taken));
            // What the thread announced comes first.
            QCoreApplication::processEvents();
        } else {
            worker.controller->addToQueue(requestFromText(text));
        }
    }
    QCOMPARE(describe(worker.controller->queuedRequests()), queue);
    worker.gate.open();

    // The page 5 image, an empty queue and no requested ids together show that the thread is idle
    // before the marker is queued.
    QTRY_VERIFY_WITH_TIMEOUT(worker.cached(QStringLiteral("5_1")), WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(worker.controller->queuedRequests().isEmpty(), WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(worker.controller->requestedIds().isEmpty(), WaitMs);
    // Announcements arrive in order: one after the last marks the end.
    worker.render(11);
    QTRY_VERIFY_WITH_TIMEOUT(worker.ready.contains(11), WaitMs);
    QCOMPARE(describe(worker.ready), announced + " 11");
}

void TestPdfiumFrontController::hoverSignals()
{
    Worker worker;
    QVERIFY(worker.controller->loadFile(path("red.pdf")).valid);
    worker.controller->startThread();

    // Page 0: the web link spans x 100-300, y 300-330 (from the bottom).
    const QPointF onLink(150.0 / 612, (792.0 - 310) / 792);
    const QPointF elsewhereOnLink(290.0 / 612, (792.0 - 325) / 792);
    const QPointF offLink(500.0 / 612, 0.5);
    const QPointF onInternalLink(150.0 / 612, (792.0 - 210) / 792);

    // The helper waits until the thread has taken the hover request. Its signal arrives queued
    // afterwards, which is why the link list is checked with QTRY.
    auto hoverServed = [&](const QPointF& point) {
        const int before = worker.gate.takenCount();
        worker.controller->requestLinkAtPoint(0, point);
        return QTest::qWaitFor([&] { return worker.gate.takenCount() > before; }, WaitMs);
    };

    QVERIFY(hoverServed(onLink));
    QTRY_COMPARE_WITH_TIMEOUT(worker.links, QStringList{TestPdfs::webAddress()}, WaitMs);
    QVERIFY(hoverServed(elsewhereOnLink));
    // Moving within the same link emitted nothing. Leaving it emits an empty address, so the list
    // grows to two.
    QVERIFY(hoverServed(offLink));
    QTRY_COMPARE_WITH_TIMEOUT(worker.links.size(), 2, WaitMs);
    // The internal link reports the same way as empty space, so neither it nor the following
    // offLink adds an entry. Back on the web link, the address is reported again.
    QVERIFY(hoverServed(onInternalLink));
    QVERIFY(hoverServed(offLink));
    QVERIFY(hoverServed(onLink));
    QTRY_COMPARE_WITH_TIMEOUT(worker.links.size(), 3, WaitMs);
    // Moving within a link or between places without one reports nothing.
    QCOMPARE(worker.links, (QStringList{TestPdfs::webAddress(), QString(), TestPdfs::webAddress()}));

    // Once the tip was taken down, the same link is reported again, in the
    // new epoch.
    const quint64 epoch = worker.controller->linkEpoch();
    // forgetLink raises the epoch by one, and the next hover over the same link is reported again
    // with the new epoch.
    worker.controller->forgetLink();
    QCOMPARE(worker.controller->linkEpoch(), epoch + 1);
    QVERIFY(hoverServed(elsewhereOnLink));
    QTRY_COMPARE_WITH_TIMEOUT(worker.links.size(), 4, WaitMs);
    QCOMPARE(worker.links.last(), TestPdfs::webAddress());
    QCOMPARE(worker.epochs.last(), epoch + 1);
}

void TestPdfiumFrontController::linkAtPoint_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QString>("address");

    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("web link") << 0 << QPointF(150.0 / 612, (792.0 - 310) / 792) << TestPdfs::webAddress();
    QTest::newRow("internal link") << 0 << QPointF(150.0 / 612, (792.0 - 210) / 792) << QString();
    QTest::newRow("launch link") << 0 << QPointF(150.0 / 612, (792.0 - 110) / 792) << QString();
    // The rows below are read synchronously, with no thread started. Points left of or below the
    // page, NaN, infinity and a page past the end all give an empty address.
    QTest::newRow("outside every link") << 0 << QPointF(0.9, 0.1) << QString();
    QTest::newRow("left of the page") << 0 << QPointF(-0.1, 0.6) << QString();
    QTest::newRow("below the page") << 0 << QPointF(0.3, 1.5) << QString();
    QTest::newRow("not a number") << 0 << QPointF(std::nan(""), 0.6) << QString();
    QTest::newRow("infinite") << 0 << QPointF(0.3, inf) << QString();
    QTest::newRow("page outside the document") << 12 << QPointF(0.3, 0.6) << QString();
}

void TestPdfiumFrontController::linkAtPoint()
{
    QFETCH(int, page);
    QFETCH(QPointF, point);
    QFETCH(QString, address);

    Worker worker;
    QVERIFY(worker.controller->loadFile(path("red.pdf")).valid);
    QCOMPARE(worker.controller->getLinkAtPoint(page, point), address);
}

void TestPdfiumFrontController::staleRequestsStoreNothing_data()
{
    QTest::addColumn<bool>("switchBook");
    QTest::newRow("another file opened") << false;
    QTest::newRow("another book made active") << true;
}

void TestPdfiumFrontController::staleRequestsStoreNothing()
{
    QFETCH(bool, switchBook);

    Worker worker;
    QVERIFY(worker.controller->loadFile(path("red.pdf")).valid);
    worker.controller->startThread();
    // Page 0 of the red book is taken off the queue, then the book changes
    // before it is rendered.
    QVERIFY(worker.parkOnPageZero());
    // The first cache is kept so the test can inspect it after the book or file changes.
    const auto firstCache = worker.cache;
    auto currentCache = firstCache;
    if (switchBook) {
        currentCache = std::make_shared<PagesCache>();
        worker.controller->setPagesCache(currentCache);
    } else {
        QVERIFY(worker.controller->loadFile(path("blue.pdf")).valid);
    }
    // The page 0 render was taken before the change. Released now, it stores nothing in either
    // cache and emits nothing, so only page 1 is announced.
    worker.gate.open();
    worker.render(1);
    QTRY_VERIFY_WITH_TIMEOUT(worker.ready.contains(1), WaitMs);
    QCOMPARE(describe(worker.ready), QStringLiteral("1"));
    QVERIFY(!worker.cached(QStringLiteral("0_1"), firstCache));
    QVERIFY(!worker.cached(QStringLiteral("0_1"), currentCache));
    QVERIFY(worker.cached(QStringLiteral("1_1"), currentCache));
    // loadFile keeps the same cache object, so page 1 lands in firstCache too. setPagesCache moves
    // it to the new one.
    QCOMPARE(worker.cached(QStringLiteral("1_1"), firstCache), !switchBook);

    // Asked again, page 0 comes from the document open now.
    worker.render(0);
    QTRY_VERIFY_WITH_TIMEOUT(worker.ready.contains(0), WaitMs);
    const QImage page = worker.image(QStringLiteral("0_1"), currentCache);
    QCOMPARE(page.size(), QSize(612, 792));
    // The corner pixel matches red.pdf when only the book changed, and blue.pdf when the file
    // changed.
    QCOMPARE(bytesAt(page, 5, 786), switchBook ? (QVector<int>{255, 0, 0, 255}) : (QVector<int>{0, 0, 255, 255}));
}

void TestPdfiumFrontController::renderScale_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("cellWidth");
    QTest::addColumn<int>("cellHeight");
    QTest::addColumn<int>("page");
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("size");

    // With no cell and ratio 1.5, 612 x 792 becomes 918 x 1188.
    QTest::newRow("no cell: device pixel ratio") << 1.5 << 0 << 0 << 0 << QSize() << QSize(918, 1188);
    // A cell of 400 at ratio 2 gives a width of 800, and 800 x 792 / 612 = 1035.3 truncates to
    // 1035. setCurrentCellWidth reports 400 x 792 / 612 = 517.6, truncated to 517.
    QTest::newRow("cell 400 at ratio 2, letter page") << 2.0 << 400 << 517 << 0 << QSize() << QSize(800, 1035);
    QTest::newRow("cell 400 at ratio 2, wider page") << 2.0 << 400 << 517 << 1 << QSize() << QSize(800, 565);
    // The requested 300 x 388 is scaled by the ratio: 450 x 582.
    QTest::newRow("requested size") << 1.5 << 0 << 0 << 0 << QSize(300, 388) << QSize(450, 582);
    // 315 / 612 x 612 comes out a hair below 315.
    QTest::newRow("cell 315, rounding") << 1.0 << 315 << 407 << 0 << QSize() << QSize(315, 407);
    // At ratio 1 the requested size is used as it stands, even though a cell width is set.
    QTest::newRow("requested size wins over the cell") << 1.0 << 300 << 388 << 0 << QSize(153, 198)
                                                       << QSize(153, 198);
}

void TestPdfiumFrontController::renderScale()
{
    QFETCH(double, ratio);
    QFETCH(int, cellWidth);
    QFETCH(int, cellHeight);
    QFETCH(int, page);
    QFETCH(QSize, requested);
    QFETCH(QSize, size);

    Worker worker(ratio);
    QVERIFY(worker.controller->loadFile(path("red.pdf")).valid);
    // The returned cell height is only checked when a cell width is set.
    if (cellWidth)
        QCOMPARE(worker.controller->setCurrentCellWidth(cellWidth), cellHeight);
    worker.controller->startThread();
    worker.render(page, requested);
    QTRY_VERIFY_WITH_TIMEOUT(worker.ready.contains(page), WaitMs);
    QCOMPARE(worker.image(QStringLiteral("%1_1").arg(page)).size(), size);
}

void TestPdfiumFrontController::cellSizeGuards()
{
    Worker worker(2.0);
    // No document yet: nothing to take the proportions from.
    QCOMPARE(worker.controller->setCurrentCellWidth(400), -1);
    QCOMPARE(worker.controller->setCurrentCellHeight(400), -1);
    QVERIFY(worker.controller->loadFile(path("red.pdf")).valid);
    // 400 x 792 / 612 = 517.6 gives 517, and the stored width is in device pixels: 400 x 2 = 800.
    QCOMPARE(worker.controller->setCurrentCellWidth(400), 517);
    QCOMPARE(worker.controller->cellWidth(), uint16_t(800));
    // 40000 scene units are 80000 device pixels: more than 16 bits hold.
    QCOMPARE(worker.controller->setCurrentCellWidth(40000), -1);
    // A refused width leaves the previous width in place.
    QCOMPARE(worker.controller->cellWidth(), uint16_t(800));
    // 32767 x 2 = 65534 still fits in 16 bits. The height is 32767 x 792 / 612 = 42404.35,
    // truncated to 42404.
    QCOMPARE(worker.controller->setCurrentCellWidth(32767), 42404);
    QCOMPARE(worker.controller->cellWidth(), uint16_t(65534));
    // The height works in reverse: 396 x 612 / 792 = 306.
    QCOMPARE(worker.controller->setCurrentCellHeight(396), 306);
    QCOMPARE(worker.controller->setCurrentCellHeight(40000), -1);
    // A file that does not open leaves no page 0.
    QVERIFY(!worker.controller->loadFile(path("missing.pdf")).valid);
    QCOMPARE(worker.controller->pageCount(), uint16_t(0));
    QCOMPARE(worker.controller->setCurrentCellWidth(400), -1);
}

void TestPdfiumFrontController::openLink_data()
{
    QTest::addColumn<int>("band");
    QTest::addColumn<QString>("opened");

    // Rows are named by the first 40 characters of each address. expected is parallel to the
    // bands, and an empty entry means the link must be refused.
    const QStringList addresses = TestPdfs::linkAddresses();
    const QStringList expected{
        "https://example.org/a?b=c",
        "http://example.org/upper",
        "mailto:someone@example.org",
        QString(), // javascript:
        QString(), // file:
        QString(), // smb:
        QString(), // data:
        QString(), // custom scheme
        QString(), // relative
        QString(), // http without host
        QString(), // longer than 8 KiB
        addresses.at(11),
        QString(), // ftp:
        // Real links with a blank or "|", read as a browser reads them.
        "https://example.org/Map of Ruins.pdf",
        "https://example.org/a%7Cb?x=1%7C2",
    };
    for (int i = 0; i < expected.size(); ++i)
        QTest::newRow(qPrintable(addresses.at(i).left(40))) << i << expected.at(i);
}

void TestPdfiumFrontController::openLink()
{
    QFETCH(int, band);
    QFETCH(QString, opened);

    const QStringList addresses = TestPdfs::linkAddresses();
    // The last band serves as a marker: it opens, so its arrival shows every earlier request was
    // handled.
    const int syncBand = addresses.size() - 1;
    Worker worker;
    QStringList openedUrls;
    bool onGuiThread = true;
    worker.controller->setLinkOpener([&](const QUrl& url) {
        // Records whether every call ran on the application's main thread; a single call elsewhere
        // makes it false.
        onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        openedUrls << url.toString();
    });
    QVERIFY(worker.controller->loadFile(path("links.pdf")).valid);
    worker.controller->startThread();
    // Discards earlier log lines so that only this request's lines are counted.
    CapturedLog::take();

    worker.controller->addToQueue(PageRequest(PageRequest::OpenLink, 0, QPointF(0.5, TestPdfs::linkBandCentreY(band))));
    // Waiting until the first request is taken queues the marker after it.
    QTRY_COMPARE_WITH_TIMEOUT(worker.gate.takenCount(), 1, WaitMs);
    // A safe link after it shows when everything before has been handled.
    worker.controller->addToQueue(
        PageRequest(PageRequest::OpenLink, 0, QPointF(0.5, TestPdfs::linkBandCentreY(syncBand))));
    QTRY_VERIFY_WITH_TIMEOUT(openedUrls.contains(addresses.at(syncBand)), WaitMs);

    QStringList expected{addresses.at(syncBand)};
    if (!opened.isEmpty())
        expected.prepend(opened);
    QCOMPARE(openedUrls, expected);
    QVERIFY(onGuiThread);

    const QStringList log = CapturedLog::take();
    const QString refusal = QStringLiteral("ERROR: Refused to open a link that is not a web or mail address");
    // Exactly one refusal line is logged for a refused band, and none for an opened one.
    QCOMPARE(log.count(refusal), opened.isEmpty() ? 1 : 0);
    // Takes up to 12 characters after the scheme's colon. The loop then checks that no log line
    // quotes the address.
    const QString addressPart = addresses.at(band).mid(addresses.at(band).indexOf(':') + 1, 12);
    for (const QString& line : log)
        QVERIFY2(!line.contains(addressPart), qPrintable(line));
}

void TestPdfiumFrontController::highlightsAndSearchPosition()
{
    Worker worker;
    QVERIFY(worker.controller->loadFile(path("red.pdf")).valid);

    // Runs synchronously before the thread starts. It asks for the hit at position 1 on page 0,
    // and the hit's normalized position must fall near the top left of the page.
    const QVariantMap hit = worker.controller->pointCurrentSearchPosition(0, 1, 3);
    QCOMPARE(hit.value("currentPage").toInt(), 0);
    QCOMPARE(hit.value("currentSearchPos").toInt(), 1);
    QVERIFY(hit.value("xPos").toFloat() > 10.0f / 612 && hit.value("xPos").toFloat() < 30.0f / 612);
    QVERIFY(hit.value("yPos").toFloat() > 0 && hit.value("yPos").toFloat() < 20.0f / 792);
    CapturedLog::take();
    const QVariantMap none = worker.controller->pointCurrentSearchPosition(0, 50, 3);
    QCOMPARE(none.value("xPos").toFloat(), -1.0f);
    QCOMPARE(none.value("yPos").toFloat(), -1.0f);
    QCOMPARE(CapturedLog::take(), QStringList{"ERROR: No such text in the page. Please fix it!"});
    // A page past the end gives an empty map rather than -1 positions.
    QVERIFY(worker.controller->pointCurrentSearchPosition(12, 0, 1).isEmpty());

    worker.controller->startThread();
    worker.controller->addToQueue(PageRequest(PageRequest::Highlight, rangesOf({{0, 5, 1}}), 0));
    QTRY_COMPARE_WITH_TIMEOUT(worker.highlighted, QVector<int>{0}, WaitMs);
    {
        // The map is shared with the worker, so it is read only while holding documentMutex.
        std::lock_guard<std::mutex> lock(worker.controller->documentMutex());
        const QList<QVariant> entries = worker.highlights.value(0);
        QCOMPARE(entries.size(), 1);
        const QVariantMap entry = entries.first().toMap();
        QCOMPARE(entry.value("searchPos").toInt(), 0);
        const QRectF rect = entry.value("rect").toRectF();
        // The current hit is marked by 1000 added to x.
        QVERIFY(rect.x() > 1000 && rect.x() < 1000 + 12.0 / 612);
        QVERIFY(rect.y() >= 0 && rect.y() < 20.0 / 792);
        QVERIFY(rect.width() > 20.0 / 612);
    }

    // No ranges: the page's entry goes, and nobody is told.
    worker.controller->addToQueue(PageRequest(PageRequest::Highlight, rangesOf({}), 0));
    worker.render(1);
    QTRY_VERIFY_WITH_TIMEOUT(worker.ready.contains(1), WaitMs);
    std::lock_guard<std::mutex> lock(worker.controller->documentMutex());
    QVERIFY(!worker.highlights.contains(0));
    // Removing the entry emitted no further highlightingsChanged, so only the first one is
    // recorded.
    QCOMPARE(worker.highlighted, QVector<int>{0});
}

void TestPdfiumFrontController::closedBook()
{
    Worker worker;
    QVERIFY(worker.controller->loadFile(path("red.pdf")).valid);
    // Queued while the thread does not run yet.
    worker.render(3);
    QCOMPARE(worker.controller->requestedIds(), QSet<QString>{QStringLiteral("3_1")});
    worker.controller->closeCurrentBook();
    QVERIFY(worker.controller->queuedRequests().isEmpty());
    QVERIFY(worker.controller->requestedIds().isEmpty());
    QCOMPARE(worker.controller->pageCount(), uint16_t(0));

    CapturedLog::take();
    // Each call here is synchronous. Three of them log "Page not valid"; the cell width and
    // content model calls fail without a log line.
    QCOMPARE(worker.controller->pageText(0), QString());
    QCOMPARE(worker.controller->getLinkAtPoint(0, QPointF(150.0 / 612, (792.0 - 310) / 792)), QString());
    QVERIFY(worker.controller->pointCurrentSearchPosition(0, 0, 1).isEmpty());
    QCOMPARE(worker.controller->setCurrentCellWidth(400), -1);
    QStandardItemModel model;
    QVERIFY(!worker.controller->fillContentModel(&model));
    QCOMPARE(CapturedLog::take(), (QStringList{"ERROR: pageText: Page not valid", "ERROR: getLinkAtPoint: Page not valid",
                                     "ERROR: pointCurrentSearchPosition: Page not valid"}));

    // A render without a document ends without image or signal.
    worker.controller->startThread();
    // The render is taken, but with no document open it stores no image and emits no signal. That
    // is why ready later holds only 3.
    worker.render(0);
    QTRY_COMPARE_WITH_TIMEOUT(worker.gate.takenCount(), 1, WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(worker.controller->requestedIds().isEmpty(), WaitMs);
    worker.controller->closeCurrentBook();

    // Opened again, the same ids render.
    QVERIFY(worker.controller->loadFile(path("blue.pdf")).valid);
    // The thread is started again for the newly loaded file.
    worker.controller->startThread();
    worker.render(3);
    QTRY_VERIFY_WITH_TIMEOUT(worker.ready.contains(3), WaitMs);
    QCOMPARE(describe(worker.ready), QStringLiteral("3"));
    // The absence of page 0 confirms that the render made with no document stored nothing.
    QVERIFY(!worker.cached(QStringLiteral("0_1")));
    QCOMPARE(worker.controller->pageText(3), QStringLiteral("Page 3"));
}

void TestPdfiumFrontController::pageTextWhileRendering()
{
    Worker worker;
    QVERIFY(worker.controller->loadFile(path("red.pdf")).valid);
    worker.controller->startThread();

    std::atomic<int> wrong{0};
    // Reads the page text of pages 3 to 11 on a separate thread while the render thread works. The
    // atomic counts every answer that differs from "Page <n>".
    std::thread reader([&] {
        for (int round = 0; round < 20; ++round) {
            for (int page = 3; page < 12; ++page) {
                if (worker.controller->pageText(page) != QStringLiteral("Page %1").arg(page))
                    ++wrong;
            }
        }
    });
    for (int round = 0; round < 3; ++round) {
        for (int page = 0; page < 12; ++page)
            worker.render(page);
        worker.controller->requestLinkAtPoint(0, QPointF(0.3, 0.6));
        // Each round waits until every requested id is served before clearCache empties the queue.
        QTRY_VERIFY_WITH_TIMEOUT(worker.controller->requestedIds().isEmpty(), WaitMs);
        worker.controller->clearCache();
    }
    reader.join();
    QCOMPARE(wrong.load(), 0);
    std::lock_guard<std::mutex> lock(worker.cacheLock);
    QVERIFY(worker.cache->size() > 0);
}

void TestPdfiumFrontController::contentModel()
{
    const QString file = path("outline.pdf");
    {
        PdfWriter writer;
        QVERIFY(writer.open(file));
        PdfWriter::OutlineEntry chapter;
        chapter.title = "Chapter";
        // The chapter points at page 1, and the model later stores 2 for it.
        chapter.page = 1;
        writer.setOutline({chapter});
        writer.beginPage();
        writer.endPage();
        writer.beginPage();
        writer.endPage();
        QVERIFY(writer.finish());
    }
    Worker worker;
    QStandardItemModel model;
    QVERIFY(worker.controller->loadFile(file).valid);
    // Rows are added after the document lock is released: a receiver may ask
    // the worker again.
    bool answered = false;
    // The receiver calls back into the worker. It only gets an answer if fillContentModel no
    // longer holds the document mutex, since a std::mutex cannot be locked twice by one thread.
    connect(&model, &QStandardItemModel::rowsInserted, this,
            [&] { answered = worker.controller->pageText(0).isEmpty(); });
    QVERIFY(worker.controller->fillContentModel(&model));
    QVERIFY(answered);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.item(0)->text(), QStringLiteral("Chapter"));
    QCOMPARE(model.item(0)->data(Qt::UserRole).toInt(), 2);
}

void TestPdfiumFrontController::pageCountClamped()
{
    const QString file = path("many-pages.pdf");
    {
        PdfWriter writer;
        QVERIFY(writer.open(file));
        // 65537 pages is two more than a uint16_t holds, so the count must be clamped to 65535.
        for (int i = 0; i < 65537; ++i) {
            writer.beginPage(100, 100);
            writer.endPage();
        }
        QVERIFY(writer.finish());
    }
    Worker worker;
    CapturedLog::take();
    const PdfDocumentProperties properties = worker.controller->loadFile(file);
    QVERIFY(properties.valid);
    QCOMPARE(properties.pageCount, uint16_t(65535));
    QCOMPARE(worker.controller->pageCount(), uint16_t(65535));
    QCOMPARE(CapturedLog::take(), QStringList{"ERROR: Page count 65537 clamped to 65535"});
    // The last page still in range renders.
    worker.controller->startThread();
    // 65534 is the highest index left after clamping. Its 100 x 100 page renders at ratio 1 as 100
    // x 100.
    worker.render(65534);
    QTRY_VERIFY_WITH_TIMEOUT(worker.ready.contains(65534), WaitMs);
    QCOMPARE(worker.image(QStringLiteral("65534_1")).size(), QSize(100, 100));
}

void TestPdfiumFrontController::devicePixelRatioWithoutScreen()
{
    CapturedLog::take();
    PdfiumFrontController::HighlightMap map;
    // Built with only the map, so the ratio comes from the controller's own lookup. With no screen
    // under the GUI-less main, that lookup logs an error and falls back to 1.5.
    PdfiumFrontController controller(&map);
    QCOMPARE(controller.devicePixelRatio(), 1.5);
    QCOMPARE(CapturedLog::take(), QStringList{"ERROR: An error on actual DPI getting."});
}

// Runs the tests on a QCoreApplication, so no screens exist, which devicePixelRatioWithoutScreen
// relies on.
QTEST_GUILESS_MAIN(TestPdfiumFrontController)
#include "tst_pdfiumfrontcontroller.moc"
