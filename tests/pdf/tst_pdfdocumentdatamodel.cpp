// The page list model and the search: roles, the reset on a new document,
// stepping through hits forward and backward across pages, hits of a word
// broken by a line-end hyphen, the page texts kept only for a ready document,
// the count on its thread with its cancelling, and the highlights' arithmetic.

#include "capturedlog.h"
#include "pdfdocumentdatamodel.h"
#include "pdfimageprovider.h"
#include "pdfiumfrontcontroller.h"
#include "pdfsearchengine.h"
#include "readerobjects.h"
#include "rendergate.h"
#include "testpdfs.h"

#include <QAbstractItemModelTester>
#include <QtTest>

#include <memory>

namespace
{

// Upper bound for the QTRY waits on work done by other threads; the macros return as soon as their
// condition holds.
constexpr int WaitMs = 30000;

// Page texts of the search book. Page 4 breaks "hyphen" at a line end.
const QList<QStringList> SearchBook{
    {"nothing here"},
    {"Lorem ipsum lorem"},
    {"LOREM dolor"},
    {"aaaa"},
    {"The hy-", "phen word"},
    {"Lorem ipsum lorem"},
};

using Reader = ReaderObjects;

// A hit map becomes "page:pos" when it carries currentSearchPos, else "none@page". A hit at offset
// 12 of page 1 reads "1:12".
QString describe(const QVariantMap& hit)
{
    if (!hit.contains("currentSearchPos"))
        return QStringLiteral("none@%1").arg(hit.value("currentPage").toInt());
    return QStringLiteral("%1:%2").arg(hit.value("currentPage").toInt()).arg(hit.value("currentSearchPos").toInt());
}

// Each range becomes "start+count", with "*" on the marked range, as in "0+5 12+5*".
QString describe(const QPdfiumPage::TextRangeSet& ranges)
{
    QStringList parts;
    for (const QPdfiumPage::TextRange& range : ranges)
        parts << QStringLiteral("%1+%2%3").arg(range.start).arg(range.count).arg(range.marker ? "*" : "");
    return parts.join(' ');
}

} // namespace

class TestPdfDocumentDataModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void roles();
    void pageLinkOnceRendered();
    void pageRenderedOnlyByItsPrefetchIsAnnounced_data();
    void pageRenderedOnlyByItsPrefetchIsAnnounced();
    void updateModelResets();
    void stepping_data();
    void stepping();
    void steppingEnds_data();
    void steppingEnds();
    void hyphenBrokenWord();
    void rangesMarkOnlyTheCurrentHit();
    void textsOfNoDocumentAreNotKept();
    void textsClearedWhenAFileIsSet();
    void count();
    void newSearchCancelsTheRunningOne();
    void newFileCancelsTheCount();
    void bookSwitchAndCloseCancelTheCount();
    void shutdownDuringCount();
    void highlightArithmetic_data();
    void highlightArithmetic();
    void highlightsOfAPage();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Holds the PDFs written in initTestCase for every test of the case.
    QTemporaryDir m_dir;
};

// Writes the four books the tests open: the six-page search book, a three-page book, a long book
// of repeated sentences and a twelve-page book. It also starts capturing log output until
// cleanupTestCase.
void TestPdfDocumentDataModel::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(TestPdfs::writeTextPages(path("search.pdf"), SearchBook));
    QVERIFY(TestPdfs::writeTextPages(path("other.pdf"), {{"other"}, {"Ipsum only"}, {"x"}}));
    QVERIFY(TestPdfs::writeRepeatedText(path("long.pdf"), 3000, "Lorem ipsum dolor sit amet lorem"));
    QVERIFY(TestPdfs::writeRepeatedText(path("twelve.pdf"), 12, "Lorem ipsum"));
    CapturedLog::install();
}

void TestPdfDocumentDataModel::cleanupTestCase()
{
    CapturedLog::uninstall();
}

