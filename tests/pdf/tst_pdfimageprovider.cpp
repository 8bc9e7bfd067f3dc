// The page-image provider: whether a cached image is good enough, what a miss
// queues, serving images, open books with their reading positions, the race
// between a render and a book switch, the cache's bounds, and the table of
// contents.

#include "capturedlog.h"
#include "contenttablemodel.h"
#include "pagescache.h"
#include "pdfimageprovider.h"
#include "pdfwriter.h"
#include "qpdfium.h"
#include "rendergate.h"
#include "testpdfs.h"

#include <QtTest>

#include <mutex>

namespace
{

// Upper bound for the QTRY waits on the render thread.
constexpr int WaitMs = 30000;

// A white RGBA image 10 pixels high, so width × 40 bytes.
QImage imageOf(int width)
{
    QImage image(width, 10, QImage::Format_RGBA8888);
    image.fill(Qt::white);
    return image;
}

} // namespace

class TestPdfImageProvider : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void acceptance_data();
    void acceptance();
    void cellSizeValues_data();
    void cellSizeValues();
    void requestImage();
    void books();
    void closeBooks();
    void closedBookThenOpenAnother();
    void aFileThatDidNotOpenIsNoOpenBook();
    void renderForLeftBookNeverLands();
    void renderBetweenSwitchAndOpenIsDropped();
    void switchingUnderLoad();
    void cacheBoundedInBytes();
    void pageTextHidesHyphenMarker();
    void contents_data();
    void contents();
    void contentsTitles();
    void contentsWithoutModelOrOutline();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // The page's cached image, under the page-cache lock.
    static QImage cached(PdfImageProvider& provider, const QString& id);
    // Puts an image in the active book's cache under the same lock that cached takes.
    static void store(PdfImageProvider& provider, const QString& id, const QImage& image);

    // Holds the PDFs written in initTestCase.
    QTemporaryDir m_dir;
};

// Later tests tell the two books apart by the colour of a pixel near the bottom-left corner of
// page 0. The red book has 12 pages of 612 × 792.
void TestPdfImageProvider::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(TestPdfs::writeSample(path("red.pdf")));
    QVERIFY(TestPdfs::writeSample(path("blue.pdf"), 5, 0, 0, 1));
    CapturedLog::install();
}

void TestPdfImageProvider::cleanupTestCase()
{
    CapturedLog::uninstall();
}

QImage TestPdfImageProvider::cached(PdfImageProvider& provider, const QString& id)
{
    // The shared_ptr keeps the cache alive even if the active book changes while it is read.
    const std::shared_ptr<PagesCache> cache = provider.activePagesCache();
    // The worker thread writes the cache too, so every read and write goes under this lock.
    std::lock_guard<std::mutex> lock(provider.pageCacheMutex());
    return cache->image(id);
}

void TestPdfImageProvider::store(PdfImageProvider& provider, const QString& id, const QImage& image)
{
    const std::shared_ptr<PagesCache> cache = provider.activePagesCache();
    std::lock_guard<std::mutex> lock(provider.pageCacheMutex());
    cache->store(id, image);
}

void TestPdfImageProvider::acceptance_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("cachedWidth"); // 0: not cached
    QTest::addColumn<QStringList>("alsoCached");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("queued");

    // An image at least minimumAcceptedWidth (800 here) wide is accepted and nothing is queued.
    QTest::newRow("wide enough") << "3_1" << 800 << QStringList() << true << "";
    QTest::newRow("wider") << "3_1" << 1200 << QStringList() << true << "";
    // A miss queues R and H for the page, and P for the next page.
    QTest::newRow("one pixel short") << "3_1" << 799 << QStringList() << false << "R3 H3 P4";
    QTest::newRow("not cached") << "3_1" << 0 << QStringList() << false << "R3 H3 P4";
    // No P when the next page is already cached.
    QTest::newRow("next page cached") << "3_1" << 0 << QStringList{"4_1"} << false << "R3 H3";
    // No P for page 11, the last of 12.
    QTest::newRow("last page") << "11_1" << 0 << QStringList() << false << "R11 H11";
}

