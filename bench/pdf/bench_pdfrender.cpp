// Rendering speed of the PDF engine as the reader uses it, in the same run as
// poppler's pdftoppm and MuPDF's mutool draw doing the same work: every page
// at 150 dpi written as a raw image file (PPM), one thread, each a process
// of its own whose whole life is timed (start, open, render, write). Our
// side is this program started again to render (--render), with the
// engine's defaults that the rivals share: anti-aliased, images smoothed,
// annotations drawn. The reader's own flags (images not smoothed,
// annotations not drawn) are timed beside it the same way.
//
//     bench_pdfrender [--pages N] [--runs N] [more.pdf ...]
//     bench_pdfrender [--pages N] --write-book book.pdf   (only writes the book)
//
// A book of N pages (200 by default; text and vector shapes) is written with
// the project's PDF writer; further PDF files from the command line or from
// TAMARINDHALL_BENCH_PDFS (colon-separated) are measured too, up to N pages.
// Output files go to /dev/shm when it exists; what the tools print on
// standard error is counted, not shown. The sides run in turn, the order
// turned every round; each figure is the median of the runs.
//
// Goals, on every file: our first page as a process sooner than mutool's,
// pages per second at least pdftoppm's and at least 0.6 times mutool's
// (see MutoolGoal), and page images of the same sizes as pdftoppm's.
// Printed beside: the engine's render alone in this process (no start, no
// file written), the ceiling of any ratio to mutool, and the reader's render
// worker from opening the file to its first page in the cache. Ends with one
// line naming each goal met or missed; exits non-zero when one was missed.

#include "benchbook.h"
#include "benchfigures.h"
#include "benchgoals.h"
#include "pagescache.h"
#include "pdfiumapi.h"
#include "pdfiumfrontcontroller.h"
#include "pdfwriter.h"
#include "qpdfium.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace
{

constexpr double Dpi = 150;
constexpr double Scale = Dpi / 72;
// The engine's render alone, with nothing started and nothing written, runs
// at 1.1 to 1.3 times mutool's pages per second on the benchmark book: the
// ceiling of any process built on it. Ours also starts, turns each RGBA page
// into RGB and writes 6 MB per page, which costs about a third of its time:
// it reaches 0.7 to 1.1 times mutool's. A goal of 0.6 holds that with room
// for the machine's noise, and catches a wrapper or a writer that adds a
// fifth or more.
constexpr double MutoolGoal = 0.6;
// The flags the rivals' defaults match: anti-aliased (the engine's default),
// images smoothed, annotations drawn, on screen rather than for printing.
constexpr int RivalFlags = FPDF_ANNOT | FPDF_REVERSE_BYTE_ORDER;
// The reader's own, as QPdfiumPage::image() renders.
constexpr int ReaderFlags = FPDF_REVERSE_BYTE_ORDER | FPDF_PRINTING | FPDF_RENDER_NO_SMOOTHIMAGE;

BenchGoals goals;

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Lines the tools wrote to standard error (warnings about the files), kept
// out of the figures.
int g_toolWarnings = 0;

// Wall time of one tool run, in milliseconds; -1 when it failed.
double runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    const bool finished = process.waitForFinished(-1);
    const double elapsed = timer.nsecsElapsed() / 1e6;
    const QByteArray warnings = process.readAllStandardError().trimmed();
    if (!warnings.isEmpty())
        g_toolWarnings += warnings.count('\n') + 1;
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1;
    return elapsed;
}

// Width and height from a binary PPM's header; invalid when it is none.
QSize ppmSize(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QSize();
    const QList<QByteArray> fields = file.read(64).simplified().split(' ');
    if (fields.size() < 3 || fields.at(0) != "P6")
        return QSize();
    return QSize(fields.at(1).toInt(), fields.at(2).toInt());
}

// pdftoppm's page files ("prefix-007.ppm"), in page order.
QStringList popplerPages(const QString& dir, const QString& prefix)
{
    QStringList files = QDir(dir).entryList({prefix + QStringLiteral("-*.ppm")}, QDir::Files);
    std::sort(files.begin(), files.end(), [&prefix](const QString& a, const QString& b) {
        return a.mid(prefix.size() + 1).section(QLatin1Char('.'), 0, 0).toInt()
               < b.mid(prefix.size() + 1).section(QLatin1Char('.'), 0, 0).toInt();
    });
    return files;
}

