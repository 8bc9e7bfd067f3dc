// The reader window on a book of many pages, as the user sees it: from asking
// for the book to the frame that shows its first page, then paging down one
// page at a time: the frame after each step (pages already cached, as the
// prefetch of the next page leaves them) and the time until each new page is
// shown sharp (its image as wide as its cell).
//
//     xvfb-run -a -s "-screen 0 1920x1080x24" bench_readerscene [--pages N] [--steps N]
//
// Goals: the first page shown under 300 ms; the median frame of a step to a
// cached page under 16 ms (the worst is printed too); every new page sharp
// within 100 ms. Ends with one line of goals; exits non-zero on a miss.

#include "benchbook.h"
#include "benchfigures.h"
#include "benchgoals.h"
#include "contenttablemodel.h"
#include "folionexapplication.h"
#include "pdfdocumentdatamodel.h"
#include "pdfimageprovider.h"
#include "pdfsearchengine.h"
#include "readerpublishing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace
{

constexpr double FirstPageGoalMs = 300;
constexpr double CachedFrameGoalMs = 16;
constexpr double SharpGoalMs = 100;
constexpr int WaitMs = 20000;
constexpr double AcceptedWidthShare = 0.8;

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Runs the event loop until the condition holds; false on a time-out.
bool waitUntil(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > WaitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// Milliseconds on the clock when the window's next frame is on screen.
double nextFrameAt(QQuickWindow* window, const QElapsedTimer& clock)
{
    QEventLoop loop;
    double at = -1;
    const auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        at = clock.nsecsElapsed() / 1e6;
        loop.quit();
    });
    window->update();
    QTimer::singleShot(WaitMs, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    return at;
}

class Scene
{
public:
    explicit Scene(QQuickWindow* window) : m_window(window)
    {
        m_grid = window->findChild<QQuickItem*>(QStringLiteral("pdfGridView"));
    }

    bool valid() const { return m_grid != nullptr; }

    // The page's image item when it is shown, sharp or not; null otherwise.
    QQuickItem* pageImage(int page) const
    {
        auto* content = m_grid->property("contentItem").value<QQuickItem*>();
        if (!content)
            return nullptr;
        for (QQuickItem* child : content->childItems()) {
            const QVariant index = child->property("pageIndex");
            if (!index.isValid() || index.toInt() != page || child->childItems().isEmpty())
                continue;
            QQuickItem* placeholder = child->childItems().first();
            if (placeholder->childItems().isEmpty())
                return nullptr;
            auto* image = placeholder->childItems().first()->property("item").value<QQuickItem*>();
            if (image && image->property("status").toInt() == 1 && !image->property("source").toUrl().isEmpty())
                return image;
            return nullptr;
        }
        return nullptr;
    }

    // Shown as wide as the cell needs, in device pixels.
    bool sharp(int page) const
    {
        QQuickItem* image = pageImage(page);
        if (!image)
            return false;
        const double wanted = m_grid->property("cellWidth").toDouble() * m_window->effectiveDevicePixelRatio();
        return image->implicitWidth() >= wanted * AcceptedWidthShare;
    }

    int currentPage() const { return m_window->property("currentPageIndex").toInt(); }

private:
    QQuickWindow* m_window;
    QQuickItem* m_grid = nullptr;
};

QString figure(double ms)
{
    return QString::number(ms, 'f', 1) + QStringLiteral(" ms");
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("Tamarindhall"));
    QCoreApplication::setOrganizationName(QStringLiteral("Veltranor"));
    QApplication application(argc, argv);
    FolionexApplication::registerTypes();
    qRegisterMetaType<uint16_t>("uint16_t");

    int pages = 500;
    int steps = 100;
    const QStringList arguments = application.arguments();
    for (int i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--pages"))
            pages = std::max(2, arguments.at(i + 1).toInt());
        else if (arguments.at(i) == QLatin1String("--steps"))
            steps = std::max(1, arguments.at(i + 1).toInt());
    }
    steps = std::min(steps, pages - 1);

    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("book.pdf"));
    if (!dir.isValid() || !writeBook(book, pages)) {
        out() << "could not write the book\n";
        return 1;
    }

    // The reader's objects as the application makes them.
    auto* provider = new PdfImageProvider();
    ContentTableModel contents;
    provider->setContentModel(&contents);
    auto model = std::make_unique<PdfDocumentDataModel>(provider);
    auto* search = new PdfSearchEngine(model.get());
    auto engine = std::make_unique<QQmlEngine>();
    QObject app;
    engine->rootContext()->setContextProperty(QStringLiteral("app"), &app);
    publishReaderObjects(engine.get(), provider, model.get(), search, &contents);

    QQmlComponent component(engine.get(), QUrl(QStringLiteral("qrc:/screens/PdfViewerWindow.qml")));
    std::unique_ptr<QObject> root(component.create());
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    if (!window) {
        out() << "could not create the reader window: " << component.errorString() << "\n";
        return 1;
    }
    window->setWidth(1280);
    window->setHeight(800);
    Scene scene(window);
    if (!scene.valid()) {
        out() << "no page grid in the reader window\n";
        return 1;
    }

    out() << "Reader window, a book of " << pages << " pages, 1280 x 800 at a device pixel ratio of "
          << window->effectiveDevicePixelRatio() << "\n";

    QElapsedTimer clock;
    clock.start();
    // Open, as the application shows a book: the window's first showing is
    // part of it.
    provider->switchToBook(book);
    QMetaObject::invokeMethod(window, "show");
    QMetaObject::invokeMethod(window, "setFileName", Q_ARG(QVariant, book));
    const bool opened = waitUntil([&] { return scene.pageImage(0) != nullptr; });
    const double firstShown = opened ? nextFrameAt(window, clock) : -1;

    // A frame with nothing changed, for comparison.
    std::vector<double> idleFrames;
    for (int i = 0; opened && i < 20; ++i) {
        clock.restart();
        idleFrames.push_back(nextFrameAt(window, clock));
    }

    // Paging down.
    std::vector<double> cachedFrames;
    std::vector<double> sharpTimes;
    int uncachedSteps = 0;
    bool pagingOk = opened && waitUntil([&] { return scene.sharp(0); });
    for (int step = 0; pagingOk && step < steps; ++step) {
        const int next = scene.currentPage() + 1;
        const bool cached = provider->isPageImageCached(PdfDocumentDataModel::makePageId(next));
        clock.restart();
        QMetaObject::invokeMethod(window, "nextPage");
        const double frame = nextFrameAt(window, clock);
        if (scene.currentPage() != next) {
            pagingOk = false;
            break;
        }
        if (cached)
            cachedFrames.push_back(frame);
        else
            ++uncachedSteps;
        double sharpAt = frame;
        if (!scene.sharp(next)) {
            if (!waitUntil([&] { return scene.sharp(next); })) {
                pagingOk = false;
                break;
            }
            sharpAt = nextFrameAt(window, clock);
        }
        sharpTimes.push_back(sharpAt);
    }

    BenchGoals goals;
    out() << "  open to the first page shown: " << figure(firstShown) << "; goal under " << FirstPageGoalMs
          << " ms: " << goals.judge(QStringLiteral("first page under 300 ms"), opened && firstShown >= 0
                                                                                 && firstShown < FirstPageGoalMs)
          << "\n";
    out() << "  a frame with nothing changed: median " << figure(median(idleFrames)) << "\n";
    const double medianFrame = median(cachedFrames);
    const double worstFrame = cachedFrames.empty() ? -1 : *std::max_element(cachedFrames.begin(), cachedFrames.end());
    out() << "  paging down " << sharpTimes.size() << " pages: " << cachedFrames.size()
          << " steps to a cached page, median frame " << figure(medianFrame) << ", worst " << figure(worstFrame)
          << "; goal median under " << CachedFrameGoalMs << " ms: "
          << goals.judge(QStringLiteral("median frame under 16 ms"),
                         pagingOk && !cachedFrames.empty() && medianFrame < CachedFrameGoalMs)
          << "\n";
    const double medianSharp = median(sharpTimes);
    const double worstSharp = sharpTimes.empty() ? -1 : *std::max_element(sharpTimes.begin(), sharpTimes.end());
    out() << "  each new page sharp: median " << figure(medianSharp) << ", worst " << figure(worstSharp) << " ("
          << uncachedSteps << " steps to a page not cached yet); goal every page under " << SharpGoalMs
          << " ms: "
          << goals.judge(QStringLiteral("each page sharp within 100 ms"),
                         pagingOk && static_cast<int>(sharpTimes.size()) == steps && worstSharp < SharpGoalMs)
          << "\n";
    if (!pagingOk)
        out() << "  paging stopped early: a page was not shown\n";

    QMetaObject::invokeMethod(window, "close");
    root.reset();
    model.reset();
    engine.reset();
    return goals.finish(out());
}
