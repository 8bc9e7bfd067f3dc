// The library views with a large cached library: the start of the program as
// a user starts it, to the first presented frame in which the list shows its
// rows (programstart.h), the frames while the tile view scrolls through
// covers, and the resident memory with the scene.
//
//     xvfb-run -a bench_libraryscene [--products N] [--seconds N each way]
//
// The benchmark serves the sample library's covers from the store simulator
// on loopback, writes a cache of that library (20,000 products by default) into
// a profile of its own, and starts itself as the client under a signed-in
// account, so that the start is a real one (cache read, scene loaded, window
// shown). The client then scrolls the tiles from the top to the bottom and
// back at an even speed (the whole way in --seconds, 10 by default: a quick
// drag of the scroll bar, a new screen of tiles every frame), and reports
// the time between frames, how long the covers of the visible tiles take to
// show once the scroll stops at each end (at the bottom they come from the
// simulator, at the top from the disk cache), and the resident memory after
// the scroll. Exits non-zero when a goal is missed.

#include "benchfigures.h"
#include "benchgoals.h"
#include "folionexapplication.h"
#include "programstart.h"
#include "memorycredentialstore.h"
#include "remoteapi.h"
#include "samplecache.h"
#include "teststore.h"
#include "warningsonly.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPropertyAnimation>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double FirstFrameGoalMs = 1000;
constexpr double FrameGoalMs = 16;
constexpr double WorstFrameGoalMs = 50;
constexpr double CoversGoalMs = 300;
// The client after the scroll measured 395 to 440 MiB with 20,000 products
// (the library, the scene, the covers in view; more the more frames the
// scroll drew); the goal leaves a tenth above the highest.
constexpr double MemoryGoalMiB = 480;
// How long the covers may take before the run gives up on them.
constexpr int CoversTimeoutMs = 10000;

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Whether every tile that shows (some of it) in the view has its cover ready;
// false while none shows.
bool visibleCoversReady(QQuickItem* tiles, int* shown)
{
    const double top = tiles->property("contentY").toDouble();
    const double bottom = top + tiles->height();
    const auto* content = tiles->property("contentItem").value<QQuickItem*>();
    *shown = 0;
    bool ready = true;
    for (const QQuickItem* delegate : content ? content->childItems() : QList<QQuickItem*>()) {
        if (!delegate->isVisible() || delegate->y() + delegate->height() <= top || delegate->y() >= bottom)
            continue;
        const auto* cover = delegate->findChild<QQuickItem*>(QStringLiteral("tileCover"));
        if (!cover)
            continue;
        ++*shown;
        ready = ready && cover->property("status").toInt() == 1; // Image.Ready
    }
    return *shown > 0 && ready;
}

