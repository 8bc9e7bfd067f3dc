// What a library refresh costs the client: paging a large library from the
// store simulator into the library list model, first into an empty library
// and then again into the library that already holds every product.
//
//     bench_libraryrefresh [--products N] [--per-page N]
//
// The library has 20,000 products by default (40 pages of 500). The figure
// that counts is the CPU time of the GUI thread, where the client reads the
// replies and merges the pages; the simulator's threads and the network
// thread are not counted. Log lines are formatted as in the program but
// thrown away.

#include "downloadmanager.h"
#include "libraryfile.h"
#include "libraryitem.h"
#include "memorycredentialstore.h"
#include "onlinelibrary.h"
#include "remoteapi.h"
#include "storesimulator.h"
#include "testapplicationcontext.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <ctime>
#include <memory>
#include <vector>

namespace {

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void discardMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

int argument(const QStringList& arguments, const QString& name, int fallback)
{
    const int at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1).toInt() : fallback;
}

struct Figures
{
    double wall = 0;       // seconds from the call to the end of the refresh
    double guiCpu = 0;     // CPU seconds of the GUI thread over the same time
    double mergeCpu = 0;   // of which inside the merge of the pages
    std::vector<double> pageMergeCpu;
    double processCpu = 0; // every thread, the simulator's included
    int rows = 0;
    bool success = false;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltranor"));
    QCoreApplication::setApplicationName(QStringLiteral("TamarindhallBench"));
    const QStringList arguments = app.arguments();
    const int productCount = argument(arguments, QStringLiteral("--products"), 20000);
    const int perPage = argument(arguments, QStringLiteral("--per-page"), 500);

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath(QStringLiteral("settings")));

    SampleLibrary::Options options;
    options.productCount = productCount;
    options.largeFiles = false;
    options.exactChecksums = false; // listed only, never downloaded
    StoreSimulator store(options);
    if (!store.start()) {
        out() << "The store simulator did not start\n";
        return 1;
    }
    qputenv("TAMARINDHALL_SITE_URL", store.baseUrl().toEncoded());
    qputenv("TAMARINDHALL_API_URL", store.baseUrl().toEncoded());

    TestApplicationContext context(dir.path());
    const StoreTokens tokens = store.issueTokens(store.demoAccount().applicationKey);
    QSettings settings;
    settings.setValue(QStringLiteral("booksPerPage"), perPage);
    settings.setValue(RemoteAPI::customerIdSetting, tokens.customerId);
    RemoteAPI api(context.networkAccessManager(),
                  std::make_unique<MemoryCredentialStore>(QHash<QString, QString>{
                      {RemoteAPI::appKeyEntry, store.demoAccount().applicationKey},
                      {RemoteAPI::accessTokenEntry, tokens.accessToken},
                      {RemoteAPI::jwtEntry, tokens.jwt},
                  }));
    context.setRemoteAPI(&api);
    OnlineLibrary library(ModelFormat::Binary);
    context.setOnlineLibrary(&library);

    Figures* current = nullptr;
    QObject::connect(&api, &RemoteAPI::titlesRefreshResult, &library, [&](int page, const QJsonArray& products) {
        const double before = threadCpuSeconds();
        library.onTitlesRefreshResult(page, products);
        const double spent = threadCpuSeconds() - before;
        if (current) {
            current->mergeCpu += spent;
            current->pageMergeCpu.push_back(spent);
        }
    });

    qInstallMessageHandler(discardMessages);
    const auto runRefresh = [&]() {
        Figures figures;
        current = &figures;
        QEventLoop loop;
        QObject::connect(&api, &RemoteAPI::refreshLibraryFinished, &loop, [&](bool success) {
            figures.success = success;
            loop.quit();
        });
        QTimer::singleShot(600000, &loop, &QEventLoop::quit);
        QElapsedTimer wall;
        const double cpu = threadCpuSeconds();
        const double process = processCpuSeconds();
        wall.start();
        api.refreshLibrary();
        loop.exec();
        figures.guiCpu = threadCpuSeconds() - cpu;
        figures.processCpu = processCpuSeconds() - process;
        figures.wall = double(wall.nsecsElapsed()) / 1e9;
        figures.rows = library.rowCount();
        current = nullptr;
        return figures;
    };

    const Figures first = runRefresh();
    // The folder scan that follows closes the refresh and writes the cache.
    QElapsedTimer closing;
    closing.start();
    library.onTitlesRefreshFinished();
    const double closeSeconds = double(closing.nsecsElapsed()) / 1e9;
    const Figures again = runRefresh();
    qInstallMessageHandler(nullptr);

    const auto report = [](const QString& what, const Figures& f, double goal) {
        const double firstPage = f.pageMergeCpu.empty() ? 0 : f.pageMergeCpu.front();
        const double lastFull = f.pageMergeCpu.size() > 1 ? f.pageMergeCpu.at(f.pageMergeCpu.size() - 2) : firstPage;
        out() << what << (f.success ? "" : "  (FAILED)") << "\n"
              << QStringLiteral("  client CPU (GUI thread)   %1 s   goal < %2 s   %3\n")
                     .arg(f.guiCpu, 6, 'f', 2)
                     .arg(goal, 0, 'f', 0)
                     .arg(f.guiCpu < goal ? QStringLiteral("met") : QStringLiteral("MISSED"))
              << QStringLiteral("    of which merging pages  %1 s (first page %2 ms, last full page %3 ms)\n")
                     .arg(f.mergeCpu, 6, 'f', 2)
                     .arg(firstPage * 1000, 0, 'f', 1)
                     .arg(lastFull * 1000, 0, 'f', 1)
              << QStringLiteral("  wall time                 %1 s\n").arg(f.wall, 6, 'f', 2)
              << QStringLiteral("  process CPU, simulator included %1 s\n").arg(f.processCpu, 6, 'f', 2)
              << QStringLiteral("  rows                      %1 in %2 pages\n").arg(f.rows).arg(f.pageMergeCpu.size());
    };
    out() << QStringLiteral("Library refresh of %1 products, %2 per page\n").arg(productCount).arg(perPage);
    report(QStringLiteral("First refresh into an empty library"), first, 3);
    out() << QStringLiteral("Closing the refresh (cache written)  %1 s\n").arg(closeSeconds, 0, 'f', 2);
    report(QStringLiteral("Refresh of the already-known library"), again, 2);
    out().flush();
    return first.success && again.success && first.rows == productCount && again.rows == productCount ? 0 : 1;
}
