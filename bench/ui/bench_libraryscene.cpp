// The library views with a large cached library: the start of the program as
// a user starts it, to the first presented frame in which the list shows its
// rows (programstart.h), the frames while the tile view scrolls through
// covers, and the resident memory with the scene.
//
//     xvfb-run -a bench_libraryscene [--products N] [--frames N]
//
// The benchmark serves the sample library's covers from the store simulator
// on loopback, writes a cache of that library (20,000 products by default) into
// a profile of its own, and starts itself as the client under a signed-in
// account, so that the start is a real one (cache read, scene loaded, window
// shown). The client scrolls the tiles by 60 pixels a frame and reports the
// time between frames. Exits non-zero when a goal is missed.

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
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr double FirstFrameGoalMs = 1000;
constexpr double FrameGoalMs = 16;
constexpr double MemoryGoalMiB = 450;
constexpr int ScrollStep = 60;

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// The client: reports the first frame with rows, scrolls the tiles, reports
// the frames and the memory, and quits.
int runClient(int argc, char** argv, int frames)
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
        QTimer::singleShot(3500, &app, [&] {
            auto timer = std::make_shared<QElapsedTimer>();
            auto intervals = std::make_shared<std::vector<double>>();
            auto connection = std::make_shared<QMetaObject::Connection>();
            *connection = QObject::connect(view, &QQuickWindow::frameSwapped, &app, [=, &app] {
                if (timer->isValid())
                    intervals->push_back(double(timer->nsecsElapsed()) / 1e6);
                timer->start();
                if (int(intervals->size()) >= frames) {
                    QObject::disconnect(*connection);
                    const double worst = *std::max_element(intervals->begin(), intervals->end());
                    out() << "frames " << median(*intervals) << ' ' << worst << ' ' << intervals->size() << ' '
                          << tiles->property("contentY").toDouble() << Qt::endl;
                    out() << "memory " << double(statusKb("VmRSS")) / 1024.0 << ' '
                          << double(statusKb("VmHWM")) / 1024.0 << Qt::endl;
                    QTimer::singleShot(0, &app, &QCoreApplication::quit);
                    return;
                }
                tiles->setProperty("contentY", tiles->property("contentY").toDouble() + ScrollStep);
            });
            tiles->setProperty("contentY", tiles->property("contentY").toDouble() + ScrollStep);
        });
    });
    return app.exec();
}

} // namespace

int main(int argc, char* argv[])
{
    int productCount = 20000;
    int frames = 300;
    bool client = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--products" && i + 1 < argc)
            productCount = QByteArray(argv[++i]).toInt();
        else if (arg == "--frames" && i + 1 < argc)
            frames = std::max(2, QByteArray(argv[++i]).toInt());
        else if (arg == "--client")
            client = true;
    }
    if (client)
        return runClient(argc, argv, frames);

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
    const QString site = store.baseUrl().toString();
    for (int i = 0; i < products.size(); ++i) {
        QJsonObject product = products.at(i).toObject();
        for (const char* key : {"coverURL", "thumbURL"}) {
            QString address = product.value(QLatin1String(key)).toString();
            address.replace(QStringLiteral("https://cdn.tamarindhall.example"), site);
            product.insert(QLatin1String(key), address);
        }
        products[i] = product;
    }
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
                        {QStringLiteral("--client"), QStringLiteral("--frames"), QString::number(frames)});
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
         QStringLiteral("  (worst %1 ms over %2 frames, %3 px scrolled)")
             .arg(worstFrame, 0, 'f', 1)
             .arg(frameCount)
             .arg(scrolled, 0, 'f', 0));
    line(QStringLiteral("resident memory with the scene"), rss, QStringLiteral("MiB"), MemoryGoalMiB,
         QStringLiteral("  (peak %1 MiB)").arg(peak, 0, 'f', 1));
    return goals.finish(out());
}
