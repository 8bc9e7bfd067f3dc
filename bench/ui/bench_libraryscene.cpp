// The library views with a large cached library: the start of the program as
// a user starts it, to the first presented frame in which the list shows its
// rows (programstart.h), the frames while the tile view scrolls through
// covers, against a bare Qt Quick grid of the same size showing the same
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
// the scroll. Then the benchmark starts itself as a bare Qt Quick program: a
// window of the client's size with a grid of the tile view's size and cells,
// each cell an image of the same cover loaded straight from its address, and
// scrolls it the same way. The software renderer and the machine's load
// decide much of a frame, so the tile scrolling is judged against the bare
// grid's frames beside the frame times themselves. Exits non-zero when a
// goal is missed.

#include "benchfigures.h"
#include "benchgoals.h"
#include "folionexapplication.h"
#include "librarysortfiltermodel.h"
#include "programstart.h"
#include "memorycredentialstore.h"
#include "processsettings.h"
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
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QStringListModel>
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
// Tile scrolling against the bare grid in the same run, median and worst
// frame: the software renderer and the machine's load decide much of a frame.
constexpr double BareRatioGoal = 1.5;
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
//     view <window width> <height> <grid x> <y> <width> <height> <cell width> <height>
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
    const QPointF at = tiles->mapToScene(QPointF(0, 0));
    out() << "view " << view->width() << ' ' << view->height() << ' ' << at.x() << ' ' << at.y() << ' '
          << tiles->width() << ' ' << tiles->height() << ' ' << tiles->property("cellWidth").toDouble() << ' '
          << tiles->property("cellHeight").toDouble() << Qt::endl;
    tiles->setProperty("contentY", top);
    move(bottom);
}

// The cover addresses of the rows in the order the view shows them, one a
// line, for the bare grid.
bool writeCovers(const QAbstractItemModel* rows, const QString& path)
{
    const int role = rows->roleNames().key("coverURL", -1);
    QFile file(path);
    if (role < 0 || !file.open(QIODevice::WriteOnly))
        return false;
    for (int row = 0; row < rows->rowCount(); ++row)
        file.write(rows->index(row, 0).data(role).toString().toUtf8() + '\n');
    return file.flush();
}

// The client: reports the first frame with rows, scrolls the tiles, reports
// the frames, the covers and the memory, and quits.
int runClient(int argc, char** argv, int seconds, const QString& coversFile)
{
    applyProcessSettings();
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
        if (!writeCovers(app.librarySortFilterModel(), coversFile))
            out() << "error cannot write the cover addresses" << Qt::endl;
        // The tiles, once their first covers have come.
        QTimer::singleShot(500, &app, [tabPanel] { tabPanel->setProperty("tileViewActive", true); });
        QTimer::singleShot(3500, &app, [&app, view, tiles, seconds] { scrollTiles(app, view, tiles, seconds); });
    });
    return app.exec();
}

// The reference: a bare Qt Quick grid in a window of the client's size, at
// the place and of the size of its tile view, with its cells; each cell an
// image of the cover of the same row, loaded straight from its address and
// decoded at the cell's size. Scrolled and reported as the client's tiles.
int runBareGrid(int argc, char** argv, int seconds, const QString& coversFile, const QStringList& geometry)
{
    QGuiApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QGuiApplication app(argc, argv);
    QFile file(coversFile);
    if (geometry.size() != 8 || !file.open(QIODevice::ReadOnly)) {
        out() << "error no cover addresses or no view size" << Qt::endl;
        return 1;
    }
    QStringList covers = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    covers.removeAll(QString());
    QStringListModel model(covers);
    QQuickView view;
    view.rootContext()->setContextProperty(QStringLiteral("covers"), &model);
    QTemporaryDir folder;
    const QString scene = folder.filePath(QStringLiteral("BareGrid.qml"));
    QFile qml(scene);
    if (!qml.open(QIODevice::WriteOnly))
        return 1;
    qml.write(QStringLiteral("import QtQuick 2.15\n"
                             "Item {\n"
                             "    GridView {\n"
                             "        objectName: \"libraryTileView\"\n"
                             "        x: %1; y: %2; width: %3; height: %4\n"
                             "        cellWidth: %5; cellHeight: %6\n"
                             "        clip: true\n"
                             "        model: covers\n"
                             "        delegate: Item {\n"
                             "            width: GridView.view.cellWidth\n"
                             "            height: GridView.view.cellHeight\n"
                             "            Image {\n"
                             "                objectName: \"tileCover\"\n"
                             "                anchors.fill: parent\n"
                             "                asynchronous: true\n"
                             "                fillMode: Image.PreserveAspectCrop\n"
                             "                sourceSize: Qt.size(width, height)\n"
                             "                source: model.display\n"
                             "            }\n"
                             "        }\n"
                             "    }\n"
                             "}\n")
                  .arg(geometry.at(2), geometry.at(3), geometry.at(4), geometry.at(5), geometry.at(6), geometry.at(7))
                  .toUtf8());
    qml.close();
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setSource(QUrl::fromLocalFile(scene));
    view.resize(geometry.at(0).toInt(), geometry.at(1).toInt());
    auto* tiles = view.rootObject() ? view.rootObject()->findChild<QQuickItem*>(QStringLiteral("libraryTileView"))
                                    : nullptr;
    if (!tiles) {
        out() << "error the bare grid is missing" << Qt::endl;
        return 1;
    }
    QMetaObject::Connection firstFrame;
    firstFrame = QObject::connect(&view, &QQuickWindow::frameSwapped, &app, [&] {
        if (tiles->property("count").toInt() <= 0)
            return;
        QObject::disconnect(firstFrame);
        // As long as the client waits with its tiles shown before it scrolls.
        QTimer::singleShot(3000, &app, [&app, &view, tiles, seconds] { scrollTiles(app, &view, tiles, seconds); });
    });
    view.show();
    return app.exec();
}

