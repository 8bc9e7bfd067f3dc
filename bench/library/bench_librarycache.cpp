// Speed and memory of the library list model and its cache for a large
// library: loading from the binary and from the text cache, saving, selecting
// and deselecting every product, and the memory the loaded library takes.
//
//     bench_librarycache [--products N] [--runs N] [--without-download-manager]
//
// The library (20,000 products by default, 1 to 5 files each, long titles,
// checksums, every file state) comes from the store simulator's sample
// library, taken through the product the way a refresh takes it. Each figure
// is the median of the runs (3 by default), the two formats taking turns
// (binary first in odd runs, text first in even ones); the program writes
// binary by default, which must load faster than text. The memory goal is on the resident memory that the first load of
// each cache adds to the process (the heap figure is printed beside it). The
// queued and interrupted downloads of the cache join the download manager's
// queue as they load, as at a start; without the download manager the files
// take their states directly, which measures the library model on its own.
// Ends with one line naming each goal met or missed; exits non-zero when one
// was missed.

#include "benchfigures.h"
#include "benchgoals.h"
#include "downloadmanager.h"
#include "onlinelibrary.h"
#include "samplecache.h"
#include "testapplicationcontext.h"
#include "warningsonly.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <malloc.h>
#include <memory>
#include <vector>

namespace {

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

qint64 heapInUse()
{
    return qint64(mallinfo2().uordblks);
}

double mib(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

template<typename F>
double milliseconds(F&& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

BenchGoals goals;

void report(const QString& what, double value, const QString& unit, double goal, const QString& extra = QString())
{
    out() << QStringLiteral("%1 %2 %3 (goal < %4 %3) %5%6")
                 .arg(what, -36)
                 .arg(value, 9, 'f', 1)
                 .arg(unit)
                 .arg(goal)
                 .arg(goals.judge(QStringLiteral("%1 under %2 %3").arg(what).arg(goal).arg(unit), value < goal))
                 .arg(extra)
          << Qt::endl;
}

void dropDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct FormatFigures
{
    double load = 0;
    double save = 0;
    qint64 heap = 0;
    qint64 rss = 0;
};

FormatFigures measure(ModelFormat format, int runs, int expectedRows, double& selectAll, double& deselectAll)
{
    FormatFigures figures;
    std::vector<double> loads, saves, selects, deselects;
    for (int run = 0; run < runs; ++run) {
        dropDeferredDeletes();
        malloc_trim(0);
        const qint64 heapBefore = heapInUse();
        const qint64 rssBefore = statusKb("VmRSS");
        auto library = std::make_unique<OnlineLibrary>(format);
        loads.push_back(milliseconds([&] { library->load(); }));
        if (library->rowCount() != expectedRows) {
            out() << "load gave " << library->rowCount() << " products instead of " << expectedRows << Qt::endl;
            std::exit(1);
        }
        if (run == 0) {
            figures.heap = heapInUse() - heapBefore;
            figures.rss = (statusKb("VmRSS") - rssBefore) * 1024;
        }
        saves.push_back(milliseconds([&] { library->save(); }));
        selects.push_back(milliseconds([&] { library->selectAll(); }));
        deselects.push_back(milliseconds([&] { library->deselectAll(); }));
        // As at an exit: the queue is let go before the library.
        if (DownloadManager* manager = ApplicationContext::instance()->downloadManager())
            manager->prepareToExitApplication();
        library.reset();
    }
    figures.load = median(loads);
    figures.save = median(saves);
    selectAll = median(selects);
    deselectAll = median(deselects);
    return figures;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The per-file log lines of building the library are not what is measured.
    logWarningsOnly();
    int productCount = 20000;
    int runs = 3;
    bool withDownloadManager = true;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--products") && i + 1 < args.size())
            productCount = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--without-download-manager"))
            withDownloadManager = false;
    }

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    TestApplicationContext context(dir.path());
    if (!withDownloadManager)
        context.dropDownloadManager();

    QJsonArray products;
    const double generated = milliseconds([&] {
        products = SampleCache::products(productCount, context.settings()->libraryDirectory());
    });
    int fileCount = 0;
    for (const QJsonValue& product : qAsConst(products))
        fileCount += product.toObject().value(QStringLiteral("files")).toArray().size();
    qint64 binarySize = 0;
    qint64 textSize = 0;
    for (const bool binary : {true, false}) {
        OnlineLibrary library(binary ? ModelFormat::Binary : ModelFormat::Text);
        QFile cache(library.libraryFilePath());
        if (!cache.open(QIODevice::WriteOnly))
            return 1;
        const QByteArray encoded = SampleCache::encode(products, binary);
        cache.write(encoded);
        (binary ? binarySize : textSize) = encoded.size();
    }
    products = QJsonArray();

    out() << "Library: " << productCount << " products, " << fileCount << " files (generated in "
          << QString::number(generated / 1000, 'f', 1) << " s); binary cache " << QString::number(mib(binarySize), 'f', 1)
          << " MiB, text cache " << QString::number(mib(textSize), 'f', 1) << " MiB; " << runs << " runs, medians; "
          << (withDownloadManager ? "queued files join the download manager" : "without the download manager")
          << Qt::endl;

    // The formats take turns, one run each, so that neither always runs on a
    // fresher heap or a quieter machine; the first loads of each measure the
    // memory.
    double selectBinary = 0, deselectBinary = 0, selectText = 0, deselectText = 0;
    std::vector<double> binaryLoads, textLoads, binarySaves, textSaves, selects[2], deselects[2];
    FormatFigures binary, text;
    for (int run = 0; run < runs; ++run) {
        const bool binaryFirst = run % 2 == 0;
        for (const bool isBinary : {binaryFirst, !binaryFirst}) {
            double select = 0, deselect = 0;
            const FormatFigures one = measure(isBinary ? ModelFormat::Binary : ModelFormat::Text, 1, productCount,
                                              select, deselect);
            FormatFigures& figures = isBinary ? binary : text;
            if (run == 0) {
                figures.heap = one.heap;
                figures.rss = one.rss;
            }
            (isBinary ? binaryLoads : textLoads).push_back(one.load);
            (isBinary ? binarySaves : textSaves).push_back(one.save);
            selects[isBinary].push_back(select);
            deselects[isBinary].push_back(deselect);
        }
    }
    binary.load = median(binaryLoads);
    binary.save = median(binarySaves);
    text.load = median(textLoads);
    text.save = median(textSaves);
    selectBinary = median(selects[1]);
    deselectBinary = median(deselects[1]);
    selectText = median(selects[0]);
    deselectText = median(deselects[0]);

    report(QStringLiteral("load from the binary cache"), binary.load, QStringLiteral("ms"), 500);
    report(QStringLiteral("load from the text cache"), text.load, QStringLiteral("ms"), 1000);
    out() << QStringLiteral("%1 %2 x (goal < 1 x) %3  (the format the program writes by default)")
                 .arg(QStringLiteral("binary load against text load"), -36)
                 .arg(text.load > 0 ? binary.load / text.load : -1, 9, 'f', 2)
                 .arg(goals.judge(QStringLiteral("binary load faster than text"), binary.load < text.load))
          << Qt::endl;
    report(QStringLiteral("save, binary"), binary.save, QStringLiteral("ms"), 300);
    report(QStringLiteral("save, text"), text.save, QStringLiteral("ms"), 500);
    report(QStringLiteral("select all"), std::max(selectBinary, selectText), QStringLiteral("ms"), 50);
    report(QStringLiteral("deselect all"), std::max(deselectBinary, deselectText), QStringLiteral("ms"), 50);
    report(QStringLiteral("resident growth on the first load"), mib(std::max(binary.rss, text.rss)),
           QStringLiteral("MiB"), 300,
           QStringLiteral(" (binary %1, text %2; heap %3 MiB: binary %4, text %5)")
               .arg(mib(binary.rss), 0, 'f', 1)
               .arg(mib(text.rss), 0, 'f', 1)
               .arg(mib(std::max(binary.heap, text.heap)), 0, 'f', 1)
               .arg(mib(binary.heap), 0, 'f', 1)
               .arg(mib(text.heap), 0, 'f', 1));
    out() << QStringLiteral("%1 %2 MiB").arg(QStringLiteral("peak resident memory of the run"), -36).arg(
                 double(statusKb("VmHWM")) / 1024.0, 9, 'f', 1)
          << Qt::endl;
    return goals.finish(out());
}