void TestPdfImageProvider::acceptance()
{
    QFETCH(QString, id);
    QFETCH(int, cachedWidth);
    QFETCH(QStringList, alsoCached);
    QFETCH(bool, accepted);
    QFETCH(QString, queued);

    PdfImageProvider provider(2.0);
    provider.switchToBook(path("red.pdf"));
    provider.setFilename(path("red.pdf"));
    QVERIFY(provider.ready());
    QCOMPARE(provider.pageCount(), 12);
    // Nothing is served while the test looks at the queue.
    provider.worker()->stopAndWait();
    // Integer arithmetic: a 500-wide cell gives 396000 / 612 = 647 for a 612 × 792 page.
    QCOMPARE(provider.setCurrentCellWidth(500), 500 * 792 / 612);
    QCOMPARE(provider.minimumAcceptedWidth(), uint16_t(800));
    if (cachedWidth > 0)
        store(provider, id, imageOf(cachedWidth));
    for (const QString& other : alsoCached)
        store(provider, other, imageOf(1000));

    // checkTheImage tells whether the cached image is good enough and queues renders when it is
    // not.
    QCOMPARE(provider.checkTheImage(id), accepted);
    QCOMPARE(describe(provider.worker()->queuedRequests()), queued);
}

void TestPdfImageProvider::cellSizeValues_data()
{
    // Widths arrive as QVariant and are read as numbers: 612.9 is cut to 612, giving 792, and the
    // text "306" gives 396.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("height");

    QTest::newRow("whole") << QVariant(612) << 792;
    QTest::newRow("fraction truncated") << QVariant(612.9) << 792;
    QTest::newRow("text number") << QVariant(QStringLiteral("306")) << 396;
    // Negative, non-numeric, infinite and too-large values give -1. 70000 lies beyond what the
    // uint16_t minimumAcceptedWidth can hold.
    QTest::newRow("negative") << QVariant(-1) << -1;
    QTest::newRow("not a number") << QVariant(QStringLiteral("wide")) << -1;
    QTest::newRow("infinite") << QVariant(qInf()) << -1;
    QTest::newRow("too large") << QVariant(70000) << -1;
}

void TestPdfImageProvider::cellSizeValues()
{
    QFETCH(QVariant, value);
    QFETCH(int, height);

    PdfImageProvider provider(1.0);
    provider.switchToBook(path("red.pdf"));
    provider.setFilename(path("red.pdf"));
    QCOMPARE(provider.setCurrentCellWidth(value), height);
    if (height < 0)
        QCOMPARE(provider.minimumAcceptedWidth(), uint16_t(0));
    // The height call maps back the other way. "306" gives int(306 / 792.0 × 612), which is 236.
    QCOMPARE(provider.setCurrentCellHeight(value), height < 0 ? -1 : int(int(value.toDouble()) / 792.0 * 612));
}

void TestPdfImageProvider::requestImage()
{
    PdfImageProvider provider(1.0);
    provider.switchToBook(path("red.pdf"));
    provider.setFilename(path("red.pdf"));
    provider.worker()->stopAndWait();
    store(provider, "2_1", imageOf(300));
    QSize size;
    // Drains earlier log lines so that only requestImage's line is compared.
    CapturedLog::take();
    const QImage hit = provider.requestImage("2_1", &size, QSize());
    QCOMPARE(hit.width(), 300);
    QCOMPARE(size, QSize(300, 10));
    QCOMPARE(CapturedLog::take(), QStringList{"PdfImageProvider requestImage: \"2_1\""});
    // A hit is served from the cache and queues nothing.
    QVERIFY(provider.worker()->queuedRequests().isEmpty());

    const QImage miss = provider.requestImage("5_1", &size, QSize(100, 50));
    QVERIFY(miss.isNull());
    // A miss returns a null image, reports 0 × 0 and queues a single render carrying the requested
    // size.
    QCOMPARE(size, QSize(0, 0));
    const QVector<PageRequest> queued = provider.worker()->queuedRequests();
    QCOMPARE(describe(queued), QStringLiteral("R5"));
    QCOMPARE(queued.first().requestedSize, QSize(100, 50));

    // Once rendered, the page is announced and served.
    QSignalSpy ready(&provider, &PdfImageProvider::aPageIsReady);
    // The worker was stopped so the queue could be read; started again, it renders page 5.
    provider.worker()->startThread();
    QTRY_VERIFY_WITH_TIMEOUT(!ready.isEmpty(), WaitMs);
    QCOMPARE(ready.first().first().value<uint16_t>(), uint16_t(5));
    // The render used the requested size, so page 5 is served 100 wide.
    QCOMPARE(provider.requestImage("5_1", &size, QSize()).width(), 100);
}