// What one scrolling client (the program or the bare grid) reported; a
// figure below 0 was not reported.
struct Scrolled
{
    double constructedMs = -1;
    double firstFrameMs = -1;
    int rows = 0;
    QStringList view;
    double medianFrame = -1, worstFrame = -1;
    int frameCount = 0;
    double scrolled = 0;
    double coversAtBottom = -1, coversAtTop = -1;
    int tilesShown = 0;
    double rss = -1, peak = -1;
};

// Runs the benchmark itself with the arguments as a scrolling client and
// gathers what it reports.
Scrolled runScrolling(const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess clientProcess;
    clientProcess.setProcessEnvironment(environment);
    clientProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Scrolled figures;
    QElapsedTimer started;
    QEventLoop loop;
    QObject::connect(&clientProcess, &QProcess::readyReadStandardOutput, &loop, [&] {
        while (clientProcess.canReadLine()) {
            const QList<QByteArray> words = clientProcess.readLine().trimmed().split(' ');
            if (words.value(0) == "constructed") {
                figures.constructedMs = double(started.nsecsElapsed()) / 1e6;
            } else if (words.value(0) == "first-frame") {
                figures.firstFrameMs = double(started.nsecsElapsed()) / 1e6;
                figures.rows = words.value(1).toInt();
            } else if (words.value(0) == "view") {
                for (int i = 1; i < words.size(); ++i)
                    figures.view.append(QString::fromLatin1(words.at(i)));
            } else if (words.value(0) == "frames") {
                figures.medianFrame = words.value(1).toDouble();
                figures.worstFrame = words.value(2).toDouble();
                figures.frameCount = words.value(3).toInt();
                figures.scrolled = words.value(4).toDouble();
            } else if (words.value(0) == "covers") {
                figures.coversAtBottom = words.value(1).toDouble();
                figures.coversAtTop = words.value(2).toDouble();
                figures.tilesShown = words.value(3).toInt();
            } else if (words.value(0) == "memory") {
                figures.rss = words.value(1).toDouble();
                figures.peak = words.value(2).toDouble();
            } else {
                out() << "client: " << words.join(' ') << Qt::endl;
            }
        }
    });
    QObject::connect(&clientProcess, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop,
                     &QEventLoop::quit);
    QTimer::singleShot(180000, &loop, [&] {
        out() << "The client did not finish in 3 minutes" << Qt::endl;
        clientProcess.kill();
    });
    started.start();
    clientProcess.start(QCoreApplication::applicationFilePath(), arguments);
    loop.exec();
    return figures;
}

} // namespace