bool toolExists(const QString& program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

struct Figures
{
    QString name;
    double allPagesMs = -1; // best of the runs
    double firstPageMs = -1;
    int pages = 0;
    double pagesPerSecond() const { return allPagesMs > 0 ? pages * 1000.0 / allPagesMs : 0; }
};

void printRow(const Figures& figures)
{
    if (figures.allPagesMs < 0) {
        out() << QStringLiteral("  %1  not available\n").arg(figures.name, -40);
        return;
    }
    out() << QStringLiteral("  %1 %2 pages/s   (%3 pages in %4 ms; first page %5 ms)\n")
                 .arg(figures.name, -40)
                 .arg(figures.pagesPerSecond(), 8, 'f', 1)
                 .arg(figures.pages)
                 .arg(figures.allPagesMs, 0, 'f', 0)
                 .arg(figures.firstPageMs, 0, 'f', 1);
    out().flush();
}

// A binary PPM of the page, written as the tools write theirs: the pixels
// packed into one buffer and written at once.
bool writePpm(const QImage& image, const QString& path)
{
    const QByteArray header = QStringLiteral("P6\n%1 %2\n255\n").arg(image.width()).arg(image.height()).toLatin1();
    const int rowBytes = image.width() * 3;
    QByteArray data(header.size() + rowBytes * image.height(), Qt::Uninitialized);
    std::copy(header.begin(), header.end(), data.begin());
    char* to = data.data() + header.size();
    const bool rgba = image.format() == QImage::Format_RGBA8888 || image.format() == QImage::Format_RGBX8888;
    const QImage converted = rgba ? image : image.convertToFormat(QImage::Format_RGBX8888);
    // Sizes read once: QImage's are calls into the library, too slow per pixel.
    const int width = converted.width();
    const int height = converted.height();
    for (int y = 0; y < height; ++y) {
        const uchar* from = converted.constScanLine(y);
        for (int x = 0; x < width; ++x, from += 4) {
            *to++ = char(from[0]);
            *to++ = char(from[1]);
            *to++ = char(from[2]);
        }
    }
    QFile ppm(path);
    return ppm.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && ppm.write(data) == data.size();
}

// Renders the first `pages` pages of the file one after another on this
// thread, each written to "<prefix>-<index>.ppm" (nothing written when the
// prefix is empty); false on any failure. With the reader's flags through
// the reader's engine wrapper, with the rivals' straight through the engine,
// the image made the same way.
bool renderPages(const QString& file, int pages, const QString& prefix, bool readerFlags)
{
    const auto write = [&prefix](const QImage& image, int index) {
        return prefix.isEmpty() || writePpm(image, QStringLiteral("%1-%2.ppm").arg(prefix).arg(index));
    };
    if (readerFlags) {
        QPdfium document(file, QString());
        if (!document.isValid())
            return false;
        for (int i = 0; i < pages; ++i) {
            const QImage image = document.page(i).image(Scale);
            if (image.isNull() || !write(image, i))
                return false;
        }
        return true;
    }
    FPDF_DOCUMENT document = FPDF_LoadDocument(file.toUtf8().constData(), "");
    if (!document)
        return false;
    bool rendered = true;
    for (int i = 0; rendered && i < pages; ++i) {
        FPDF_PAGE page = FPDF_LoadPage(document, i);
        // Truncated as the wrapper does, a hair below a whole number counting as it.
        const int width = page ? static_cast<int>(FPDF_GetPageWidth(page) * Scale + 1e-6) : 0;
        const int height = page ? static_cast<int>(FPDF_GetPageHeight(page) * Scale + 1e-6) : 0;
        QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGBA8888);
        image.fill(Qt::white);
        FPDF_BITMAP bitmap =
            page ? FPDFBitmap_CreateEx(width, height, FPDFBitmap_BGRA, image.bits(), image.bytesPerLine()) : nullptr;
        if (bitmap) {
            FPDF_RenderPageBitmap(bitmap, page, 0, 0, width, height, 0, RivalFlags);
            FPDFBitmap_Destroy(bitmap);
        }
        if (page)
            FPDF_ClosePage(page);
        rendered = bitmap && write(image, i);
    }
    FPDF_CloseDocument(document);
    return rendered;
}