// The model's roles start at Qt::UserRole (256): pageLink, pageNumber, highlightFlag.
void TestPdfDocumentDataModel::roles()
{
    Reader reader;
    reader.open(path("search.pdf"));
    PdfDocumentDataModel& model = *reader.model;
    QCOMPARE(model.rowCount(), 6);
    QCOMPARE(model.pageCount(), 6);
    QCOMPARE(model.roleNames().value(256), QByteArray("pageLink"));
    QCOMPARE(model.roleNames().value(257), QByteArray("pageNumber"));
    QCOMPARE(model.roleNames().value(258), QByteArray("highlightFlag"));
    // The pageNumber role gives the page id, so row 3 reads "3_1".
    QCOMPARE(model.data(model.index(3), 257).toString(), QStringLiteral("3_1"));
    // Each read of highlightFlag returns one more than the read before, whatever the row. If the
    // first read gives N, the next read of row 0 gives N+1 and the read of row 5 gives N+2.
    const qulonglong first = model.data(model.index(0), 258).toString().toULongLong();
    QCOMPARE(model.data(model.index(0), 258).toString(), QString::number(first + 1));
    QCOMPARE(model.data(model.index(5), 258).toString(), QString::number(first + 2));
    // Display role, an invalid index and row 6 of a six-row model all give an invalid QVariant.
    QVERIFY(!model.data(model.index(0), Qt::DisplayRole).isValid());
    QVERIFY(!model.data(QModelIndex(), 257).isValid());
    QVERIFY(!model.data(model.index(6), 257).isValid());
    // The header gives its fixed text only for the display role.
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Remove the header!"));
    QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::UserRole).isValid());
    QCOMPARE(PdfDocumentDataModel::makePageId(12), QStringLiteral("12_1"));
}

// The first read of an unrendered page's link is empty. The test then waits for dataChanged on
// that row carrying only the pageLink role, after which the link names the page's image.
void TestPdfDocumentDataModel::pageLinkOnceRendered()
{
    Reader reader;
    reader.open(path("search.pdf"));
    PdfDocumentDataModel& model = *reader.model;
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QCOMPARE(model.data(model.index(4), 256).toString(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), WaitMs);
    const QList<QVariant> signal = changed.takeFirst();
    QCOMPARE(signal.at(0).toModelIndex().row(), 4);
    // Argument 2 of dataChanged is the roles vector.
    QCOMPARE(signal.at(2).value<QVector<int>>(), QVector<int>{256});
    QCOMPARE(model.data(model.index(4), 256).toString(), QStringLiteral("image://pdf/4_1"));
}

void TestPdfDocumentDataModel::pageRenderedOnlyByItsPrefetchIsAnnounced_data()
{
    // steps: a number is a row the view reads (as a page delegate does),
    // "s" lets the busy render thread handle the request it holds and take
    // the next one.
    QTest::addColumn<QString>("steps");
    // queue is the worker's queue as describe prints it after the steps and before the gate opens;
    // announced lists the rows of dataChanged in the order they came.
    QTest::addColumn<QString>("queue");
    QTest::addColumn<QString>("announced");

    // The view shows pages 1, 3 and 5, moves on to page 7 (R5 is overtaken
    // and dropped) and comes back to page 4, whose prefetch renders page 5.
    QTest::newRow("prefetched after its render was dropped")
        << "1 3 5 s s 7 4" << "R1 H1 P2 R3 H3 R7 H7 R4 H4 P5" << "5 4 7 3 1";
    // Pages 0, 2, 5 and 4 are asked for; page 4's prefetch renders page 5
    // while R5 waits, then the view moves on to page 8 and R5 is dropped.
    QTest::newRow("prefetched before its render was dropped")
        << "0 2 5 4 s s s s 8" << "R0 H0 P1 R2 H2 R8 H8 P9" << "4 5 8 2 0";
}

