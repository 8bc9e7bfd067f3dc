// Rendering speed of the reader's engine wrapper and render worker, measured
// in the same run as poppler's pdftoppm and MuPDF's mutool draw doing the
// same work: every page at 150 dpi written as a raw image file (PPM).
//
//     bench_pdfrender [--pages N] [--runs N] [more.pdf ...]
//     bench_pdfrender [--pages N] --write-book book.pdf   (only writes the book)
//
// A book of N pages (200 by default; text and vector shapes) is written with
// the project's PDF writer; further PDF files from the command line or from
// TAMARINDHALL_BENCH_PDFS (colon-separated) are measured too, up to N pages.
// Everything is single-threaded. Output files go to /dev/shm when it exists;
// what the tools print on standard error is counted, not shown.
//
// Goals, on every file: the first page through the render worker sooner than
// mutool draws its first page, pages per second (written) at least
// pdftoppm's, and page images of the same sizes as pdftoppm's. The ratio to
// mutool's pages per second is printed beside them. Ends with one line naming
// each goal met or missed; exits non-zero when one was missed.

#include "benchbook.h"
#include "benchfigures.h"
#include "benchgoals.h"
#include "pagescache.h"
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
#include <memory>
#include <mutex>
#include <vector>

namespace
{

constexpr double Dpi = 150;
constexpr double Scale = Dpi / 72;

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
    for (int y = 0; y < converted.height(); ++y) {
        const uchar* from = converted.constScanLine(y);
        for (int x = 0; x < converted.width(); ++x, from += 4) {
            *to++ = char(from[0]);
            *to++ = char(from[1]);
            *to++ = char(from[2]);
        }
    }
    QFile ppm(path);
    return ppm.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && ppm.write(data) == data.size();
}

// Our wrapper, one thread, images kept in memory only (as the reader does).
Figures measureWrapper(const QString& file, int pages, int runs, const QString& ppmDir)
{
    Figures figures;
    figures.name = ppmDir.isEmpty() ? QStringLiteral("engine wrapper, images kept in memory")
                                    : QStringLiteral("engine wrapper -> PPM files");
    figures.pages = pages;
    std::vector<double> all;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        QPdfium document(file, QString());
        if (!document.isValid())
            return figures;
        for (int i = 0; i < pages; ++i) {
            const QImage image = document.page(i).image(Scale);
            if (image.isNull())
                return figures;
            if (!ppmDir.isEmpty() && !writePpm(image, QStringLiteral("%1/ours-%2.ppm").arg(ppmDir).arg(i)))
                return figures;
        }
        all.push_back(timer.nsecsElapsed() / 1e6);
    }
    figures.allPagesMs = *std::min_element(all.begin(), all.end());

    std::vector<double> first;
    for (int run = 0; run < std::max(runs, 5); ++run) {
        QElapsedTimer timer;
        timer.start();
        QPdfium document(file, QString());
        const QImage image = document.page(0).image(Scale);
        first.push_back(timer.nsecsElapsed() / 1e6);
        if (image.isNull())
            return figures;
    }
    figures.firstPageMs = median(first);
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

Figures measurePdftoppm(const QString& file, int pages, int runs, const QString& dir)
{
    Figures figures;
    figures.name = QStringLiteral("pdftoppm -r 150 -> PPM files");
    figures.pages = pages;
    if (!toolExists("pdftoppm"))
        return figures;
    const QString prefix = dir + "/poppler";
    std::vector<double> all;
    for (int run = 0; run < runs; ++run)
        all.push_back(runTool("pdftoppm", {"-r", "150", "-f", "1", "-l", QString::number(pages), file, prefix}));
    std::vector<double> first;
    for (int run = 0; run < std::max(runs, 5); ++run)
        first.push_back(runTool("pdftoppm", {"-r", "150", "-f", "1", "-l", "1", file, prefix + "-first"}));
    if (*std::min_element(all.begin(), all.end()) < 0)
        return figures;
    figures.allPagesMs = *std::min_element(all.begin(), all.end());
    figures.firstPageMs = median(first);
    return figures;
}

Figures measureMutool(const QString& file, int pages, int runs, const QString& dir)
{
    Figures figures;
    figures.name = QStringLiteral("mutool draw -r 150 -> PNM files");
    figures.pages = pages;
    if (!toolExists("mutool"))
        return figures;
    const QString output = dir + "/mupdf-%d.pnm";
    std::vector<double> all;
    for (int run = 0; run < runs; ++run)
        all.push_back(runTool("mutool", {"draw", "-q", "-r", "150", "-F", "pnm", "-o", output, file,
                                         QStringLiteral("1-%1").arg(pages)}));
    std::vector<double> first;
    for (int run = 0; run < std::max(runs, 5); ++run)
        first.push_back(
            runTool("mutool", {"draw", "-q", "-r", "150", "-F", "pnm", "-o", dir + "/mupdf-first.pnm", file, "1"}));
    if (*std::min_element(all.begin(), all.end()) < 0)
        return figures;
    figures.allPagesMs = *std::min_element(all.begin(), all.end());
    figures.firstPageMs = median(first);
    return figures;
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
          << QFileInfo(file).size() / 1024 << " KiB), best of " << runs << " runs\n";
    out().flush();

    printRow(measureWrapper(file, pages, runs, QString()));
    const Figures ours = measureWrapper(file, pages, runs, dir);
    printRow(ours);
    const Figures poppler = measurePdftoppm(file, pages, runs, dir);
    printRow(poppler);
    const Figures mupdf = measureMutool(file, pages, runs, dir);
    printRow(mupdf);
    const double workerFirst = measureWorkerFirstPage(file, runs);
    out() << QStringLiteral("  render worker: open + first page ready   %1 ms\n").arg(workerFirst, 0, 'f', 1);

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
    out() << "  first page through the render worker " << QString::number(workerFirst, 'f', 1)
          << " ms, mutool's first page " << QString::number(mupdf.firstPageMs, 'f', 1) << " ms (goal: sooner): "
          << goals.judge(name + QStringLiteral(": first page sooner than mutool's"),
                         workerFirst >= 0 && mupdf.firstPageMs > 0 && workerFirst < mupdf.firstPageMs)
          << "\n";
    out() << "  pages per second, written: ours " << QString::number(ours.pagesPerSecond(), 'f', 1) << ", pdftoppm "
          << QString::number(poppler.pagesPerSecond(), 'f', 1) << " (goal: at least pdftoppm's): "
          << goals.judge(name + QStringLiteral(": pages per second at least pdftoppm's"),
                         ours.pagesPerSecond() > 0 && poppler.pagesPerSecond() > 0
                             && ours.pagesPerSecond() >= poppler.pagesPerSecond())
          << "; ratio to mutool's " << QString::number(mupdf.pagesPerSecond(), 'f', 1) << ": "
          << (mupdf.pagesPerSecond() > 0 ? QString::number(ours.pagesPerSecond() / mupdf.pagesPerSecond(), 'f', 2)
                                         : QStringLiteral("n/a"))
          << "x\n";
    out().flush();
}

} // namespace

int main(int argc, char* argv[])
{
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
    out() << "Single-threaded; ours renders with the reader's flags (no anti-aliasing of images, "
             "annotations not drawn); the rivals use their defaults.\n";

    measureFile(book, pages, runs, dir.path());
    for (const QString& file : files)
        measureFile(file, pages, runs, dir.path());
    if (g_toolWarnings > 0)
        out() << "\n(" << g_toolWarnings << " lines of warnings from the tools on standard error, not shown)\n";
    return goals.finish(out());
}