// Paths here are never opened as files; only the book bookkeeping is tried.
void TestPdfImageProvider::books()
{
    PdfImageProvider provider(1.0);
    QCOMPARE(provider.getActiveBookPath(), QString());
    QCOMPARE(provider.getActiveBookName(), QString());
    // true for a book not yet open, false for one already open.
    QVERIFY(provider.switchToBook("/x/a.pdf"));
    QCOMPARE(provider.getPageIndex(), 0);
    provider.setCurrentPage(5, "/x/a.pdf");
    QCOMPARE(provider.getPageIndex(), 5);
    const std::shared_ptr<PagesCache> firstCache = provider.activePagesCache();
    store(provider, "0_1", imageOf(10));

    QVERIFY(provider.switchToBook("/y/a.pdf"));
    QCOMPARE(provider.getPageIndex(), 0);
    QCOMPARE(provider.getOpenedBooksCount(), 2);
    QCOMPARE(provider.getActiveBookName(), QStringLiteral("a.pdf"));
    // Two open books share the name a.pdf; lookup by name gives the first one's path, not the
    // active one's.
    QCOMPARE(provider.getBookPath("a.pdf"), QStringLiteral("/x/a.pdf"));
    QCOMPARE(provider.getBookPath("b.pdf"), QString());
    {
        // The book left keeps its position but none of its images.
        std::lock_guard<std::mutex> lock(provider.pageCacheMutex());
        QCOMPARE(firstCache->size(), 0);
    }
    CapturedLog::take();
    // A page set for a path other than the active book's is logged and ignored.
    provider.setCurrentPage(7, "/other.pdf");
    QCOMPARE(CapturedLog::take(), QStringList{"setCurrentPage: m_bookState is null or path changed"});
    QCOMPARE(provider.getPageIndex(), 0);

    // Returning to an open book restores its page and its cache object, and logs that the book was
    // cached.
    QVERIFY(!provider.switchToBook("/x/a.pdf"));
    QCOMPARE(provider.getPageIndex(), 5);
    QCOMPARE(provider.getActiveBookPath(), QStringLiteral("/x/a.pdf"));
    QCOMPARE(provider.activePagesCache(), firstCache);
    QCOMPARE(provider.getOpenedBooksCount(), 2);
    QCOMPARE(CapturedLog::take(), (QStringList{"switchToBook: \"/x/a.pdf\"", "Cached book"}));
}

// closeActiveBook returns true when another book is left and made active, and false when none was
// open or the last one closed.
void TestPdfImageProvider::closeBooks()
{
    PdfImageProvider provider(1.0);
    QVERIFY(!provider.closeActiveBook()); // none open
    provider.switchToBook(path("red.pdf"));
    provider.setFilename(path("red.pdf"));
    provider.switchToBook(path("blue.pdf"));
    provider.setFilename(path("blue.pdf"));
    QVERIFY(provider.closeActiveBook());
    QCOMPARE(provider.getActiveBookPath(), path("red.pdf"));
    QCOMPARE(provider.getOpenedBooksCount(), 1);
    QVERIFY(!provider.closeActiveBook());
    QCOMPARE(provider.getOpenedBooksCount(), 0);
    // The closed book stays active until another one is chosen.
    QCOMPARE(provider.getActiveBookPath(), path("red.pdf"));
    QVERIFY(!provider.closeActiveBook());
}