// Scrolls the tiles from the top to the bottom and back, `seconds` each way
// at an even speed, as the view's own animations move it (frame by frame,
// while the previous frame renders); at each end waits for the covers of the
// visible tiles. Prints
//     frames <median ms> <worst ms> <frames> <pixels scrolled>
//     covers <ms at the bottom> <ms at the top> <tiles shown>   (-1: never)
//     memory <resident MiB> <peak MiB>
// and quits.
void scrollTiles(QCoreApplication& app, QQuickView* view, QQuickItem* tiles, int seconds)
{
    // Frames swapped before the first one was seen may ask again.
    static bool started = false;
    if (started)
        return;
    started = true;

    struct Scroll
    {
        enum Phase { Down, Stopping, AtBottom, Up, AtTop };
        Phase phase = Down;
        QPropertyAnimation animation;
        double scrolled = 0;
        QElapsedTimer frame;
        std::vector<double> intervals;
        QElapsedTimer stopped;
        std::vector<double> covers;
        int shown = 0;
        QTimer poll;
    };
    auto scroll = std::make_shared<Scroll>();
    scroll->animation.setTargetObject(tiles);
    scroll->animation.setPropertyName("contentY");
    scroll->animation.setDuration(std::max(1, seconds) * 1000);
    const double top = tiles->property("originY").toDouble();
    const double bottom = top + std::max(0.0, tiles->property("contentHeight").toDouble() - tiles->height());
    const auto move = [scroll, tiles](double to) {
        const double from = tiles->property("contentY").toDouble();
        scroll->scrolled += std::abs(to - from);
        scroll->frame.invalidate();
        scroll->animation.setStartValue(from);
        scroll->animation.setEndValue(to);
        scroll->animation.start();
    };
    const auto finish = [scroll, &app] {
        scroll->poll.stop();
        const double worst =
            scroll->intervals.empty() ? -1 : *std::max_element(scroll->intervals.begin(), scroll->intervals.end());
        out() << "frames " << median(scroll->intervals) << ' ' << worst << ' ' << scroll->intervals.size() << ' '
              << scroll->scrolled << Qt::endl;
        out() << "covers " << scroll->covers.at(0) << ' ' << scroll->covers.at(1) << ' ' << scroll->shown
              << Qt::endl;
        out() << "memory " << double(statusKb("VmRSS")) / 1024.0 << ' ' << double(statusKb("VmHWM")) / 1024.0
              << Qt::endl;
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    };
    // A frame shown, or a look at the covers while the view stands.
    const auto observe = [scroll, tiles, top, move, finish](bool frameShown) {
        if (scroll->phase == Scroll::Down || scroll->phase == Scroll::Up || scroll->phase == Scroll::Stopping) {
            if (!frameShown)
                return;
            if (scroll->frame.isValid())
                scroll->intervals.push_back(double(scroll->frame.nsecsElapsed()) / 1e6);
            scroll->frame.start();
            // This frame shows the end: the frames of the scroll are all counted.
            if (scroll->phase == Scroll::Stopping)
                scroll->phase = scroll->animation.endValue().toDouble() == top ? Scroll::AtTop : Scroll::AtBottom;
            return;
        }
        int shown = 0;
        const bool ready = visibleCoversReady(tiles, &shown);
        const double waited = double(scroll->stopped.nsecsElapsed()) / 1e6;
        if (!ready && waited < CoversTimeoutMs)
            return;
        scroll->covers.push_back(ready ? waited : -1);
        scroll->shown = std::max(scroll->shown, shown);
        if (scroll->phase == Scroll::AtTop) {
            finish();
            return;
        }
        scroll->phase = Scroll::Up;
        move(top);
    };
    // The scroll stops as the view takes its last position.
    QObject::connect(&scroll->animation, &QAbstractAnimation::finished, &app, [scroll] {
        scroll->phase = Scroll::Stopping;
        scroll->stopped.start();
    });
    QObject::connect(view, &QQuickWindow::frameSwapped, &app, [observe] { observe(true); });
    // A cover that arrives without a frame to follow is seen all the same.
    QObject::connect(&scroll->poll, &QTimer::timeout, &app, [observe] { observe(false); });
    scroll->poll.start(5);
    tiles->setProperty("contentY", top);
    move(bottom);
}