// One side of the comparison: how it renders every page, and the first
// page alone; each gives its wall time in milliseconds, -1 when it failed.
struct Side
{
    QString name;
    std::function<double()> allPages;
    std::function<double()> firstPage;
};

Side processSide(const QString& name, const QString& program, const QStringList& allPages,
                 const QStringList& firstPage)
{
    return Side{name, [=] { return runTool(program, allPages); }, [=] { return runTool(program, firstPage); }};
}

// Our side as a process: this program started again to render.
Side ours(const QString& file, int pages, const QString& dir, bool readerFlags)
{
    const QString flags = readerFlags ? QStringLiteral("reader") : QStringLiteral("rivals");
    const QString prefix = dir + (readerFlags ? QStringLiteral("/reader") : QStringLiteral("/ours"));
    return processSide(readerFlags ? QStringLiteral("ours, the reader's flags -> PPM files")
                                   : QStringLiteral("ours -> PPM files"),
                       QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--render"), file, QString::number(pages), prefix, flags},
                       {QStringLiteral("--render"), file, QStringLiteral("1"), prefix + QStringLiteral("-first"),
                        flags});
}

// The engine's render alone, in this process: nothing started, nothing written.
Side engineAlone(const QString& file, int pages)
{
    const auto timed = [file](int count) {
        QElapsedTimer timer;
        timer.start();
        return renderPages(file, count, QString(), false) ? timer.nsecsElapsed() / 1e6 : -1.0;
    };
    return Side{QStringLiteral("engine render alone, in this process"), [=] { return timed(pages); },
                [=] { return timed(1); }};
}

// Every side in turn, the order turned by one every round, so that a change
// in the machine's load falls on all of them alike; the medians count.
std::vector<Figures> measureSides(const std::vector<Side>& sides, int pages, int runs)
{
    const int count = int(sides.size());
    std::vector<std::vector<double>> all(sides.size());
    std::vector<std::vector<double>> first(sides.size());
    for (int run = 0; run < runs; ++run) {
        for (int i = 0; i < count; ++i) {
            const int side = (run + i) % count;
            all[side].push_back(sides[side].allPages());
        }
    }
    for (int run = 0; run < std::max(runs, 5); ++run) {
        for (int i = 0; i < count; ++i) {
            const int side = (run + i) % count;
            first[side].push_back(sides[side].firstPage());
        }
    }
    std::vector<Figures> figures;
    for (int side = 0; side < count; ++side) {
        Figures f;
        f.name = sides[side].name;
        f.pages = pages;
        if (*std::min_element(all[side].begin(), all[side].end()) >= 0
            && *std::min_element(first[side].begin(), first[side].end()) >= 0) {
            f.allPagesMs = median(all[side]);
            f.firstPageMs = median(first[side]);
        }
        figures.push_back(f);
    }
    return figures;
}

// The reader's own road: the render worker opens the file and renders page
// 0 of a 150-dpi cell into the page cache; timed until its signal arrives.
double measureWorkerFirstPage(const QString& file, int runs)
{
    std::vector<double> times;
    for (int run = 0; run < std::max(runs, 5); ++run) {
        PdfiumFrontController::HighlightMap highlights;
        std::mutex cacheLock;
        auto cache = std::make_shared<PagesCache>();
        PdfiumFrontController worker(&highlights, &cacheLock, 1.0);
        worker.setPagesCache(cache);
        QEventLoop loop;
        QObject::connect(&worker, &PdfiumFrontController::aPageIsReady, &loop, &QEventLoop::quit);
        QElapsedTimer timer;
        timer.start();
        const PdfDocumentProperties properties = worker.loadFile(file);
        if (!properties.valid)
            return -1;
        worker.setCurrentCellWidth(static_cast<uint16_t>(612 * Scale));
        worker.startThread();
        worker.addToQueue(PageRequest(PageRequest::RenderPage, QStringLiteral("0_1"), QSize()));
        loop.exec();
        times.push_back(timer.nsecsElapsed() / 1e6);
        worker.stopAndWait();
    }
    return median(times);
}