// A file that fails to open becomes the active book but is not counted as open, so closing it
// changes nothing.
void TestPdfImageProvider::aFileThatDidNotOpenIsNoOpenBook()
{
    PdfImageProvider provider(1.0);
    provider.switchToBook(path("red.pdf"));
    provider.setFilename(path("red.pdf"));
    QVERIFY(provider.ready());
    const QString missing = path("missing.pdf");
    provider.switchToBook(missing);
    provider.setFilename(missing);
    QVERIFY(!provider.ready());
    QCOMPARE(provider.getOpenedBooksCount(), 1);
    QCOMPARE(provider.getActiveBookPath(), missing);
    QVERIFY(!provider.closeActiveBook());
    QCOMPARE(provider.getOpenedBooksCount(), 1);

    // The last book closed: nothing is ready and no page is listed.
    provider.switchToBook(path("red.pdf"));
    provider.setFilename(path("red.pdf"));
    QVERIFY(provider.ready());
    QVERIFY(provider.pageCount() > 0);
    QSignalSpy readiness(&provider, &PdfImageProvider::readyChanged);
    // Closing the last open book leaves nothing ready and no pages, and signals readiness once.
    QVERIFY(!provider.closeActiveBook());
    QVERIFY(!provider.ready());
    QCOMPARE(provider.pageCount(), 0);
    QCOMPARE(readiness.count(), 1);
}

void TestPdfImageProvider::closedBookThenOpenAnother()
{
    // The book closed first is not the last: its state goes while the other
    // becomes active, and rendering goes on in the other's cache.
    PdfImageProvider provider(1.0);
    QSignalSpy ready(&provider, &PdfImageProvider::aPageIsReady);
    provider.switchToBook(path("blue.pdf"));
    provider.setFilename(path("blue.pdf"));
    provider.switchToBook(path("red.pdf"));
    provider.setFilename(path("red.pdf"));
    // Queues renders of the red book's page 1 before it is closed.
    QVERIFY(!provider.checkTheImage("1_1"));
    QVERIFY(provider.closeActiveBook());
    // Closing made the blue book active; opening it lets its page 0 render into its own cache.
    provider.setFilename(path("blue.pdf"));
    QVERIFY(!provider.checkTheImage("0_1"));
    QTRY_VERIFY_WITH_TIMEOUT(provider.isPageImageCached("0_1"), WaitMs);
    const QImage page = cached(provider, "0_1");
    const QColor square = page.pixelColor(10, page.height() - 10);
    QCOMPARE(square, QColor(Qt::blue));
}

void TestPdfImageProvider::renderForLeftBookNeverLands()
{
    // A render of the red book's page 0 is taken off the queue and held;
    // meanwhile the blue book becomes active and is opened. Released, the
    // red page must not land in the blue book's cache.
    for (bool cachedBook : {false, true}) {
        Gate gate; // outlives the worker, whose thread calls it
        PdfImageProvider provider(1.0);
        provider.worker()->setRequestTakenHook([&gate](const PageRequest& request) { gate.onTaken(request); });
        if (cachedBook) {
            provider.switchToBook(path("blue.pdf"));
            provider.setFilename(path("blue.pdf"));
        }
        provider.switchToBook(path("red.pdf"));
        provider.setFilename(path("red.pdf"));
        gate.close();
        // The worker takes the red page 0 render and parks on the gate.
        QVERIFY(!provider.checkTheImage("0_1"));
        QVERIFY(gate.waitParked());

        QCOMPARE(provider.switchToBook(path("blue.pdf")), !cachedBook);
        provider.setFilename(path("blue.pdf"));
        gate.open();
        QVERIFY(!provider.checkTheImage("0_1"));
        QTRY_VERIFY_WITH_TIMEOUT(provider.isPageImageCached("0_1"), WaitMs);
        // Waits until the worker has no ids left, so the released red render has been dealt with
        // before the colour is checked.
        QTRY_VERIFY_WITH_TIMEOUT(provider.worker()->requestedIds().isEmpty(), WaitMs);
        const QImage page = cached(provider, "0_1");
        QCOMPARE(page.pixelColor(10, page.height() - 10), QColor(Qt::blue));
    }
}

