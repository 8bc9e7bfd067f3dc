// What a library refresh costs the client: paging a large library from the
// store simulator into the library list model, first into an empty library
// and then again into the library that already holds every product.
//
//     bench_libraryrefresh [--products N] [--per-page N]
//
// The library has 20,000 products by default (40 pages of 500). The
// simulator runs as a process of its own (tamarindhall-storesim), so the
// figures that count are the CPU time of this whole process (the GUI thread,
// which merges the pages, and Qt's network thread, which receives and reads
// the replies) and the GUI thread's longest stall, the close of the
// refresh with its cache write included. Logging is on, as the program has
// it by default: every message goes through the program's message handler
// into the day's log file (its console output to the null device); the log
// written by each refresh is measured. Ends with one line naming each goal
// met or missed; exits non-zero when one was missed.

#include "benchfigures.h"
#include "benchgoals.h"
#include "downloadmanager.h"
#include "libraryfile.h"
#include "libraryitem.h"
#include "logger.h"
#include "memorycredentialstore.h"
#include "onlinelibrary.h"
#include "remoteapi.h"
#include "simulatorprocess.h"
#include "testapplicationcontext.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <ctime>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>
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

// The GUI thread's longest pause while it runs: a timer every 5 ms notes how
// late it comes.
class StallMeter
{
public:
    void start()
    {
        m_longest = 0;
        m_since.start();
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { note(); });
        m_timer.start();
    }
    void stop()
    {
        note();
        m_timer.stop();
        QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
    }
    double longest() const { return m_longest; }
    const QObject* timer() const { return &m_timer; }

private:
    void note()
    {
        m_longest = std::max(m_longest, double(m_since.nsecsElapsed()) / 1e6);
        m_since.restart();
    }
    QTimer m_timer;
    QElapsedTimer m_since;
    double m_longest = 0;
};

// Standard output to the null device while the program's handler prints each
// message there, as a program started from the desktop does.
class ConsoleToNull
{
public:
    ConsoleToNull()
    {
        std::fflush(stdout);
        m_saved = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~ConsoleToNull()
    {
        std::fflush(stdout);
        dup2(m_saved, 1);
        close(m_saved);
    }
    ConsoleToNull(const ConsoleToNull&) = delete;
    ConsoleToNull& operator=(const ConsoleToNull&) = delete;

private:
    int m_saved = -1;
};

// A page is merged a slice of products per turn: the first slice when the
// page arrives, the rest from the library's own zero-interval timer. While
// pages wait to be merged, the GUI thread's time in timer events is counted
// as merging, but for the stall meter's.
class BenchApplication final : public QCoreApplication
{
public:
    using QCoreApplication::QCoreApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!merging || event->type() != QEvent::Timer || receiver == ignored || !merging())
            return QCoreApplication::notify(receiver, event);
        const double before = threadCpuSeconds();
        const bool handled = QCoreApplication::notify(receiver, event);
        if (mergeTurn)
            mergeTurn(threadCpuSeconds() - before);
        return handled;
    }

    std::function<bool()> merging;
    std::function<void(double)> mergeTurn;
    const QObject* ignored = nullptr;
};

qint64 folderBytes(const QString& folder)
{
    qint64 bytes = 0;
    for (const QFileInfo& file : QDir(folder).entryInfoList({QStringLiteral("app-log-*.txt")}, QDir::Files))
        bytes += file.size();
    return bytes;
}

struct Figures
{
    double longestStall = 0; // ms, the GUI thread's
    qint64 logBytes = 0;
    double wall = 0;       // seconds from the call to the end of the refresh
    double processCpu = 0; // CPU seconds of the client's threads over the same time
    double guiCpu = 0;     // of which the GUI thread's
    double mergeCpu = 0;   // of which inside the merge of the pages
    std::vector<double> pageMergeCpu; // the turn each page arrived in
    double longestMergeTurn = 0;
    int mergeTurns = 0;
    int rows = 0;
    bool success = false;
};

} // namespace