void TestPdfDocumentDataModel::pageRenderedOnlyByItsPrefetchIsAnnounced()
{
    // Page 5's own render is dropped from the queue, overtaken while the view
    // moves, and page 5 is rendered by a prefetch instead. Its row must be
    // told that its image is there, or the page stays blank.
    QFETCH(QString, steps);
    QFETCH(QString, queue);
    QFETCH(QString, announced);

    Gate gate; // outlives the worker, whose thread calls it
    Reader reader;
    PdfImageProvider& provider = *reader.provider;
    PdfDocumentDataModel& model = *reader.model;
    provider.worker()->setRequestTakenHook([&gate](const PageRequest& request) { gate.onTaken(request); });
    // Declared after reader, so it is destroyed first and opens the gate on every way out of the
    // test, a failed check included. The worker is then never left parked while the reader is torn
    // down.
    struct OpenGateAtEnd
    {
        Gate& gate;
        ~OpenGateAtEnd() { gate.open(); }
    } openGateAtEnd{gate};
    reader.open(path("twelve.pdf"));
    QCOMPARE(model.rowCount(), 12);
    // A positive return means the cell width was taken; bad widths return -1.
    QVERIFY(provider.setCurrentCellWidth(100) > 0);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const auto link = [&model](int row) { return model.data(model.index(row), PdfDocumentDataModel::PageLinkRole); };

    // The thread is busy with a highlight request.
    gate.close();
    // With the gate closed, this highlight request for page 11 is the one the worker takes and
    // parks on. taken counts the requests it has taken so far.
    provider.makeTheHighlightingsUint(11);
    QVERIFY(gate.waitParked());
    int taken = 1;
    for (const QString& step : steps.split(' ')) {
        if (step == "s")
            QVERIFY(gate.step(++taken));
        else
            QCOMPARE(link(step.toInt()).toString(), QString());
    }
    QCOMPARE(describe(provider.worker()->queuedRequests()), queue);
    gate.open();

    const auto announcedRows = [&changed] {
        QStringList rows;
        for (const QList<QVariant>& signal : qAsConst(changed))
            rows << QString::number(signal.at(0).toModelIndex().row());
        return rows.join(' ');
    };
    // The last render announced is the last one queued.
    QTRY_VERIFY_WITH_TIMEOUT(announcedRows().endsWith(announced.right(2)), WaitMs);
    // Page 5 is cached although its own render was dropped from the queue.
    QVERIFY(provider.isPageImageCached(QStringLiteral("5_1")));
    QCOMPARE(announcedRows(), announced);
    QCOMPARE(link(5).toString(), QStringLiteral("image://pdf/5_1"));
}