void TestPdfImageProvider::renderBetweenSwitchAndOpenIsDropped()
{
    // The scene still shows the red book after the switch and asks for its
    // page 0 before the blue file is opened: that render is of the red
    // document, and must be gone once the blue one is open.
    PdfImageProvider provider(1.0);
    provider.switchToBook(path("red.pdf"));
    provider.setFilename(path("red.pdf"));
    provider.switchToBook(path("blue.pdf"));
    // The red document is still open after the switch, so this page 0 is red.
    QVERIFY(!provider.checkTheImage("0_1"));
    QTRY_VERIFY_WITH_TIMEOUT(provider.isPageImageCached("0_1"), WaitMs);
    provider.setFilename(path("blue.pdf"));
    // Opening the blue file drops that render at once.
    QVERIFY(!provider.isPageImageCached("0_1"));
    QVERIFY(!provider.checkTheImage("0_1"));
    QTRY_VERIFY_WITH_TIMEOUT(provider.isPageImageCached("0_1"), WaitMs);
    const QImage page = cached(provider, "0_1");
    QCOMPARE(page.pixelColor(10, page.height() - 10), QColor(Qt::blue));
}

void TestPdfImageProvider::switchingUnderLoad()
{
    // The same race without a gate, many times over: after each switch and
    // open, the blue book's cache never shows a red page 0.
    PdfImageProvider provider(1.0);
    provider.setCurrentCellWidth(100);
    int checked = 0;
    // Each round queues red pages 0 to 3, switches to blue and looks three times, 1 ms apart; any
    // page 0 found must be blue.
    for (int round = 0; round < 40; ++round) {
        provider.switchToBook(path("red.pdf"));
        provider.setFilename(path("red.pdf"));
        provider.setCurrentCellWidth(100);
        for (int page = 0; page < 4; ++page)
            provider.checkTheImage(QStringLiteral("%1_1").arg(page));
        provider.switchToBook(path("blue.pdf"));
        provider.setFilename(path("blue.pdf"));
        provider.checkTheImage("0_1");
        for (int look = 0; look < 3; ++look) {
            const QImage page = cached(provider, "0_1");
            if (!page.isNull()) {
                QCOMPARE(page.pixelColor(5, page.height() - 5), QColor(Qt::blue));
                ++checked;
            }
            QTest::qWait(1);
        }
    }
    // After the last round, the blue page 0 arrives.
    QTRY_VERIFY_WITH_TIMEOUT(provider.isPageImageCached("0_1"), WaitMs);
    const QImage page = cached(provider, "0_1");
    QCOMPARE(page.pixelColor(5, page.height() - 5), QColor(Qt::blue));
}

void TestPdfImageProvider::cacheBoundedInBytes()
{
    // Cells of 612 pixels: each page image of a 612 x 792 page is 612 x 792
    // x 4 bytes.
    const qint64 pageBytes = 612LL * 792 * 4;
    PdfImageProvider provider(1.0);
    provider.setPageCacheByteLimit(3 * pageBytes);
    provider.setVisiblePageCount(1);
    provider.switchToBook(path("red.pdf"));
    provider.setFilename(path("red.pdf"));
    provider.setCurrentCellWidth(612);
    QSignalSpy ready(&provider, &PdfImageProvider::aPageIsReady);
    // Renders pages 3 to 9 one at a time, waiting for each to land.
    for (int page = 3; page < 10; ++page) {
        provider.checkTheImage(QStringLiteral("%1_1").arg(page));
        QTRY_VERIFY_WITH_TIMEOUT(provider.isPageImageCached(QStringLiteral("%1_1").arg(page)), WaitMs);
    }
    // Waits for the queue to drain before the cache is read.
    QTRY_VERIFY_WITH_TIMEOUT(provider.worker()->queuedRequests().isEmpty(), WaitMs);
    const std::shared_ptr<PagesCache> cache = provider.activePagesCache();
    {
        std::lock_guard<std::mutex> lock(provider.pageCacheMutex());
        QVERIFY(cache->bytes() <= 3 * pageBytes);
        // Three pages fill the byte bound exactly, so the older four are gone.
        QCOMPARE(cache->size(), 3);
    }
    // Six pages on the screen: the cache keeps them and the prefetched one,
    // past its byte bound.
    provider.setVisiblePageCount(6);
    for (int page = 0; page < 7; ++page)
        store(provider, QStringLiteral("%1_1").arg(page), QImage(612, 792, QImage::Format_RGBA8888));
    // Held to the end, since the worker may still write the cache.
    std::lock_guard<std::mutex> lock(provider.pageCacheMutex());
    QCOMPARE(cache->size(), 7);
}