int main(int argc, char** argv)
{
    BenchApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltranor"));
    QCoreApplication::setApplicationName(QStringLiteral("TamarindhallBench"));
    const QStringList arguments = app.arguments();
    const int productCount = argument(arguments, QStringLiteral("--products"), 20000);
    const int perPage = argument(arguments, QStringLiteral("--per-page"), 500);

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath(QStringLiteral("settings")));
    // The day's log goes into the temporary folder.
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
    const QString logFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(logFolder);
    Logger::instance();

    // Listed checksums only, never downloaded.
    SimulatorProcess store(QStringLiteral(TAMARINDHALL_STORESIM), dir.path(),
                           {QStringLiteral("--products"), QString::number(productCount),
                            QStringLiteral("--no-large-files"), QStringLiteral("--described-checksums")});
    if (!store.isRunning()) {
        out() << "The store simulator (" << TAMARINDHALL_STORESIM << ") did not start\n";
        return 1;
    }
    qputenv("TAMARINDHALL_SITE_URL", store.baseUrl().toEncoded());
    qputenv("TAMARINDHALL_API_URL", store.baseUrl().toEncoded());

    TestApplicationContext context(dir.path());
    QSettings settings;
    settings.setValue(QStringLiteral("booksPerPage"), perPage);
    RemoteAPI api(context.networkAccessManager(), std::make_unique<MemoryCredentialStore>());
    context.setRemoteAPI(&api);
    {
        // Signed in as the program signs in with an application key.
        QEventLoop loop;
        QObject::connect(&api, &RemoteAPI::loginSucceeded, &loop, &QEventLoop::quit);
        QObject::connect(&api, &RemoteAPI::loginFailed, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        qInstallMessageHandler(discardMessages);
        api.doLogin(store.applicationKey());
        loop.exec();
        qInstallMessageHandler(nullptr);
        if (!api.loggedIn()) {
            out() << "Could not sign in to the store simulator\n";
            return 1;
        }
    }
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
            current->longestMergeTurn = std::max(current->longestMergeTurn, spent);
            ++current->mergeTurns;
        }
    });
    app.merging = [&library] { return library.mergingPages(); };
    app.mergeTurn = [&current](double spent) {
        if (current) {
            current->mergeCpu += spent;
            current->longestMergeTurn = std::max(current->longestMergeTurn, spent);
            ++current->mergeTurns;
        }
    };

    qInstallMessageHandler(qtLogMessageHandler);
    StallMeter stalls;
    app.ignored = stalls.timer();
    const auto runRefresh = [&]() {
        Figures figures;
        current = &figures;
        const qint64 logBefore = folderBytes(logFolder);
        ConsoleToNull console;
        stalls.start();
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
        stalls.stop();
        figures.longestStall = stalls.longest();
        Logger::instance().flush();
        figures.logBytes = folderBytes(logFolder) - logBefore;
        current = nullptr;
        return figures;
    };

    const Figures first = runRefresh();
    // The folder scan that follows closes the refresh and writes the cache,
    // on the GUI thread, in one go.
    QElapsedTimer closing;
    closing.start();
    library.onTitlesRefreshFinished();
    const double closeSeconds = double(closing.nsecsElapsed()) / 1e9;
    const Figures again = runRefresh();
    qInstallMessageHandler(nullptr);

    BenchGoals goals;
    const auto report = [&goals, productCount](const QString& what, const QString& goalName, const Figures& f,
                                               double goal) {
        // A refresh that failed or lost products meets no goal.
        const bool complete = f.success && f.rows == productCount;
        out() << what << (complete ? "" : "  (FAILED)") << "\n"
              << QStringLiteral("  client CPU (whole process) %1 s   goal < %2 s   %3\n")
                     .arg(f.processCpu, 6, 'f', 2)
                     .arg(goal, 0, 'f', 0)
                     .arg(goals.judge(goalName, complete && f.processCpu < goal))
              << QStringLiteral("    of which the GUI thread  %1 s, merging pages %2 s (%3 turns, the longest %4 ms)\n")
                     .arg(f.guiCpu, 6, 'f', 2)
                     .arg(f.mergeCpu, 0, 'f', 2)
                     .arg(f.mergeTurns)
                     .arg(f.longestMergeTurn * 1000, 0, 'f', 1)
              << QStringLiteral("  longest GUI-thread stall   %1 ms  goal < 50 ms   %2\n")
                     .arg(f.longestStall, 6, 'f', 1)
                     .arg(goals.judge(goalName.section(QLatin1Char(' '), 0, 1) + QStringLiteral(" stall under 50 ms"),
                                      complete && f.longestStall < 50))
              << QStringLiteral("  log written                %1 MB  goal <= 2 MB   %2\n")
                     .arg(double(f.logBytes) / 1e6, 6, 'f', 2)
                     .arg(goals.judge(goalName.section(QLatin1Char(' '), 0, 1) + QStringLiteral(" log at most 2 MB"),
                                      f.logBytes <= 2000000))
              << QStringLiteral("  wall time                  %1 s\n").arg(f.wall, 6, 'f', 2)
              << QStringLiteral("  rows                       %1 in %2 pages\n").arg(f.rows).arg(f.pageMergeCpu.size());
    };
    out() << QStringLiteral("Library refresh of %1 products, %2 per page, the simulator in a process of its own\n")
                 .arg(productCount)
                 .arg(perPage);
    report(QStringLiteral("First refresh into an empty library"), QStringLiteral("first refresh under 3 s of CPU"),
           first, 3);
    out() << QStringLiteral("Closing the refresh (cache written)  %1 ms, a GUI-thread stall  goal < 50 ms   %2\n")
                 .arg(closeSeconds * 1000, 0, 'f', 1)
                 .arg(goals.judge(QStringLiteral("closing the refresh under 50 ms"), closeSeconds < 0.05));
    report(QStringLiteral("Refresh of the already-known library"), QStringLiteral("second refresh under 2 s of CPU"),
           again, 2);
    return goals.finish(out());
}
