// The engine wrapper over real files: load statuses, rendered sizes and
// pixels, text, character boxes, links and the outline.

#include "capturedlog.h"
#include "pdfiumglobal.h"
#include "pdfwriter.h"
#include "qpdfium.h"
#include "testpdfs.h"

#include <QDir>
#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using Entry = PdfWriter::OutlineEntry;
using Target = PdfWriter::OutlineTarget;

Entry entry(const QString& title, Target target, int page = 0, std::vector<Entry> children = {})
{
    Entry e;
    e.title = title;
    e.target = target;
    e.page = page;
    e.children = std::move(children);
    if (target == Target::Uri)
        e.address = QStringLiteral("https://example.org/");
    if (target == Target::Launch)
        e.address = QStringLiteral("other.pdf");
    return e;
}

// A long title as its first and last three characters and its length.
QString shortTitle(const QString& title)
{
    return title.size() <= 64 ? title : title.left(3) + '~' + title.right(3) + '#' + QString::number(title.size());
}

// "title@page" per item, children in brackets; long titles as shortTitle.
QString describe(const QStandardItemModel& model, const QStandardItem* parent = nullptr)
{
    QStringList parts;
    // A null parent means the model's top level; otherwise the rows are the parent item's
    // children.
    const int rows = parent ? parent->rowCount() : model.rowCount();
    for (int row = 0; row < rows; ++row) {
        const QStandardItem* item = parent ? parent->child(row) : model.item(row);
        // The expected strings show the UserRole value as a 1-based page number, and as 0 for an
        // entry that has no destination.
        QString part = shortTitle(item->text()) + '@' + item->data(Qt::UserRole).toString();
        // Recurses once per outline level, which is fine for the shallow outlines compared here.
        if (item->hasChildren())
            part += '[' + describe(model, item) + ']';
        parts << part;
    }
    // An empty model gives an empty string, which is what the "no outline" row expects.
    return parts.join(',');
}

// A file of the given objects, numbered from 1, the first being the
// catalogue: for structures no sane writer makes.
bool writeObjects(const QString& path, const QVector<QByteArray>& bodies)
{
    QByteArray pdf("%PDF-1.7\n");
    QVector<qint64> offsets;
    for (const QByteArray& body : bodies) {
        // The offset is taken before the object's text is appended, so the xref entry points at "N
        // 0 obj"; after the append, offsets.size() is also that object's number, 1 for the first
        // body.
        offsets.append(pdf.size());
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    }
    // The byte position of "xref" itself, which startxref must name at the end of the file.
    const qint64 xref = pdf.size();
    // The subsection starts at object 0 and counts one more than the bodies, because object 0 is
    // the free-list head.
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (qint64 offset : qAsConst(offsets))
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    // /Root is always object 1, so the first body must be the catalogue.
    pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    QFile file(path);
    // Fails if the file cannot be opened or if fewer bytes are written than were built.
    return file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size();
}

// A one-page file whose outline is a single chain of `depth` entries, each
// the only child of the one before.
bool writeNestedOutline(const QString& path, int depth)
{
    // Objects 1 to 4 are the catalogue, the page tree, the single page and the outline root, so
    // outline entries start at object 5.
    QVector<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        "<< /Type /Outlines /First 5 0 R /Last 5 0 R /Count " + QByteArray::number(depth) + " >>",
    };
    for (int level = 0; level < depth; ++level) {
        // Level k is object 5 + k; with depth 3 the entries are objects 5, 6 and 7.
        const int number = 5 + level;
        // Level 0's parent is the outline root (object 4) and each deeper level's parent is the
        // object before it; every entry points at page object 3.
        QByteArray body = "<< /Title (L" + QByteArray::number(level) + ") /Parent "
                          + QByteArray::number(level == 0 ? 4 : number - 1) + " 0 R /Dest [3 0 R /Fit]";
        // Only the deepest level has no /First, /Last or /Count, which ends the chain.
        if (level + 1 < depth)
            body += " /First " + QByteArray::number(number + 1) + " 0 R /Last " + QByteArray::number(number + 1)
                    + " 0 R /Count 1";
        objects.append(body + " >>");
    }
    return writeObjects(path, objects);
}