Side pdftoppm(const QString& file, int pages, const QString& dir)
{
    const QString prefix = dir + "/poppler";
    return processSide(QStringLiteral("pdftoppm -r 150 -> PPM files"), "pdftoppm",
                       {"-r", "150", "-f", "1", "-l", QString::number(pages), file, prefix},
                       {"-r", "150", "-f", "1", "-l", "1", file, prefix + "-first"});
}

// RGB asked for: without it, mutool writes grey PNM files, a third of the bytes.
Side mutool(const QString& file, int pages, const QString& dir)
{
    return processSide(QStringLiteral("mutool draw -c rgb -r 150 -> PPM files"), "mutool",
                       {"draw", "-q", "-c", "rgb", "-r", "150", "-F", "pnm", "-o", dir + "/mupdf-%d.pnm", file,
                        QStringLiteral("1-%1").arg(pages)},
                       {"draw", "-q", "-c", "rgb", "-r", "150", "-F", "pnm", "-o", dir + "/mupdf-first.pnm", file,
                        "1"});
}

void measureFile(const QString& file, int maxPages, int runs, const QString& dir)
{
    const QString name = QFileInfo(file).fileName();
    QPdfium probe(file, QString());
    if (!probe.isValid()) {
        out() << "\n" << file << ": cannot be opened (status " << probe.status() << ")\n";
        goals.judge(name + QStringLiteral(": opened"), false);
        return;
    }
    const int pages = std::min(maxPages, probe.pageCount());
    out() << "\n" << QFileInfo(file).fileName() << ": " << pages << " pages at " << Dpi << " dpi ("
          << QFileInfo(file).size() / 1024 << " KiB), medians of " << runs << " runs (first page: of "
          << std::max(runs, 5) << ")\n";
    out().flush();

    std::vector<Side> sides{ours(file, pages, dir, false), ours(file, pages, dir, true), engineAlone(file, pages)};
    const bool havePoppler = toolExists("pdftoppm");
    const bool haveMupdf = toolExists("mutool");
    if (havePoppler)
        sides.push_back(pdftoppm(file, pages, dir));
    if (haveMupdf)
        sides.push_back(mutool(file, pages, dir));
    const std::vector<Figures> figures = measureSides(sides, pages, runs);
    const Figures& ours = figures.at(0);
    const Figures& engine = figures.at(2);
    const Figures poppler = havePoppler ? figures.at(3) : Figures{QStringLiteral("pdftoppm: not installed")};
    const Figures mupdf = haveMupdf ? figures.back() : Figures{QStringLiteral("mutool: not installed")};
    printRow(ours);
    printRow(poppler);
    printRow(mupdf);
    printRow(figures.at(1));
    printRow(engine);
    const double workerFirst = measureWorkerFirstPage(file, runs);
    out() << QStringLiteral("  %1 %2 ms\n")
                 .arg(QStringLiteral("render worker: open + first page ready"), -40)
                 .arg(workerFirst, 0, 'f', 1);

    // The last written run's images against pdftoppm's, page by page.
    const QStringList popplerFiles = popplerPages(dir, QStringLiteral("poppler"));
    int sameSize = 0;
    QString firstDifference;
    for (int i = 0; i < pages; ++i) {
        const QSize mine = ppmSize(QStringLiteral("%1/ours-%2.ppm").arg(dir).arg(i));
        const QSize theirs = i < popplerFiles.size() ? ppmSize(dir + QLatin1Char('/') + popplerFiles.at(i)) : QSize();
        if (mine.isValid() && mine == theirs)
            ++sameSize;
        else if (firstDifference.isEmpty())
            firstDifference = QStringLiteral("; page %1: ours %2x%3, pdftoppm's %4x%5")
                                  .arg(i + 1)
                                  .arg(mine.width())
                                  .arg(mine.height())
                                  .arg(theirs.width())
                                  .arg(theirs.height());
    }
    out() << QStringLiteral("  page images the size of pdftoppm's: %1 of %2%3: %4\n")
                 .arg(sameSize)
                 .arg(pages)
                 .arg(firstDifference)
                 .arg(goals.judge(name + QStringLiteral(": page sizes as pdftoppm's"), sameSize == pages));
    std::vector<double> starts;
    for (int run = 0; run < std::max(runs, 5); ++run)
        starts.push_back(runTool(QCoreApplication::applicationFilePath(),
                                 {QStringLiteral("--render"), file, QStringLiteral("0"), dir + QStringLiteral("/none"),
                                  QStringLiteral("rivals")}));
    out() << "  first page as a process: ours " << QString::number(ours.firstPageMs, 'f', 1)
          << " ms (of which starting and opening the file " << QString::number(median(starts), 'f', 1)
          << " ms), mutool's " << QString::number(mupdf.firstPageMs, 'f', 1) << " ms (goal: sooner): "
          << goals.judge(name + QStringLiteral(": first page sooner than mutool's"),
                         ours.firstPageMs > 0 && mupdf.firstPageMs > 0 && ours.firstPageMs < mupdf.firstPageMs)
          << "\n";
    out() << "  pages per second: ours " << QString::number(ours.pagesPerSecond(), 'f', 1) << ", pdftoppm "
          << QString::number(poppler.pagesPerSecond(), 'f', 1) << " (goal: at least pdftoppm's): "
          << goals.judge(name + QStringLiteral(": pages per second at least pdftoppm's"),
                         ours.pagesPerSecond() > 0 && poppler.pagesPerSecond() > 0
                             && ours.pagesPerSecond() >= poppler.pagesPerSecond())
          << "\n";
    const auto toMutool = [&mupdf](const Figures& figures) {
        return mupdf.pagesPerSecond() > 0 ? figures.pagesPerSecond() / mupdf.pagesPerSecond() : 0.0;
    };
    out() << "  pages per second against mutool's " << QString::number(mupdf.pagesPerSecond(), 'f', 1) << ": ours "
          << QString::number(toMutool(ours), 'f', 2) << "x (goal: at least " << QString::number(MutoolGoal, 'f', 2)
          << "x; the engine's render alone reaches " << QString::number(toMutool(engine), 'f', 2) << "x): "
          << goals.judge(name + QStringLiteral(": at least 0.6x mutool's pages per second"),
                         mupdf.pagesPerSecond() > 0 && toMutool(ours) >= MutoolGoal)
          << "\n";
    out().flush();
}

} // namespace