void TestPdfDocumentDataModel::updateModelResets()
{
    Reader reader;
    // The tester checks the model's consistency on every change it signals.
    QAbstractItemModelTester tester(reader.model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy reset(reader.model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy layout(reader.model.get(), &QAbstractItemModel::layoutChanged);
    reader.open(path("search.pdf"));
    QCOMPARE(reader.model->rowCount(), 6);
    reader.open(path("other.pdf"));
    QCOMPARE(reader.model->rowCount(), 3);
    // Each open resets the model once and never signals a layout change.
    QCOMPARE(reset.size(), 2);
    QCOMPARE(layout.size(), 0);
}

// Matching ignores case. "lorem" hits at 0 and 12 on pages 1 and 5 and at 0 on page 2, so stepping
// forward from page 1 reads 1:0 1:12 2:0 5:0 5:12 and then wraps to 1:0.
void TestPdfDocumentDataModel::stepping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("startPage");
    QTest::addColumn<QString>("steps"); // n: next, p: previous
    QTest::addColumn<QString>("expected");

    QTest::newRow("next across pages with wrap")
        << "lorem" << 1 << "nnnnnnn" << "1:0 1:12 2:0 5:0 5:12 1:0 1:12";
    // Page 0 has no hits, so the first step lands on page 1.
    QTest::newRow("next from a page without hits") << "lorem" << 0 << "nn" << "1:0 1:12";
    // Going back from page 2's first hit moves to page 1's last hit.
    QTest::newRow("previous from the first hit of a page")
        << "lorem" << 2 << "npp" << "2:0 1:12 1:0";
    // From page 1's first hit, going back wraps to page 5's last hit.
    QTest::newRow("previous wraps to the last page") << "lorem" << 1 << "npp" << "1:0 5:12 5:0";
    // With no current hit, going back starts at the start page's last hit.
    QTest::newRow("previous with no current hit") << "lorem" << 5 << "p" << "5:12";
    QTest::newRow("back and forth") << "lorem" << 1 << "nnpn" << "1:0 1:12 1:0 1:12";
    // The only hit left lies before the current one on the start page: one
    // call ends without it, the next finds it.
    QTest::newRow("overlapping") << "aa" << 3 << "nnnnn" << "3:0 3:1 3:2 none@3 3:0";
    // "aa" in "aaaa" matches at 0, 1 and 2; going back begins at the last of them.
    QTest::newRow("overlapping backward") << "aa" << 3 << "ppp" << "3:2 3:1 3:0";
    // With nothing found, the page reported stays the start page.
    QTest::newRow("no page holds it") << "zzz" << 2 << "np" << "none@2 none@2";
}

void TestPdfDocumentDataModel::stepping()
{
    QFETCH(QString, text);
    QFETCH(int, startPage);
    QFETCH(QString, steps);
    QFETCH(QString, expected);

    Reader reader;
    reader.open(path("search.pdf"));
    reader.model->setSearchString(text, startPage);
    QStringList results;
    for (QChar step : steps) {
        const QVariantMap hit = step == 'n' ? reader.model->pointTheNextResult()
                                            : reader.model->pointThePreviousResult();
        results << describe(hit);
        // Only maps that carry xPos are checked for a position.
        if (hit.contains("xPos")) {
            QVERIFY(hit.value("xPos").toFloat() > 0);
            QVERIFY(hit.value("yPos").toFloat() > 0);
        }
    }
    QCOMPARE(results.join(' '), expected);
}

void TestPdfDocumentDataModel::steppingEnds_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("page");
    QTest::addColumn<QString>("expected");

    // Page 0 has no "lorem", so treating the page as 0 gives the first hit 1:0.
    QTest::newRow("page past the rows counts as 0") << "search.pdf" << "lorem" << QVariant(99) << "1:0";
    QTest::newRow("negative page counts as 0") << "search.pdf" << "lorem" << QVariant(-5) << "1:0";
    // A page of -1, unlike other negatives, finds nothing.
    QTest::newRow("no page") << "search.pdf" << "lorem" << QVariant(-1) << "none@-1";
    QTest::newRow("empty search") << "search.pdf" << "" << QVariant(1) << "none@1";
    QTest::newRow("no rows") << "" << "lorem" << QVariant(0) << "none@0";
}

void TestPdfDocumentDataModel::steppingEnds()
{
    QFETCH(QString, file);
    QFETCH(QString, text);
    QFETCH(QVariant, page);
    QFETCH(QString, expected);

    Reader reader;
    if (!file.isEmpty())
        reader.open(path(file));
    // The search is set again before each direction, so going back does not start from the hit
    // just found.
    reader.model->setSearchString(text, page);
    QCOMPARE(describe(reader.model->pointTheNextResult()), expected);
    reader.model->setSearchString(text, page);
    const QString previous = describe(reader.model->pointThePreviousResult());
    // Only whether each direction finds anything is compared.
    QVERIFY2(previous.startsWith("none") == expected.startsWith("none"), qPrintable(previous));
}