// The client: reports the first frame with rows, scrolls the tiles, reports
// the frames, the covers and the memory, and quits.
int runClient(int argc, char** argv, int seconds)
{
    QCoreApplication::setApplicationName(QStringLiteral("Tamarindhall"));
    QCoreApplication::setOrganizationName(QStringLiteral("Veltranor"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.2.4.0"));
    QGuiApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    const QHash<QString, QString> login{{RemoteAPI::appKeyEntry, qEnvironmentVariable("BENCH_APP_KEY")},
                                        {RemoteAPI::accessTokenEntry, qEnvironmentVariable("BENCH_ACCESS_TOKEN")},
                                        {RemoteAPI::jwtEntry, qEnvironmentVariable("BENCH_JWT")}};
    FolionexApplication app(argc, argv, std::make_unique<MemoryCredentialStore>(login));
    out() << "constructed" << Qt::endl;
    logWarningsOnly();
    QQuickView* view = app.mainView();
    QQuickItem* root = view->rootObject();
    auto* list = root ? root->findChild<QQuickItem*>(QStringLiteral("libraryListView")) : nullptr;
    auto* tiles = root ? root->findChild<QQuickItem*>(QStringLiteral("libraryTileView")) : nullptr;
    auto* tabPanel = root ? root->findChild<QQuickItem*>(QStringLiteral("tabPanel")) : nullptr;
    if (!list || !tiles || !tabPanel) {
        out() << "error the main scene's views are missing" << Qt::endl;
        return 1;
    }

    QMetaObject::Connection firstFrame;
    firstFrame = QObject::connect(view, &QQuickWindow::frameSwapped, &app, [&] {
        if (list->property("count").toInt() <= 0 || list->childItems().isEmpty())
            return;
        out() << "first-frame " << list->property("count").toInt() << Qt::endl;
        QObject::disconnect(firstFrame);
        // The tiles, once their first covers have come.
        QTimer::singleShot(500, &app, [tabPanel] { tabPanel->setProperty("tileViewActive", true); });
        QTimer::singleShot(3500, &app, [&app, view, tiles, seconds] { scrollTiles(app, view, tiles, seconds); });
    });
    return app.exec();
}

} // namespace

int main(int argc, char* argv[])
{
    int productCount = 20000;
    int seconds = 10;
    bool client = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--products" && i + 1 < argc)
            productCount = QByteArray(argv[++i]).toInt();
        else if (arg == "--seconds" && i + 1 < argc)
            seconds = std::max(1, QByteArray(argv[++i]).toInt());
        else if (arg == "--client")
            client = true;
    }
    if (client)
        return runClient(argc, argv, seconds);

    QCoreApplication app(argc, argv);
    logWarningsOnly();
    QTemporaryDir profile;
    if (!profile.isValid())
        return 1;
    const SampleLibrary::Options options = SampleCache::options(productCount);
    TestStore store(options);
    if (!store.isRunning()) {
        out() << "The store simulator did not start" << Qt::endl;
        return 1;
    }

    // The cache of the library, its covers served by the simulator.
    const QString dataFolder = profile.filePath(QStringLiteral("data/Veltranor/Tamarindhall"));
    QDir().mkpath(dataFolder);
    QDir().mkpath(profile.filePath(QStringLiteral("config")));
    QJsonArray products = SampleCache::products(productCount, profile.filePath(QStringLiteral("Library")));
    SampleCache::serveCoversFrom(products, store.baseUrl().toString());
    QFile cache(dataFolder + QStringLiteral("/library.dat"));
    if (!cache.open(QIODevice::WriteOnly) || cache.write(SampleCache::encode(products, true)) <= 0)
        return 1;
    cache.close();
    products = QJsonArray();

    const StoreAccount account = store->demoAccount();
    const StoreTokens tokens = store->issueTokens(account.applicationKey);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), profile.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), profile.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), profile.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("TAMARINDHALL_UPDATE_URL"), QStringLiteral("file:///nonexistent/update.txt"));
    environment.insert(QStringLiteral("BENCH_APP_KEY"), account.applicationKey);
    environment.insert(QStringLiteral("BENCH_ACCESS_TOKEN"), tokens.accessToken);
    environment.insert(QStringLiteral("BENCH_JWT"), tokens.jwt);
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("default.debug=false"));

    QProcess clientProcess;
    clientProcess.setProcessEnvironment(environment);
    clientProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    double firstFrameMs = -1;
    double constructedMs = -1;
    double medianFrame = -1, worstFrame = -1, rss = -1, peak = -1;
    double coversAtBottom = -1, coversAtTop = -1;
    int tilesShown = 0;
    int rows = 0, frameCount = 0;
    double scrolled = 0;
    QElapsedTimer started;
    QObject::connect(&clientProcess, &QProcess::readyReadStandardOutput, &app, [&] {
        while (clientProcess.canReadLine()) {
            const QList<QByteArray> words = clientProcess.readLine().trimmed().split(' ');
            if (words.value(0) == "constructed") {
                constructedMs = double(started.nsecsElapsed()) / 1e6;
            } else if (words.value(0) == "first-frame") {
                firstFrameMs = double(started.nsecsElapsed()) / 1e6;
                rows = words.value(1).toInt();
            } else if (words.value(0) == "frames") {
                medianFrame = words.value(1).toDouble();
                worstFrame = words.value(2).toDouble();
                frameCount = words.value(3).toInt();
                scrolled = words.value(4).toDouble();
            } else if (words.value(0) == "covers") {
                coversAtBottom = words.value(1).toDouble();
                coversAtTop = words.value(2).toDouble();
                tilesShown = words.value(3).toInt();
            } else if (words.value(0) == "memory") {
                rss = words.value(1).toDouble();
                peak = words.value(2).toDouble();
            } else {
                out() << "client: " << words.join(' ') << Qt::endl;
            }
        }
    });
    QObject::connect(&clientProcess, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &app,
                     [&app] { app.quit(); });
    QTimer::singleShot(180000, &app, [&] {
        out() << "The client did not finish in 3 minutes" << Qt::endl;
        clientProcess.kill();
    });
    started.start();
    clientProcess.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--client"), QStringLiteral("--seconds"), QString::number(seconds)});
    app.exec();

    // The start: the program binary itself, signed in through its keyring,
    // judged on a frame in which rows are drawn; the median of three starts.
    std::vector<double> starts;
    int startRows = 0;
    {
        ProgramStart::SignedInProfile signedIn(productCount);
        if (!signedIn.isValid())
            out() << "Cannot prepare the program's start: " << signedIn.error() << Qt::endl;
        QProcessEnvironment startEnvironment = signedIn.environment();
        startEnvironment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TAMARINDHALL_FRAMEPROBE));
        startEnvironment.insert(QStringLiteral("TAMARINDHALL_PROBE_SETTLE_MS"), QStringLiteral("200"));
        for (int run = 0; signedIn.isValid() && run < 3; ++run) {
            const ProgramStart::Run start =
                ProgramStart::runOnce(QStringLiteral(TAMARINDHALL_PROGRAM), {}, startEnvironment);
            if (start.firstRowsMs < 0) {
                for (const QString& line : start.otherOutput)
                    out() << "program: " << line << Qt::endl;
                continue;
            }
            starts.push_back(start.firstRowsMs);
            startRows = start.rows;
        }
    }
    const double programStartMs = starts.size() == 3 && startRows == productCount ? median(starts) : -1;

    out() << "Library: " << productCount << " products cached; " << rows << " rows in the list view" << Qt::endl;
    BenchGoals goals;
    const auto line = [&goals](const QString& what, double value, const QString& unit, double goal,
                               const QString& extra) {
        out() << QStringLiteral("%1 %2 %3 (goal < %4 %3) %5%6")
                     .arg(what, -40)
                     .arg(value, 9, 'f', 1)
                     .arg(unit)
                     .arg(goal)
                     .arg(goals.judge(QStringLiteral("%1 under %2 %3").arg(what).arg(goal).arg(unit),
                                      value >= 0 && value < goal))
                     .arg(extra)
              << Qt::endl;
    };
    line(QStringLiteral("start to the first frame with rows"), programStartMs, QStringLiteral("ms"), FirstFrameGoalMs,
         QStringLiteral("  (the program binary, median of 3 starts; in-process client %1 ms)").arg(firstFrameMs, 0, 'f', 0));
    line(QStringLiteral("tile scrolling, median frame"), medianFrame, QStringLiteral("ms"), FrameGoalMs,
         QStringLiteral("  (%1 frames, %2 px scrolled, top to bottom and back)")
             .arg(frameCount)
             .arg(scrolled, 0, 'f', 0));
    line(QStringLiteral("tile scrolling, worst frame"), worstFrame, QStringLiteral("ms"), WorstFrameGoalMs, QString());
    // The slower of the two stops; a stop whose covers never came counts as missed.
    const double covers = coversAtBottom < 0 || coversAtTop < 0 ? -1 : std::max(coversAtBottom, coversAtTop);
    line(QStringLiteral("covers shown after the scroll stops"), covers, QStringLiteral("ms"), CoversGoalMs,
         QStringLiteral("  (at the bottom, downloaded: %1 ms; at the top, from the disk: %2 ms; %3 tiles in view)")
             .arg(coversAtBottom, 0, 'f', 0)
             .arg(coversAtTop, 0, 'f', 0)
             .arg(tilesShown));
    line(QStringLiteral("resident memory after the scroll"), rss, QStringLiteral("MiB"), MemoryGoalMiB,
         QStringLiteral("  (peak %1 MiB)").arg(peak, 0, 'f', 1));
    return goals.finish(out());
}