int main(int argc, char* argv[])
{
    // Our side of the comparison, started by the benchmark as the rivals are:
    //     bench_pdfrender --render file.pdf pages prefix reader|rivals
    if (argc == 6 && qstrcmp(argv[1], "--render") == 0)
        return renderPages(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), QString::fromLocal8Bit(argv[4]),
                           qstrcmp(argv[5], "reader") == 0)
                   ? 0
                   : 1;
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    int pages = 200;
    int runs = 3;
    QStringList files;
    QString bookOnly;
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == "--write-book" && i + 1 < arguments.size())
            bookOnly = arguments.at(++i);
        else if (arguments.at(i) == "--pages" && i + 1 < arguments.size())
            pages = std::max(1, arguments.at(++i).toInt());
        else if (arguments.at(i) == "--runs" && i + 1 < arguments.size())
            runs = std::max(1, arguments.at(++i).toInt());
        else
            files << arguments.at(i);
    }
    if (!bookOnly.isEmpty())
        return writeBook(bookOnly, pages) ? 0 : 1;
    for (const QString& extra : qEnvironmentVariable("TAMARINDHALL_BENCH_PDFS").split(':', Qt::SkipEmptyParts))
        files << extra;

    // Outputs on a RAM disk, so no tool waits for a disk.
    const QString base = QFileInfo("/dev/shm").isWritable() ? QStringLiteral("/dev/shm/bench-pdfrender-XXXXXX")
                                                           : QString();
    QTemporaryDir dir(base);
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString book = dir.filePath("book.pdf");
    QElapsedTimer timer;
    timer.start();
    if (!writeBook(book, pages)) {
        std::fprintf(stderr, "could not write the book\n");
        return 1;
    }
    out() << "Book of " << pages << " pages (text and vector shapes) written in " << timer.elapsed() << " ms\n";
    out() << "One thread each; every row but the last two is a process timed from its start to its end, "
             "rendering anti-aliased, images smoothed, annotations drawn, unless its name says otherwise.\n";

    measureFile(book, pages, runs, dir.path());
    for (const QString& file : files)
        measureFile(file, pages, runs, dir.path());
    if (g_toolWarnings > 0)
        out() << "\n(" << g_toolWarnings << " lines of warnings from the tools on standard error, not shown)\n";
    return goals.finish(out());
}