// In the raw text of page 4, a U+FFFE marker stands at the line-end hyphen.
void TestPdfDocumentDataModel::hyphenBrokenWord()
{
    Reader reader;
    reader.open(path("search.pdf"));
    const QString text = reader.provider->rawPageText(4);
    const int marker = text.indexOf(QChar(0xFFFE));
    QVERIFY(marker > 0);
    const int start = text.indexOf("hy");
    const int end = text.indexOf("phen") + 4;

    // The search runs over the raw text, so one range spans "hy", the marker and "phen". With "hy"
    // at 4 and "phen" at 7, it reads 4+7*.
    reader.model->setSearchString("HYPHEN", 4);
    const QVariantMap hit = reader.model->pointTheNextResult();
    QCOMPARE(describe(hit), QStringLiteral("4:%1").arg(start));
    QCOMPARE(describe(reader.model->textRangeSet(4)), QStringLiteral("%1+%2*").arg(start).arg(end - start));

    // The highlight covers both halves, one rectangle per line.
    QSignalSpy changed(reader.model.get(), &QAbstractItemModel::dataChanged);
    reader.provider->makeTheHighlightingsUint(4);
    QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), WaitMs);
    const QVariantList entries = reader.provider->getHighlightRectangles("4_1");
    QCOMPARE(entries.size(), 2);
    const QRectF first = entries.at(0).toMap().value("rect").toRectF();
    const QRectF second = entries.at(1).toMap().value("rect").toRectF();
    // The first rectangle's x lies beyond CurrentHitOffset, the mark of the current hit; the
    // second lies lower, on the next line.
    QVERIFY(first.x() > PdfiumFrontController::CurrentHitOffset);
    QVERIFY(second.y() > first.y());

    // The count finds it too.
    QSignalSpy results(reader.engine, &PdfSearchEngine::searchResults);
    // The count over the whole book also finds the broken word once.
    reader.engine->doSearch("hyphen");
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, WaitMs);
    QCOMPARE(results.first().first().toInt(), 1);
}

void TestPdfDocumentDataModel::rangesMarkOnlyTheCurrentHit()
{
    Reader reader;
    reader.open(path("search.pdf"));
    reader.model->setSearchString("lorem", 1);
    reader.model->pointTheNextResult();
    QCOMPARE(describe(reader.model->pointTheNextResult()), QStringLiteral("1:12"));
    // After two steps the current hit is 1:12, and only that range carries the marker.
    QCOMPARE(describe(reader.model->textRangeSet(1)), QStringLiteral("0+5 12+5*"));
    // The same position on another page is not the current hit.
    QCOMPARE(describe(reader.model->textRangeSet(5)), QStringLiteral("0+5 12+5"));
    QCOMPARE(describe(reader.model->textRangeSet(0)), QString());
    // An empty search string gives no ranges.
    reader.model->setSearchString("", 1);
    QCOMPARE(describe(reader.model->textRangeSet(1)), QString());
}

void TestPdfDocumentDataModel::textsOfNoDocumentAreNotKept()
{
    // Hits asked for before the document is ready find nothing, and that
    // nothing is not kept for later.
    Reader reader;
    // No document is open yet.
    reader.model->setSearchString("lorem", 1);
    QCOMPARE(describe(reader.model->textRangeSet(1)), QString());
    reader.open(path("search.pdf"));
    QCOMPARE(describe(reader.model->textRangeSet(1)), QStringLiteral("0+5 12+5"));
}

void TestPdfDocumentDataModel::textsClearedWhenAFileIsSet()
{
    Reader reader;
    reader.open(path("search.pdf"));
    reader.model->setSearchString("ipsum", 1);
    // "ipsum" starts at 6 in "Lorem ipsum lorem".
    QCOMPARE(describe(reader.model->textRangeSet(1)), QStringLiteral("6+5"));
    // No clearCache by the scene: opening the other file alone drops the
    // texts of the first.
    reader.open(path("other.pdf"));
    // In the other book page 1 is "Ipsum only", so a hit at 0; kept texts of the first book would
    // still give 6+5.
    QCOMPARE(describe(reader.model->textRangeSet(1)), QStringLiteral("0+5"));
}

void TestPdfDocumentDataModel::count()
{
    Reader reader;
    reader.open(path("search.pdf"));
    QSignalSpy results(reader.engine, &PdfSearchEngine::searchResults);
    reader.engine->doSearch("lorem");
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, WaitMs);
    // The first argument of searchResults is the book's hit total: 2 + 1 + 2 = 5 for "lorem".
    // takeFirst empties the spy before the next count.
    QCOMPARE(results.takeFirst().first().toInt(), 5);
    reader.engine->doSearch("aa");
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, WaitMs);
    // Overlapping hits count, so "aa" in "aaaa" gives 3.
    QCOMPARE(results.takeFirst().first().toInt(), 3);
    reader.engine->doSearch("");
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, WaitMs);
    // An empty search still reports, with 0.
    QCOMPARE(results.takeFirst().first().toInt(), 0);
}