void TestPdfImageProvider::pageTextHidesHyphenMarker()
{
    QVERIFY(TestPdfs::writeTextPages(path("hyphen.pdf"), {{"The hy-", "phen word"}}));
    PdfImageProvider provider(1.0);
    // No book is open, so the text is empty.
    QCOMPARE(provider.pageText(0), QString()); // nothing open
    provider.switchToBook(path("hyphen.pdf"));
    provider.setFilename(path("hyphen.pdf"));
    QVERIFY(provider.rawPageText(0).contains(QChar(0xFFFE)));
    // The raw text keeps the U+FFFE marker; pageText takes it out but keeps the visible hyphen.
    QVERIFY(!provider.pageText(0).contains(QChar(0xFFFE)));
    QVERIFY(provider.pageText(0).startsWith(QStringLiteral("The hy-")));
}

namespace
{

using Entry = PdfWriter::OutlineEntry;

// Pages given here count from 0. The model below shows them from 1, so entry("Chapter 1", 0) reads
// "Chapter 1:1".
Entry entry(const QString& title, int page, std::vector<Entry> children = {},
            PdfWriter::OutlineTarget target = PdfWriter::OutlineTarget::Page)
{
    Entry e;
    e.title = title;
    e.page = page;
    e.target = target;
    e.children = std::move(children);
    return e;
}

// "title:page(children...)" for each top-level row.
QString describeTree(const QStandardItemModel& model, const QModelIndex& parent = QModelIndex())
{
    QStringList parts;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        // Each item reads "title:page", with its children in parentheses after it, as in "Chapter
        // 1:1(1.1:3 1.2:6)".
        QString part = index.data(Qt::DisplayRole).toString() + ':' + index.data(Qt::UserRole).toString();
        if (model.rowCount(index) > 0)
            part += '(' + describeTree(model, index) + ')';
        parts << part;
    }
    return parts.join(' ');
}

// Writes 12 empty pages under the outline and returns whether the writer finished.
bool writeOutline(const QString& file, const std::vector<Entry>& outline, bool circular = false)
{
    PdfWriter writer;
    writer.open(file);
    writer.setOutline(outline, circular);
    for (int i = 0; i < 12; ++i) {
        writer.beginPage();
        writer.endPage();
    }
    return writer.finish();
}

// Opens the file and fills the model with its outline.
bool fillContents(PdfImageProvider& provider, ContentTableModel& model, const QString& file)
{
    // The model is set before the book opens, and fillContentModel's result is returned.
    provider.setContentModel(&model);
    provider.switchToBook(file);
    provider.setFilename(file);
    return provider.fillContentModel();
}

} // namespace

void TestPdfImageProvider::contents_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("circular");
    QTest::addColumn<QString>("expected");

    QTest::newRow("nested") << "nested" << false << "Chapter 1:1(1.1:3 1.2:6) Chapter 2:10";
    // The untitled entry with no target ends its level, so A.3 is missing while C, one level up,
    // is still read.
    QTest::newRow("empty title ends its level") << "untitled" << false << "A:1(A.1:2) C:4";
    // Web-link and launch entries are left out; only A and D, with a page, remain.
    QTest::newRow("web link and launch skipped") << "links" << false << "A:1 D:5";
    // A go-to action's page 2 shows as 3.
    QTest::newRow("go-to action") << "action" << false << "A:3";
    // Siblings that loop back are each listed once, and the walk ends.
    QTest::newRow("circular siblings") << "circular" << true << "A:1 B:2 C:3";
}

