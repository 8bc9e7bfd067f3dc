// The main of every Qt Quick scene test: the program's QML types registered,
// the stand-in context objects published for each test file's engine, and a
// failed run when any QML warning or error was printed.

#include "englishtexts.h"
#include "fetchlog.h"
#include "folionexapplication.h"
#include "languagefixture.h"
#include "programprofile.h"
#include "qmlwarnings.h"
#include "scenefakes.h"
#include "scenetestfixtures.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQuickTest>

#include <atomic>
#include <cstdio>
#include <memory>

// The frames a window has shown. The render thread shows them and counts them
// here as it goes: the count, shared with the connection, is all it touches,
// so no object of this thread can be gone from under it.
class FrameCount final : public QObject
{
    Q_OBJECT

public:
    static std::shared_ptr<std::atomic<int>> of(QQuickWindow* window)
    {
        auto* count = window->findChild<FrameCount*>(QString(), Qt::FindDirectChildrenOnly);
        if (!count)
            count = new FrameCount(window);
        return count->m_frames;
    }

private:
    explicit FrameCount(QQuickWindow* window)
        : QObject(window)
    {
        connect(window, &QQuickWindow::frameSwapped, this, [frames = m_frames] { ++*frames; }, Qt::DirectConnection);
    }

    const std::shared_ptr<std::atomic<int>> m_frames = std::make_shared<std::atomic<int>>(0);
};

// What a test case needs to know of its engine: "sceneTest" in QML.
class SceneTestSupport : public QObject
{
    Q_OBJECT

public:
    explicit SceneTestSupport(QQmlEngine* engine)
        : QObject(engine)
        , m_engine(engine)
    {
    }

    // Objects the engine still creates asynchronously (view delegates,
    // asynchronous loaders). A scene destroyed while this is not 0 takes
    // objects away from under their incubation.
    Q_INVOKABLE int incubatingObjects() const
    {
        const QQmlIncubationController* controller = m_engine->incubationController();
        return controller ? controller->incubatingObjectCount() : 0;
    }

    // Asks the item's window for a frame and waits until a frame has been
    // shown, for up to timeout ms; false when none was.
    Q_INVOKABLE bool waitForFrame(QQuickItem* item, int timeout = 5000)
    {
        QQuickWindow* window = item ? item->window() : nullptr;
        if (!window)
            return false;
        const std::shared_ptr<std::atomic<int>> frames = FrameCount::of(window);
        const int before = frames->load();
        window->update();
        return QTest::qWaitFor([&frames, before] { return frames->load() != before; }, timeout);
    }

private:
    QQmlEngine* m_engine;
};

// Under a bare X server, with no window manager to take the request, Qt asks
// for the input focus of a widget message box's window a moment before the
// server lets it have it, and X answers BadMatch; with a window manager the
// request goes to the manager instead. Only that answer is dropped; every
// other message goes on to the test framework, which fails on a warning.
static QtMessageHandler g_testHandler = nullptr;

static void dropBareServerFocusErrors(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && qstrcmp(context.category, "qt.qpa.xcb") == 0
        && message.contains(QLatin1String("BadMatch")) && message.contains(QLatin1String("(SetInputFocus)")))
        return;
    if (g_testHandler)
        g_testHandler(type, context, message);
}

class SceneTestSetup : public QObject
{
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        // In front of the handler in place, which from the second test file
        // on is the test framework's (it starts logging with the first test).
        const QtMessageHandler current = qInstallMessageHandler(&dropBareServerFocusErrors);
        if (current != &dropBareServerFocusErrors)
            g_testHandler = current;
        // One set of stand-ins per test file, living as long as its engine.
        QmlWarnings::watch(engine);
        engine->rootContext()->setContextProperty(QStringLiteral("fetchLog"), FetchLog::watch(engine));
        auto* app = new FakeApplication(engine);
        app->publish(engine->rootContext());
        SceneTestFixtures::publish(engine->rootContext(), engine);
        engine->rootContext()->setContextProperty(QStringLiteral("sceneTest"), new SceneTestSupport(engine));
        engine->rootContext()->setContextProperty(QStringLiteral("languageFixture"), new LanguageFixture(engine));
    }
};

// Qt Quick Test's waitForRendering counts frames in a signal spy on its own
// stack that the render thread appends to directly: a frame shown just as the
// wait returns is written into a finished stack frame, which now and then
// leaks a list or crashes the test. (A receiver of its own on the stack, with
// a queued connection, is no better: the render thread posts to it after the
// lock that guards the receiver.) The tests wait with
// sceneTest.waitForFrame; a test file that calls the other is refused.
static QStringList filesWaitingForRendering(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.qml"), QStringLiteral("*.js")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains("waitForRendering("))
            files << file.fileName();
    }
    return files;
}

int main(int argc, char** argv)
{
    setProgramNames();
    QApplication application(argc, argv);
    FolionexApplication::registerTypes();
    QmlWarnings::install();
    // The scenes show the texts the program loads: without them each text
    // is its id, and the ids' missing placeholders would warn at every arg().
    if (!installEnglishTexts()) {
        std::fprintf(stderr, "FAIL: the English texts did not load\n");
        return 1;
    }
    // In the program's fonts, as the program draws them.
    if (!LanguageFixture::addProgramFonts()) {
        std::fprintf(stderr, "FAIL: the program's fonts did not load\n");
        return 1;
    }

    const QStringList racing = filesWaitingForRendering(QStringLiteral(QUICK_TEST_SOURCE_DIR));
    for (const QString& file : racing)
        std::fprintf(stderr, "FAIL: %s waits with waitForRendering; use sceneTest.waitForFrame\n", qPrintable(file));
    if (!racing.isEmpty())
        return 1;

    SceneTestSetup setup;
    const QtMessageHandler beforeTheTests = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(beforeTheTests);
    int status = quick_test_main_with_setup(argc, argv, SCENE_TEST_NAME, QUICK_TEST_SOURCE_DIR, &setup);
    // The test framework's handler must not see what comes after its end.
    g_testHandler = beforeTheTests;
    qInstallMessageHandler(beforeTheTests);

    const QStringList warnings = QmlWarnings::take();
    for (const QString& warning : warnings)
        std::fprintf(stderr, "FAIL: QML warning: %s\n", qPrintable(warning));
    if (!warnings.isEmpty() && status == 0)
        status = 1;
    return status;
}

#include "scenetestmain.moc"