void TestPdfDocumentDataModel::newSearchCancelsTheRunningOne()
{
    Reader reader;
    reader.open(path("long.pdf"));
    QSignalSpy results(reader.engine, &PdfSearchEngine::searchResults);
    reader.engine->doSearch("lorem");
    reader.engine->doSearch("dolor");
    // The "lorem" count is cancelled by the next search, so only one result comes.
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, WaitMs);
    // The repeated sentence holds "dolor" once and "lorem" twice, so 3000 is the "dolor" count,
    // not a leftover "lorem" one.
    QCOMPARE(results.first().first().toInt(), 3000);
    // The cancelled count's result, had it finished, would have come by now.
    reader.engine->doSearch("amet");
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 2, WaitMs);
    QCOMPARE(results.at(1).first().toInt(), 3000);
}

void TestPdfDocumentDataModel::newFileCancelsTheCount()
{
    Reader reader;
    reader.open(path("long.pdf"));
    QSignalSpy results(reader.engine, &PdfSearchEngine::searchResults);
    reader.engine->doSearch("lorem");
    // Opening another file cancels the long book's count; the one result is "ipsum" in the
    // three-page book.
    reader.open(path("other.pdf"));
    reader.engine->doSearch("ipsum");
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, WaitMs);
    QCOMPARE(results.first().first().toInt(), 1);
    // While pages are being counted, the GUI thread's own reads go on.
    reader.engine->doSearch("x");
    reader.model->setSearchString("ipsum", 0);
    QCOMPARE(describe(reader.model->pointTheNextResult()), QStringLiteral("1:0"));
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 2, WaitMs);
}

void TestPdfDocumentDataModel::bookSwitchAndCloseCancelTheCount()
{
    // Both ways of leaving the long book are tried: closing it and switching back to the book
    // opened first.
    for (bool close : {false, true}) {
        Reader reader;
        reader.open(path("other.pdf"));
        reader.open(path("long.pdf"));
        QSignalSpy results(reader.engine, &PdfSearchEngine::searchResults);
        reader.engine->doSearch("lorem");
        QVERIFY(!reader.engine->isCancelled());
        if (close)
            QVERIFY(reader.provider->closeActiveBook());
        else
            QVERIFY(!reader.provider->switchToBook(path("other.pdf")));
        QVERIFY(reader.engine->isCancelled());
        // Nothing of the long book's count arrives; the next count does.
        reader.provider->setFilename(path("other.pdf"));
        reader.model->updateModel();
        reader.engine->doSearch("ipsum");
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, WaitMs);
        QCOMPARE(results.first().first().toInt(), 1);
    }
}

// Removing the model or the provider first during a long count, then the rest, must end within
// five seconds, so the count has to stop rather than finish the book.
void TestPdfDocumentDataModel::shutdownDuringCount()
{
    for (bool modelFirst : {true, false}) {
        auto reader = std::make_unique<Reader>();
        reader->open(path("long.pdf"));
        QSignalSpy results(reader->engine, &PdfSearchEngine::searchResults);
        reader->engine->doSearch("lorem");
        // Gives the count time to begin before the teardown.
        QTest::qWait(20);
        QElapsedTimer timer;
        timer.start();
        if (modelFirst)
            reader->model.reset(); // as the application object deletes it
        else
            reader->provider.reset();
        reader.reset();
        // One page at most, not the whole book's count.
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    }
}

