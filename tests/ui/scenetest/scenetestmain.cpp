// The main of every Qt Quick scene test: the program's QML types registered,
// the stand-in context objects published for each test file's engine, and a
// failed run when any QML warning or error was printed.

#include "fetchlog.h"
#include "folionexapplication.h"
#include "graphicsdriver.h"
#include "programprofile.h"
#include "qmlwarnings.h"
#include "scenefakes.h"
#include "scenetestfixtures.h"

#include <QApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include <cstdio>

class SceneTestSetup : public QObject
{
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        // One set of stand-ins per test file, living as long as its engine.
        QmlWarnings::watch(engine);
        engine->rootContext()->setContextProperty(QStringLiteral("fetchLog"), FetchLog::watch(engine));
        auto* app = new FakeApplication(engine);
        app->publish(engine->rootContext());
        SceneTestFixtures::publish(engine->rootContext(), engine);
    }
};

int main(int argc, char** argv)
{
    setProgramNames();
    QApplication application(argc, argv);
    FolionexApplication::registerTypes();
    QmlWarnings::install();
    keepGraphicsDriverLoaded();

    SceneTestSetup setup;
    int status = quick_test_main_with_setup(argc, argv, SCENE_TEST_NAME, QUICK_TEST_SOURCE_DIR, &setup);

    const QStringList warnings = QmlWarnings::take();
    for (const QString& warning : warnings)
        std::fprintf(stderr, "FAIL: QML warning: %s\n", qPrintable(warning));
    if (!warnings.isEmpty() && status == 0)
        status = 1;
    return status;
}

#include "scenetestmain.moc"