// Guards a load that could wait on a FIFO for a writer: once a few seconds
// have passed, it opens the FIFO's other end and closes it again, so such a
// load reads an empty file and the test fails by its comparison instead of
// hanging until the run's time limit. Does nothing for any other path.
class FifoReleaser final
{
public:
    // Stats the path once: for a missing path or anything but a FIFO, no thread is started, so the
    // destructor has nothing to join.
    explicit FifoReleaser(const QString& path)
    {
        const QByteArray name = QFile::encodeName(path);
        struct stat info;
        if (::stat(name.constData(), &info) != 0 || !S_ISFIFO(info.st_mode))
            return;
        // The name is captured by value; the thread also uses this object's members, so the object
        // must outlive the thread, which the destructor guarantees by joining.
        m_thread = std::thread([this, name] {
            using namespace std::chrono_literals;
            std::unique_lock<std::mutex> lock(m_mutex);
            // The first attempt waits five seconds, to give a load that is not blocked time to
            // finish.
            auto wait = 5s;
            // Read and write at once never blocks; a reader waiting in open
            // goes on, and reads the end of the file once this end closes.
            while (!m_cancelled.wait_for(lock, wait, [this] { return m_done; })) {
                const int fd = ::open(name.constData(), O_RDWR | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
                // Later attempts come every second until the destructor sets m_done.
                wait = 1s;
            }
        });
    }
    // m_done is set under the mutex, so the thread either sees it before it waits or is woken by
    // the notify; setting it without the lock could lose the wakeup and add one more full wait.
    ~FifoReleaser()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_cancelled.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    // Copying is deleted because the thread holds this object's address.
    FifoReleaser(const FifoReleaser&) = delete;
    FifoReleaser& operator=(const FifoReleaser&) = delete;

private:
    // Guards m_done between the test thread and the releaser thread.
    std::mutex m_mutex;
    std::condition_variable m_cancelled;
    bool m_done = false;
    // Left empty unless the path was a FIFO.
    std::thread m_thread;
};

// Follows the first child at each level, starting from the first top-level item; an empty model
// gives 0, and the single chain built by writeNestedOutline gives its full kept depth.
int outlineDepth(const QStandardItemModel& model)
{
    int depth = 0;
    for (const QStandardItem* item = model.item(0); item; item = item->child(0))
        ++depth;
    return depth;
}

} // namespace

using Outline = std::vector<Entry>;
// Registers Outline as a metatype so QTest::addColumn and QFETCH can carry it as row data.
Q_DECLARE_METATYPE(Outline)

class TestQPdfium : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void loadStatus_data();
    void loadStatus();
    void goodFileAfterPasswordFile_data();
    void goodFileAfterPasswordFile();
    void imageSize_data();
    void imageSize();
    void imageBytes();
    void text();
    void topLeftCharacterRect();
    void textRectsOfAnyRange_data();
    void textRectsOfAnyRange();
    void linkAtPoint_data();
    void linkAtPoint();
    void contentModel_data();
    void contentModel();
    void deeplyNestedOutline();
    void documentsAreClosed();

private:
    // Every file the tests use lives in the temporary directory.
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // QTemporaryDir removes the directory and its files when the test object is destroyed.
    QTemporaryDir m_dir;
};