void TestPdfDocumentDataModel::highlightArithmetic_data()
{
    // text is a hit's rectangle in page units, and page is the page's width and height.
    QTest::addColumn<QRectF>("text");
    QTest::addColumn<QSizeF>("page");
    QTest::addColumn<bool>("current");
    QTest::addColumn<QRectF>("expected");

    // The rectangle grows by 1 unit left and right and by 2 units up, with its height 2 larger,
    // and is then divided by the page size. (99, 198, 52, 12) over 500 × 1000 gives 0.198, 0.198,
    // 0.104, 0.012.
    QTest::newRow("other hit") << QRectF(100, 200, 50, 10) << QSizeF(500, 1000) << false
                               << QRectF(0.198, 0.198, 0.104, 0.012);
    // The current hit's x is 1000 larger, the rest unchanged.
    QTest::newRow("current hit") << QRectF(100, 200, 50, 10) << QSizeF(500, 1000) << true
                                 << QRectF(1000.198, 0.198, 0.104, 0.012);
    // Nothing is clamped: (-1, -2, 12, 12) over 100 × 200 gives -0.01, -0.01, 0.12, 0.06.
    QTest::newRow("top-left corner") << QRectF(0, 0, 10, 10) << QSizeF(100, 200) << false
                                     << QRectF(-0.01, -0.01, 0.12, 0.06);
}

void TestPdfDocumentDataModel::highlightArithmetic()
{
    QFETCH(QRectF, text);
    QFETCH(QSizeF, page);
    QFETCH(bool, current);
    QFETCH(QRectF, expected);
    const QRectF rect = PdfiumFrontController::highlightRect(text, page.width(), page.height(), current);
    // The values come from division, so they are compared within 1e-9 rather than exactly.
    QVERIFY2(qAbs(rect.x() - expected.x()) < 1e-9, qPrintable(QString::number(rect.x(), 'g', 12)));
    QVERIFY(qAbs(rect.y() - expected.y()) < 1e-9);
    QVERIFY(qAbs(rect.width() - expected.width()) < 1e-9);
    QVERIFY(qAbs(rect.height() - expected.height()) < 1e-9);
}

void TestPdfDocumentDataModel::highlightsOfAPage()
{
    Reader reader;
    reader.open(path("search.pdf"));
    reader.model->setSearchString("lorem", 1);
    QCOMPARE(describe(reader.model->pointTheNextResult()), QStringLiteral("1:0"));
    QSignalSpy changed(reader.model.get(), &QAbstractItemModel::dataChanged);
    // The page is named by its image URL here; the change comes back on row 1 with the
    // highlightFlag role alone.
    reader.provider->makeTheHighlightings("image://pdf/1_1");
    QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), WaitMs);
    QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
    QCOMPARE(changed.first().at(2).value<QVector<int>>(), QVector<int>{258});
    QVariantList entries = reader.provider->getHighlightRectangles("1_1");
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0).toMap().value("searchPos").toInt(), 0);
    QCOMPARE(entries.at(1).toMap().value("searchPos").toInt(), 12);
    // The current hit, at 0, is shifted past CurrentHitOffset; the other hit keeps a normalised x
    // below 1.
    QVERIFY(entries.at(0).toMap().value("rect").toRectF().x() > PdfiumFrontController::CurrentHitOffset);
    QVERIFY(entries.at(1).toMap().value("rect").toRectF().x() < 1);

    // No hits any more: the page's entry goes.
    reader.model->setSearchString("zzz", 1);
    // With no hits, the page's entry is gone when this call returns, with no wait.
    reader.provider->makeTheHighlightingsUint(1);
    QVERIFY(reader.provider->getHighlightRectangles("1_1").isEmpty());
    reader.model->setSearchString("lorem", 1);
    reader.provider->makeTheHighlightingsUint(1);
    // Fresh hits come back only after the worker has run, hence the wait.
    QTRY_COMPARE_WITH_TIMEOUT(reader.provider->getHighlightRectangles("1_1").size(), 2, WaitMs);
    reader.provider->clearHighlightingsCache();
    QVERIFY(reader.provider->getHighlightRectangles("1_1").isEmpty());
}

QTEST_GUILESS_MAIN(TestPdfDocumentDataModel)
#include "tst_pdfdocumentdatamodel.moc"