void TestPdfImageProvider::contents()
{
    QFETCH(QString, name);
    QFETCH(bool, circular);
    QFETCH(QString, expected);

    using Target = PdfWriter::OutlineTarget;
    std::vector<Entry> outline;
    if (name == "nested") {
        outline = {entry("Chapter 1", 0, {entry("1.1", 2), entry("1.2", 5)}), entry("Chapter 2", 9)};
    } else if (name == "untitled") {
        outline = {entry("A", 0, {entry("A.1", 1), entry("", 0, {}, Target::None), entry("A.3", 2)}),
                   entry("C", 3)};
    } else if (name == "links") {
        Entry web = entry("B", 0, {}, Target::Uri);
        web.address = "https://example.org/";
        Entry launch = entry("C", 0, {}, Target::Launch);
        launch.address = "other.pdf";
        outline = {entry("A", 0), web, launch, entry("D", 4)};
    } else if (name == "action") {
        outline = {entry("A", 2, {}, Target::GoToAction)};
    } else {
        outline = {entry("A", 0), entry("B", 1), entry("C", 2)};
    }
    const QString file = path(name + "-outline.pdf");
    QVERIFY(writeOutline(file, outline, circular));

    PdfImageProvider provider(1.0);
    ContentTableModel model;
    QVERIFY(fillContents(provider, model, file));
    QCOMPARE(describeTree(model), expected);
    // userRoleData gives the same number as the UserRole data, and 0 for an invalid index.
    QCOMPARE(model.userRoleData(model.index(0, 0)), model.index(0, 0).data(Qt::UserRole).toInt());
    QCOMPARE(model.userRoleData(QModelIndex()), 0);
    QCOMPARE(model.roleNames().value(Qt::DisplayRole), QByteArray("title"));
    QCOMPARE(model.roleNames().value(Qt::UserRole), QByteArray("pageNumber"));

    // Filled again, not appended to.
    QVERIFY(provider.fillContentModel());
    QCOMPARE(describeTree(model), expected);
}

void TestPdfImageProvider::contentsTitles()
{
    Entry utf16 = entry(QStringLiteral("Kapitel \u00dcber \u65e5\u672c \u2013 \u00e9"), 1);
    Entry ascii16 = entry("Plain", 2);
    // A plain title stored as UTF-16 reads back as the same text.
    ascii16.utf16 = true;
    Entry longTitle = entry(QString(5000, QLatin1Char('x')), 3);
    std::vector<Entry> outline{utf16, ascii16, longTitle};
    // Wider than the walk reads.
    for (int i = 0; i < QPdfium::MaxOutlineItems + 50; ++i)
        outline.push_back(entry(QStringLiteral("E%1").arg(i), 0));
    const QString file = path("titles-outline.pdf");
    QVERIFY(writeOutline(file, outline));

    PdfImageProvider provider(1.0);
    ContentTableModel model;
    QVERIFY(fillContents(provider, model, file));
    QCOMPARE(model.item(0)->text(), utf16.title);
    // Page 1 of the writer is shown as 2.
    QCOMPARE(model.item(0)->data(Qt::UserRole).toInt(), 2);
    QCOMPARE(model.item(1)->text(), QStringLiteral("Plain"));
    // A 5000-character title is cut to 1024 characters.
    QCOMPARE(model.item(2)->text(), QString(1024, QLatin1Char('x')));
    // Only MaxOutlineItems top-level rows are read, though 50 more are written.
    QCOMPARE(model.rowCount(), QPdfium::MaxOutlineItems);
}

void TestPdfImageProvider::contentsWithoutModelOrOutline()
{
    PdfImageProvider provider(1.0);
    CapturedLog::take();
    // Without a model, the fill fails and logs the error.
    QVERIFY(!provider.fillContentModel());
    QCOMPARE(CapturedLog::take(), QStringList{"ERROR: Initialize the model pointer first"});

    ContentTableModel model;
    model.appendRow(new QStandardItem("left over"));
    provider.setContentModel(&model);
    QVERIFY(!provider.fillContentModel()); // no document
    // A failed fill still empties the model of its earlier rows, whether no document is open or
    // the document has no outline.
    QCOMPARE(model.rowCount(), 0);
    provider.switchToBook(path("red.pdf"));
    provider.setFilename(path("red.pdf"));
    QVERIFY(!provider.fillContentModel()); // no outline
    QCOMPARE(model.rowCount(), 0);
}

QTEST_GUILESS_MAIN(TestPdfImageProvider)
#include "tst_pdfimageprovider.moc"