void TestQPdfium::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Every test assumes the engine is set up before any document is opened.
    QVERIFY(PdfiumGlobal::isInitialized());
    QVERIFY(TestPdfs::writeSample(path("sample.pdf")));
    // locked.pdf is sample.pdf encrypted; goodFileAfterPasswordFile opens it with "secret".
    QVERIFY(TestPdfs::encrypt(path("sample.pdf"), path("locked.pdf")));
    QFile text(path("notes.txt"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("These are plain notes, not a PDF file.\n");
    text.close();
    QVERIFY(TestPdfs::writeWithoutPages(path("no-pages.pdf")));
    // Page trees that name pages the engine cannot give: a count without
    // kids, and a kid that is no page at all.
    QVERIFY(writeObjects(path("count-without-kids.pdf"),
                         {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 3 >>"}));
    // The third object is the integer 42, not a page dictionary.
    QVERIFY(writeObjects(path("kid-not-a-page.pdf"),
                         {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "42"}));
    QVERIFY(QDir(m_dir.path()).mkdir("folder.pdf"));
    // mkfifo returns 0 on success; fifo.pdf has a PDF name but is no regular file.
    QCOMPARE(::mkfifo(QFile::encodeName(path("fifo.pdf")).constData(), 0600), 0);
    // Installed last; each test then calls take() to drop earlier lines before it compares the
    // log.
    CapturedLog::install();
}

void TestQPdfium::cleanupTestCase()
{
    CapturedLog::uninstall();
}

void TestQPdfium::loadStatus_data()
{
    QTest::addColumn<QString>("file");
    // The expected return value of loadFile; a failed load logs a line that repeats this number.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("logLine");

    // A missing file fails with 5 and logs nothing.
    QTest::newRow("missing file") << "missing.pdf" << 5 << QString();
    QTest::newRow("text file") << "notes.txt" << 2 << "Pdf file loading error: 2";
    QTest::newRow("password file") << "locked.pdf" << 3 << "Pdf file loading error: 3";
    QTest::newRow("good file") << "sample.pdf" << 0 << QString();
    // A book has a first page.
    QTest::newRow("no pages") << "no-pages.pdf" << 2 << "Pdf file loading error: 2";
    QTest::newRow("page count without pages") << "count-without-kids.pdf" << 2 << "Pdf file loading error: 2";
    QTest::newRow("page tree without a page") << "kid-not-a-page.pdf" << 2 << "Pdf file loading error: 2";
    // Only a regular file is read.
    QTest::newRow("folder named like a PDF") << "folder.pdf" << 1 << "Pdf file loading error: 1";
    QTest::newRow("FIFO named like a PDF") << "fifo.pdf" << 1 << "Pdf file loading error: 1";
}

void TestQPdfium::loadStatus()
{
    QFETCH(QString, file);
    QFETCH(int, status);
    QFETCH(QString, logLine);

    // Clears lines left by earlier rows so that only this load's messages are compared.
    CapturedLog::take();
    QPdfium document;
    // A wrapper that has loaded nothing reports -1.
    QCOMPARE(document.status(), -1);
    {
        // The releaser's scope ends right after the load, so its thread is joined before the
        // checks below run.
        FifoReleaser releaser(path(file));
        QCOMPARE(document.loadFile(path(file), QString()), status);
    }
    QCOMPARE(document.status(), status);
    QCOMPARE(document.isValid(), status == 0);
    // The sample file has 12 pages; any failed load leaves zero.
    QCOMPARE(document.pageCount(), status == 0 ? 12 : 0);
    // A failed load must leave no engine document open.
    QCOMPARE(PdfiumGlobal::openDocumentCount(), status == 0 ? 1 : 0);
    // The file name is kept even when the load fails.
    QCOMPARE(document.fileName(), path(file));
    QCOMPARE(CapturedLog::take(), logLine.isEmpty() ? QStringList() : QStringList{logLine});

    // A document that did not load has no pages to speak of.
    if (status != 0) {
        // Asking a failed document for page 0 must still give a usable, empty page.
        const QPdfiumPage page = document.page(0);
        QCOMPARE(page.width(), 0.0);
        QVERIFY(page.image(1.0).isNull());
        QCOMPARE(page.text(), QString());
        QCOMPARE(page.getLinkAtPoint(QPoint(150, 310)), QString());
        QStandardItemModel model;
        QVERIFY(!document.fillContentModel(&model));
    }
}

void TestQPdfium::goodFileAfterPasswordFile_data()
{
    QTest::addColumn<bool>("sameWrapper");
    QTest::newRow("same wrapper") << true;
    QTest::newRow("new wrapper") << false;
}

void TestQPdfium::goodFileAfterPasswordFile()
{
    QFETCH(bool, sameWrapper);
    // The engine's last error still says "password" after the next success.
    QPdfium locked;
    // With no password the encrypted file fails with 3, succeeds with "secret", and fails with 3
    // again, so the engine's last failure concerns a password just before sample.pdf is loaded.
    QCOMPARE(locked.loadFile(path("locked.pdf"), QString()), 3);
    QCOMPARE(locked.loadFile(path("locked.pdf"), "secret"), 0);
    QCOMPARE(locked.loadFile(path("locked.pdf"), QString()), 3);
    CapturedLog::take();
    QPdfium other;
    // Runs the good load either on the wrapper that just failed or on a fresh one.
    QPdfium& document = sameWrapper ? locked : other;
    QCOMPARE(document.loadFile(path("sample.pdf"), QString()), 0);
    QVERIFY(document.isValid());
    QCOMPARE(document.pageCount(), 12);
    // The successful load must log nothing, even though the engine still holds the earlier
    // password failure.
    QCOMPARE(CapturedLog::take(), QStringList());
}

void TestQPdfium::imageSize_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSize>("size");

    // The image size is the page size in points times the scale: 612 × 792 at 1.0, and 918 × 1188
    // at 1.5.
    QTest::newRow("1.0") << 0 << 1.0 << QSize(612, 792);
    QTest::newRow("1.5") << 0 << 1.5 << QSize(918, 1188);
    // 612 × 0.333 = 203.796 and 792 × 0.333 = 263.736, which give 203 × 263: fractions are
    // truncated, not rounded.
    QTest::newRow("0.333 truncates") << 0 << 0.333 << QSize(203, 263);
    QTest::newRow("landscape page") << 1 << 1.0 << QSize(842, 595);
    QTest::newRow("zero scale") << 0 << 0.0 << QSize();
    QTest::newRow("negative scale") << 0 << -1.0 << QSize();
    QTest::newRow("not a number") << 0 << std::nan("") << QSize();
    QTest::newRow("infinite") << 0 << std::numeric_limits<double>::infinity() << QSize();
    // 612 × 1e10 does not fit in an int.
    QTest::newRow("beyond int") << 0 << 1e10 << QSize();
    // 40.0 would give 24480 × 31680, which is refused.
    QTest::newRow("side too long") << 0 << 40.0 << QSize();
    // 13.0 would give 7956 × 10296, which is smaller on each side than at 40.0 but is still
    // refused, for its total pixel count.
    QTest::newRow("too many pixels") << 0 << 13.0 << QSize();
    // Valid indexes are 0 to 11, so 12 is just past the end.
    QTest::newRow("page outside the document") << 12 << 1.0 << QSize();
    QTest::newRow("negative page") << -1 << 1.0 << QSize();
}

void TestQPdfium::imageSize()
{
    QFETCH(int, page);
    QFETCH(double, scale);
    QFETCH(QSize, size);

    QPdfium document(path("sample.pdf"), QString());
    QVERIFY(document.isValid());
    const QImage image = document.page(page).image(scale);
    // QSize() is invalid, so those rows expect a null image.
    QCOMPARE(image.isNull(), !size.isValid());
    if (size.isValid()) {
        QCOMPARE(image.size(), size);
        QCOMPARE(image.format(), QImage::Format_RGBA8888);
    }
}

void TestQPdfium::imageBytes()
{
    QPdfium document(path("sample.pdf"), QString());
    const QImage image = document.page(0).image(1.0);
    QCOMPARE(image.size(), QSize(612, 792));

    // Bytes in memory, red first: a swapped byte order would give blue.
    auto bytesAt = [&](int x, int y) {
        // RGBA8888 uses 4 bytes per pixel, so pixel x starts at byte 4·x of its row.
        const uchar* pixel = image.constScanLine(y) + 4 * x;
        return QVector<int>{pixel[0], pixel[1], pixel[2], pixel[3]};
    };
    const QVector<int> red{255, 0, 0, 255};
    const QVector<int> white{255, 255, 255, 255};
    // Rows run from the top, so y 791 is the page's bottom edge; the red checks lie in a block at
    // the bottom-left spanning x 0–99 and y 700–791.
    QCOMPARE(bytesAt(0, 791), red);
    QCOMPARE(bytesAt(50, 742), red);
    QCOMPARE(bytesAt(99, 700), red);
    // Nothing is drawn elsewhere: the page shows opaque white.
    QCOMPARE(bytesAt(150, 791), white);
    QCOMPARE(bytesAt(50, 650), white);
    QCOMPARE(bytesAt(611, 400), white);
    QCOMPARE(bytesAt(611, 0), white);

    // The empty page is white throughout.
    const QImage empty = document.page(2).image(0.5);
    QVERIFY(!empty.isNull());
    // Steps of 37 rows and 29 columns sample a grid instead of visiting every pixel.
    for (int y = 0; y < empty.height(); y += 37) {
        for (int x = 0; x < empty.width(); x += 29)
            QCOMPARE(empty.pixel(x, y), qRgba(255, 255, 255, 255));
    }
}

void TestQPdfium::text()
{
    QPdfium document(path("sample.pdf"), QString());
    QPdfiumPage page = document.page(0);
    QCOMPARE(page.pageIndex(), 0);
    QCOMPARE(page.countChars(), 5);
    QCOMPARE(page.text(), QStringLiteral("Hello"));
    // text(start, count): characters 1 to 3 of "Hello".
    QCOMPARE(page.text(1, 3), QStringLiteral("ell"));
    // A count past the end is cut to the characters that exist: start 3 leaves "lo".
    QCOMPARE(page.text(3, 100), QStringLiteral("lo"));
    // A start equal to the character count, a negative start and a zero count all give an empty
    // string.
    QCOMPARE(page.text(5, 2), QString());
    QCOMPARE(page.text(-1, 2), QString());
    QCOMPARE(page.text(0, 0), QString());

    page = document.page(1);
    QCOMPARE(page.text(), QStringLiteral("Second page"));

    // A page without text gives nothing, not garbage.
    page = document.page(2);
    QCOMPARE(page.countChars(), 0);
    QCOMPARE(page.text(), QString());
    QCOMPARE(page.text(0, 10), QString());

    // Page 40 does not exist; countChars gives -1 here, which tells it apart from page 2's 0.
    page = document.page(40);
    QCOMPARE(page.countChars(), -1);
    QCOMPARE(page.text(), QString());
    QVERIFY(page.getTextRects(0, 1).isEmpty());
}

void TestQPdfium::topLeftCharacterRect()
{
    QPdfium document(path("sample.pdf"), QString());
    const QPdfiumPage page = document.page(0);
    // Character 0 is the "H" of "Hello".
    const QVector<QRectF> rects = page.getTextRects(0, 1);
    QCOMPARE(rects.size(), 1);
    const QRectF h = rects.first();
    // "H" at 12 pt with its baseline 20 points below the top edge.
    QVERIFY2(h.x() >= 9 && h.x() <= 12, qPrintable(QString::number(h.x())));
    QVERIFY2(h.y() >= 8 && h.y() <= 20, qPrintable(QString::number(h.y())));
    QVERIFY2(h.height() > 5 && h.height() < 14, qPrintable(QString::number(h.height())));
    QVERIFY2(h.width() > 5 && h.width() < 12, qPrintable(QString::number(h.width())));
    // The whole word is one run on one line.
    const QVector<QRectF> word = page.getTextRects(0, 5);
    QCOMPARE(word.size(), 1);
    QVERIFY(word.first().width() > h.width() * 3);
}

void TestQPdfium::textRectsOfAnyRange_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("sameAsCount"); // -1: no rectangles at all

    // With start 1 or more, start + INT_MAX overflows an int, so these rows probe the range
    // arithmetic.
    const int huge = std::numeric_limits<int>::max();
    QTest::newRow("exact") << 1 << 4 << 4;
    QTest::newRow("count past the end") << 1 << 100 << 4;
    // Expected to match count 4, the characters from 1 to the end.
    QTest::newRow("largest count") << 1 << huge << 4;
    QTest::newRow("largest count from the last character") << 4 << huge << 1;
    QTest::newRow("start past the end") << 5 << huge << -1;
    QTest::newRow("negative start") << -1 << huge << -1;
    // INT_MIN as start gives no rectangles.
    QTest::newRow("smallest start") << std::numeric_limits<int>::min() << huge << -1;
    // -1 asks for every character from start; any other negative count for none.
    QTest::newRow("all") << 1 << -1 << 4;
    QTest::newRow("all from the last character") << 4 << -1 << 1;
    QTest::newRow("all from past the end") << 5 << -1 << -1;
    QTest::newRow("zero count") << 1 << 0 << -1;
    QTest::newRow("count -2") << 1 << -2 << -1;
    QTest::newRow("smallest count") << 1 << std::numeric_limits<int>::min() << -1;
}

void TestQPdfium::textRectsOfAnyRange()
{
    QFETCH(int, start);
    QFETCH(int, count);
    QFETCH(int, sameAsCount);
    // Page 0's text is "Hello": whatever range is asked for, the answer is
    // that of the characters that exist.
    QPdfium document(path("sample.pdf"), QString());
    const QPdfiumPage page = document.page(0);
    QCOMPARE(page.countChars(), 5);
    const QVector<QRectF> rects = page.getTextRects(start, count);
    if (sameAsCount < 0) {
        QVERIFY(rects.isEmpty());
    } else {
        // All of "Hello" is on one line, so any non-empty range yields a single rectangle.
        QCOMPARE(rects.size(), 1);
        // The odd range must give exactly what the in-range request gives.
        QCOMPARE(rects, page.getTextRects(start, sameAsCount));
    }
}

void TestQPdfium::linkAtPoint_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QString>("address");

    QTest::newRow("web link") << QPoint(150, 310) << TestPdfs::webAddress();
    // (101, 329) is still inside the web link's area, while (150, 295) below is outside it.
    QTest::newRow("web link corner") << QPoint(101, 329) << TestPdfs::webAddress();
    // Internal and launch links give an empty string: only web addresses are returned.
    QTest::newRow("internal link") << QPoint(150, 210) << QString();
    QTest::newRow("launch link") << QPoint(150, 110) << QString();
    QTest::newRow("outside every link") << QPoint(500, 500) << QString();
    QTest::newRow("just below the web link") << QPoint(150, 295) << QString();
}

void TestQPdfium::linkAtPoint()
{
    QFETCH(QPoint, point);
    QFETCH(QString, address);
    QPdfium document(path("sample.pdf"), QString());
    QCOMPARE(document.page(0).getLinkAtPoint(point), address);
}

void TestQPdfium::contentModel_data()
{
    QTest::addColumn<Outline>("outline");
    QTest::addColumn<bool>("circular");
    QTest::addColumn<QString>("expected");

    // Entry pages are 0-based and the model's are 1-based: "Chapter 1" on page 0 shows as "@1",
    // and "1.2.1" on page 6 as "@7".
    const Outline nested{
        entry("Chapter 1", Target::Page, 0,
              {entry("1.1", Target::Page, 2), entry("1.2", Target::GoToAction, 5, {entry("1.2.1", Target::Page, 6)})}),
        entry("Chapter 2", Target::GoToAction, 9),
    };
    QTest::newRow("nested") << nested << false << "Chapter 1@1[1.1@3,1.2@6[1.2.1@7]],Chapter 2@10";
    // A circular outline must yield each entry once, with the same result as the plain one.
    QTest::newRow("circular outline is read once") << nested << true
                                                   << "Chapter 1@1[1.1@3,1.2@6[1.2.1@7]],Chapter 2@10";
    // The untitled entry and A.2 after it are dropped from A's children, but the top level goes on
    // with B.
    QTest::newRow("untitled entry ends its level")
        << Outline{entry("A", Target::Page, 1, {entry("A.1", Target::Page, 2), entry("", Target::None),
                                                 entry("A.2", Target::Page, 3)}),
                   entry("B", Target::Page, 4)}
        << false << "A@2[A.1@3],B@5";
    // Web and launch entries are dropped; only the page entry stays.
    QTest::newRow("web and launch entries are left out")
        << Outline{entry("Site", Target::Uri), entry("Run", Target::Launch), entry("Last", Target::Page, 7)} << false
        << "Last@8";
    // An entry without a destination is kept, with 0 as its page.
    QTest::newRow("entry without destination") << Outline{entry("Nowhere", Target::None)} << false << "Nowhere@0";
    QTest::newRow("utf-16 titles") << Outline{entry(QString::fromUtf8("Grüße 日本"), Target::Page, 1)} << false
                                   << QString::fromUtf8("Grüße 日本@2");
    // With no outline the model stays empty, yet fillContentModel still returns true.
    QTest::newRow("no outline") << Outline{} << false << QString();

    // Titles are kept to 32768 UTF-16 units, cut without splitting a character.
    const int cap = 32768;
    // 33768 units are cut to the 32768 cap.
    QTest::newRow("over-long title is cut")
        << Outline{entry(QString(cap + 1000, 'y'), Target::Page, 2)} << false << "yyy~yyy#32768@3";
    // The cut also applies to an entry without a destination, and C after it is still read.
    QTest::newRow("over-long title without destination is cut, its level goes on")
        << Outline{entry("A", Target::Page, 1), entry(QString(cap + 1, 'x'), Target::None), entry("C", Target::Page, 3)}
        << false << "A@2,xxx~xxx#32768@0,C@4";
    // 32767 'w' plus é is exactly 32768 units, so it is kept whole and shortTitle ends it with
    // "wwé".
    QTest::newRow("title of exactly the cap is whole")
        << Outline{entry(QString(cap - 1, 'w') + QString::fromUtf8("é"), Target::Page, 1)} << false
        << QString::fromUtf8("www~wwé#32768@2");
    // The emoji takes units 32768 and 32769, so the cap would split it; the title stops at 32767
    // units instead.
    QTest::newRow("cut between the halves of a character")
        << Outline{entry(QString(cap - 1, 'z') + QString::fromUtf8("\U0001F600 tail"), Target::Page, 1)} << false
        << "zzz~zzz#32767@2";
}

void TestQPdfium::contentModel()
{
    QFETCH(Outline, outline);
    QFETCH(bool, circular);
    QFETCH(QString, expected);

    // Hashing the row's data tag gives each row its own file.
    const QString file = path(QStringLiteral("outline-%1.pdf").arg(qHash(QString(QTest::currentDataTag()))));
    PdfWriter writer;
    QVERIFY(writer.open(file));
    writer.setOutline(outline, circular);
    // Ten pages, so entries pointing at pages up to 9 resolve; "Chapter 2" on page 9 shows as
    // "@10".
    for (int i = 0; i < 10; ++i) {
        writer.beginPage();
        writer.endPage();
    }
    QVERIFY(writer.finish());

    QPdfium document(file, QString());
    QStandardItemModel model;
    QVERIFY(document.fillContentModel(&model));
    QCOMPARE(describe(model), expected);
}

void TestQPdfium::deeplyNestedOutline()
{
    // Each level of the outline is a level of the walk and of the item tree;
    // a damaged or hostile file must not be able to exhaust the stack.
    const QString file = path(QStringLiteral("nested-outline.pdf"));
    // 200000 levels of nesting, far deeper than the model keeps.
    QVERIFY(writeNestedOutline(file, 200000));
    QPdfium document(file, QString());
    QVERIFY(document.isValid());
    QStandardItemModel model;
    QVERIFY(document.fillContentModel(&model));
    QCOMPARE(model.item(0)->text(), QStringLiteral("L0"));
    // The only page is page 1 in the model's 1-based numbering.
    QCOMPARE(model.item(0)->data(Qt::UserRole).toInt(), 1);
    // Exactly MaxOutlineDepth levels are kept and the rest are dropped, rather than the load
    // failing.
    QCOMPARE(outlineDepth(model), int(QPdfium::MaxOutlineDepth));
}

void TestQPdfium::documentsAreClosed()
{
    // Earlier tests must have closed every document they opened.
    QCOMPARE(PdfiumGlobal::openDocumentCount(), 0);
    {
        QPdfium first(path("sample.pdf"), QString());
        QPdfium second(path("sample.pdf"), QString());
        QCOMPARE(PdfiumGlobal::openDocumentCount(), 2);
        // Pages replace each other; the handles are closed once each.
        const QPdfiumPage a = first.page(0);
        // b replaces a in first's page, and text is still read from b.
        const QPdfiumPage b = first.page(1);
        QCOMPARE(b.text(), QStringLiteral("Second page"));
        // Loading the encrypted file without a password fails and closes first's previous
        // document.
        first.loadFile(path("locked.pdf"), QString());
        QCOMPARE(PdfiumGlobal::openDocumentCount(), 1);
        // second now holds an open page; reloading must close the old document before keeping the
        // new one, so the count stays 1.
        second.page(3);
        second.loadFile(path("sample.pdf"), QString());
        QCOMPARE(PdfiumGlobal::openDocumentCount(), 1);
    }
    // The destructors close whatever is still open.
    QCOMPARE(PdfiumGlobal::openDocumentCount(), 0);
}

// The tests need no GUI, so Qt's non-GUI main is used.
QTEST_GUILESS_MAIN(TestQPdfium)
#include "tst_qpdfium.moc"