int main(int argc, char* argv[])
{
    int productCount = 20000;
    int seconds = 10;
    bool client = false;
    bool bareGrid = false;
    QString coversFile;
    QStringList geometry;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--products" && i + 1 < argc)
            productCount = QByteArray(argv[++i]).toInt();
        else if (arg == "--seconds" && i + 1 < argc)
            seconds = std::max(1, QByteArray(argv[++i]).toInt());
        else if (arg == "--client")
            client = true;
        else if (arg == "--bare-grid")
            bareGrid = true;
        else if (arg == "--covers" && i + 1 < argc)
            coversFile = QString::fromLocal8Bit(argv[++i]);
        else if (arg == "--view" && i + 1 < argc)
            geometry = QString::fromLatin1(argv[++i]).split(QLatin1Char(','));
    }
    if (client)
        return runClient(argc, argv, seconds, coversFile);
    if (bareGrid)
        return runBareGrid(argc, argv, seconds, coversFile, geometry);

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

    // The downloads that the start resumes (the cache's queued and running
    // files) wait for their links while the tiles scroll: the sample
    // library's files, listed without their real checksums, would otherwise
    // fail one after another and keep the client busy with that instead.
    FileFaults waiting;
    waiting.pollsBeforeComplete = -1;
    for (const SampleProduct& product : store->products()) {
        for (const SampleFile& file : product.files)
            store->setFileFaults(product.productId, file.bundleId, waiting);
    }

    const StoreAccount account = store->demoAccount();
    const StoreTokens tokens = store->issueTokens(account.applicationKey);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), profile.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), profile.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), profile.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), profile.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("TAMARINDHALL_UPDATE_URL"), QStringLiteral("file:///nonexistent/update.txt"));
    environment.insert(QStringLiteral("BENCH_APP_KEY"), account.applicationKey);
    environment.insert(QStringLiteral("BENCH_ACCESS_TOKEN"), tokens.accessToken);
    environment.insert(QStringLiteral("BENCH_JWT"), tokens.jwt);
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("default.debug=false"));

    // The program first: the simulator then has not made a cover of the
    // bottom rows yet when the program asks for them.
    const QString coversList = profile.filePath(QStringLiteral("covers.txt"));
    const QString secondsText = QString::number(seconds);
    const Scrolled program = runScrolling(
        {QStringLiteral("--client"), QStringLiteral("--seconds"), secondsText, QStringLiteral("--covers"), coversList},
        environment);
    Scrolled bare;
    if (program.view.size() == 8)
        bare = runScrolling({QStringLiteral("--bare-grid"), QStringLiteral("--seconds"), secondsText,
                             QStringLiteral("--covers"), coversList, QStringLiteral("--view"),
                             program.view.join(QLatin1Char(','))},
                            environment);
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

    out() << "Library: " << productCount << " products cached; " << program.rows << " rows in the list view"
          << Qt::endl;
    BenchGoals goals;
    const auto line = [&goals](const QString& what, double value, const QString& unit, double goal,
                               const QString& extra) {
        out() << QStringLiteral("%1 %2 %3 (goal < %4 %3) %5%6")
                     .arg(what, -44)
                     .arg(value, 9, 'f', 1)
                     .arg(unit)
                     .arg(goal)
                     .arg(goals.judge(QStringLiteral("%1 under %2 %3").arg(what).arg(goal).arg(unit),
                                      value >= 0 && value < goal))
                     .arg(extra)
              << Qt::endl;
    };
    const auto ratio = [](double value, double reference) {
        return value >= 0 && reference > 0 ? value / reference : -1;
    };
    line(QStringLiteral("start to the first frame with rows"), programStartMs, QStringLiteral("ms"), FirstFrameGoalMs,
         QStringLiteral("  (the program binary, median of 3 starts; in-process client %1 ms)")
             .arg(program.firstFrameMs, 0, 'f', 0));
    line(QStringLiteral("tile scrolling, median frame"), program.medianFrame, QStringLiteral("ms"), FrameGoalMs,
         QStringLiteral("  (bare grid %1 ms; %2 frames, %3 px scrolled, top to bottom and back)")
             .arg(bare.medianFrame, 0, 'f', 1)
             .arg(program.frameCount)
             .arg(program.scrolled, 0, 'f', 0));
    line(QStringLiteral("tile scrolling, worst frame"), program.worstFrame, QStringLiteral("ms"), WorstFrameGoalMs,
         QStringLiteral("  (bare grid %1 ms)").arg(bare.worstFrame, 0, 'f', 1));
    line(QStringLiteral("median frame against the bare grid"), ratio(program.medianFrame, bare.medianFrame),
         QStringLiteral("x"), BareRatioGoal, QString());
    line(QStringLiteral("worst frame against the bare grid"), ratio(program.worstFrame, bare.worstFrame),
         QStringLiteral("x"), BareRatioGoal, QString());
    // Each stop is judged: downloaded at the bottom, from the disk at the top;
    // a stop whose covers never came counts as missed.
    line(QStringLiteral("covers shown after the stop, downloaded"), program.coversAtBottom, QStringLiteral("ms"),
         CoversGoalMs,
         QStringLiteral("  (at the bottom; %1 tiles in view; bare grid %2 ms)")
             .arg(program.tilesShown)
             .arg(bare.coversAtBottom, 0, 'f', 0));
    line(QStringLiteral("covers shown after the stop, from the disk"), program.coversAtTop, QStringLiteral("ms"),
         CoversGoalMs, QStringLiteral("  (at the top; bare grid %1 ms)").arg(bare.coversAtTop, 0, 'f', 0));
    line(QStringLiteral("resident memory after the scroll"), program.rss, QStringLiteral("MiB"), MemoryGoalMiB,
         QStringLiteral("  (peak %1 MiB)").arg(program.peak, 0, 'f', 1));
    return goals.finish(out());
}
