// Rendering speed of the reader's engine wrapper and render worker, measured
// in the same run as poppler's pdftoppm and MuPDF's mutool draw rendering the
// same pages at the same resolution to raw images.
//
//     bench_pdfrender [--pages N] [--runs N] [more.pdf ...]
//     bench_pdfrender [--pages N] --write-book book.pdf   (only writes the book)
//
// A book of N pages (200 by default; text and vector shapes) is written with
// the project's PDF writer; further PDF files from the command line or from
// TAMARINDHALL_BENCH_PDFS (colon-separated) are measured too, up to N pages.
// Everything is single-threaded. Output files go to /dev/shm when it exists.

#include "benchbook.h"
#include "benchfigures.h"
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
constexpr double FirstPageGoalMs = 100;

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Wall time of one tool run, in milliseconds; -1 when it failed.
double runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1;
    return timer.nsecsElapsed() / 1e6;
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
        out() << QStringLiteral("  %1  not available\n").arg(figures.name, -34);
        return;
    }
    out() << QStringLiteral("  %1 %2 pages/s   (%3 pages in %4 ms; first page %5 ms)\n")
                 .arg(figures.name, -34)
                 .arg(figures.pagesPerSecond(), 8, 'f', 1)
                 .arg(figures.pages)
                 .arg(figures.allPagesMs, 0, 'f', 0)
                 .arg(figures.firstPageMs, 0, 'f', 1);
    out().flush();
}

// Our wrapper, one thread, images kept in memory only (as the reader does).
Figures measureWrapper(const QString& file, int pages, int runs, const QString& ppmDir)
{
    Figures figures;
    figures.name = ppmDir.isEmpty() ? QStringLiteral("engine wrapper (to memory)")
                                    : QStringLiteral("engine wrapper (+ write PPM)");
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
            if (!ppmDir.isEmpty()) {
                QFile ppm(QStringLiteral("%1/ours-%2.ppm").arg(ppmDir).arg(i));
                ppm.open(QIODevice::WriteOnly);
                ppm.write(QStringLiteral("P6\n%1 %2\n255\n").arg(image.width()).arg(image.height()).toLatin1());
                const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
                for (int y = 0; y < rgb.height(); ++y)
                    ppm.write(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
            }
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
    figures.name = QStringLiteral("pdftoppm -r 150 (PPM)");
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
    figures.name = QStringLiteral("mutool draw -r 150 (PNM)");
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
    QPdfium probe(file, QString());
    if (!probe.isValid()) {
        out() << "\n" << file << ": cannot be opened (status " << probe.status() << ")\n";
        return;
    }
    const int pages = std::min(maxPages, probe.pageCount());
    out() << "\n" << QFileInfo(file).fileName() << ": " << pages << " pages at " << Dpi << " dpi ("
          << QFileInfo(file).size() / 1024 << " KiB), best of " << runs << " runs\n";
    out().flush();

    const Figures ours = measureWrapper(file, pages, runs, QString());
    printRow(ours);
    printRow(measureWrapper(file, pages, runs, dir));
    const Figures poppler = measurePdftoppm(file, pages, runs, dir);
    printRow(poppler);
    const Figures mupdf = measureMutool(file, pages, runs, dir);
    printRow(mupdf);
    const double workerFirst = measureWorkerFirstPage(file, runs);
    out() << QStringLiteral("  render worker: open + first page ready   %1 ms\n").arg(workerFirst, 0, 'f', 1);

    const double fastest = std::max(poppler.pagesPerSecond(), mupdf.pagesPerSecond());
    out() << "  goal: at least as fast as the faster rival (" << QString::number(fastest, 'f', 1)
          << " pages/s): " << (ours.pagesPerSecond() >= fastest ? "met" : "NOT met") << " ("
          << QString::number(ours.pagesPerSecond(), 'f', 1) << " pages/s)\n";
    out() << "  goal: first page under " << FirstPageGoalMs << " ms: "
          << (workerFirst >= 0 && workerFirst < FirstPageGoalMs ? "met" : "NOT met") << " ("
          << QString::number(workerFirst, 'f', 1) << " ms through the render worker, "
          << QString::number(ours.firstPageMs, 'f', 1) << " ms through the wrapper)\n";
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
    return 0;
}
