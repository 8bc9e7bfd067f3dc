// Starts the application object (its login kept in memory only) against the
// store addresses of the environment, brings the root scene into each scene
// named on the command line and writes the window as <name>-<suffix>.png.
//
//   tamarindhall-screenshots --out DIR --size 1280x800 [--suffix 1280x800]
//       --key APPLICATION_KEY
//       --signed-out NAME=EXPRESSION ...   scenes before the sign-in
//       --scene NAME=EXPRESSION ...        scenes after the first refresh
//
// Each EXPRESSION is evaluated in the root scene (its ids, "app" and the
// other context objects are in reach; an empty one shows the scene as it
// is). Before each scene the stack goes back to its first scene and the
// bars hide.

#include "folionexapplication.h"
#include "memorycredentialstore.h"
#include "remoteapi.h"

#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickView>
#include <QTextStream>
#include <QThread>

#include <cstdio>

namespace {

QTextStream err(stderr);

// Runs the event loop until the condition holds or the time is up.
bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

// Lets transitions, turning icons and image loads reach a frame.
void settle(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

bool evaluate(QQuickItem* root, const QString& expression)
{
    if (expression.trimmed().isEmpty())
        return true;
    QQmlExpression script(qmlContext(root), root, expression);
    script.evaluate();
    if (script.hasError()) {
        err << "Expression failed: " << expression << ": " << script.error().toString() << '\n';
        return false;
    }
    return true;
}

bool stackSettled(QQuickItem* root)
{
    auto* stack = root->findChild<QQuickItem*>(QStringLiteral("stackView"));
    return stack && !stack->property("busy").toBool();
}

bool shoot(QQuickView* view, const QString& outDir, const QString& spec, const QString& suffix)
{
    const int split = spec.indexOf(QLatin1Char('='));
    const QString name = split < 0 ? spec : spec.left(split);
    const QString expression = split < 0 ? QString() : spec.mid(split + 1);
    QQuickItem* root = view->rootObject();

    // With its transition: a scene popped at once would keep the opacity its
    // leaving transition gave it.
    evaluate(root, QStringLiteral("stackView.pop(null); statusBar.hide(); backToReaderBar.visible = false"));
    waitFor([root] { return stackSettled(root); }, 5000);
    if (!evaluate(root, expression))
        return false;
    waitFor([root] { return stackSettled(root); }, 5000);
    settle(700);

    const QString file = QDir(outDir).filePath(name + QLatin1Char('-') + suffix + QStringLiteral(".png"));
    const QImage image = view->grabWindow();
    if (image.isNull() || !image.save(file)) {
        err << "Cannot write " << file << '\n';
        return false;
    }
    QTextStream(stdout) << file << '\n';
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("Tamarindhall"));
    QCoreApplication::setOrganizationName(QStringLiteral("Veltranor"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.2.4.0"));
    QGuiApplication::setAttribute(Qt::AA_EnableHighDpiScaling);

    FolionexApplication app(argc, argv, std::make_unique<MemoryCredentialStore>());

    QCommandLineParser parser;
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Folder of the pictures"),
                                       QStringLiteral("dir"));
    const QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("Window size WxH"),
                                        QStringLiteral("size"), QStringLiteral("1280x800"));
    const QCommandLineOption suffixOption(QStringLiteral("suffix"), QStringLiteral("Name suffix"),
                                          QStringLiteral("suffix"));
    const QCommandLineOption keyOption(QStringLiteral("key"), QStringLiteral("Application key"),
                                       QStringLiteral("key"));
    const QCommandLineOption signedOutOption(QStringLiteral("signed-out"), QStringLiteral("Scene before sign-in"),
                                             QStringLiteral("name=expression"));
    const QCommandLineOption sceneOption(QStringLiteral("scene"), QStringLiteral("Scene after sign-in"),
                                         QStringLiteral("name=expression"));
    parser.addOptions({outOption, sizeOption, suffixOption, keyOption, signedOutOption, sceneOption});
    parser.process(app);

    const QStringList size = parser.value(sizeOption).split(QLatin1Char('x'));
    if (size.size() != 2 || !parser.isSet(outOption)) {
        err << "Usage: tamarindhall-screenshots --out DIR --size WxH --key KEY [--signed-out|--scene name=expr]...\n";
        return 2;
    }
    const QString suffix = parser.isSet(suffixOption) ? parser.value(suffixOption) : parser.value(sizeOption);
    const QString outDir = parser.value(outOption);
    QDir().mkpath(outDir);

    QQuickView* view = app.mainView();
    view->showNormal();
    view->resize(size.at(0).toInt(), size.at(1).toInt());
    if (!waitFor([view] { return view->isExposed(); }, 10000)) {
        err << "The window never showed\n";
        return 1;
    }
    settle(500);

    bool ok = true;
    for (const QString& spec : parser.values(signedOutOption))
        ok = shoot(view, outDir, spec, suffix) && ok;

    if (!parser.values(sceneOption).isEmpty()) {
        bool refreshed = false;
        QObject::connect(app.remoteAPI(), &RemoteAPI::refreshLibraryFinished, &app, [&refreshed] { refreshed = true; });
        app.remoteAPI()->doLogin(parser.value(keyOption));
        if (!waitFor([&app] { return app.remoteAPI()->loggedIn(); }, 20000)
            || !waitFor([&refreshed] { return refreshed; }, 60000)) {
            err << "Sign-in or the first refresh did not end\n";
            return 1;
        }
        // The refresh button's "Complete" phase passes.
        settle(3300);
        for (const QString& spec : parser.values(sceneOption))
            ok = shoot(view, outDir, spec, suffix) && ok;
        app.doLogout();
    }
    return ok ? 0 : 1;
}
