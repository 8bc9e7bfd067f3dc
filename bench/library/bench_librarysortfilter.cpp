// Speed of the library's sort-and-filter model over a large library: a search
// keystroke (with nothing selected, and the first one after a selection,
// which drops it: "e", which hides no product, and "the" and "d*s", which
// hide products all over the view), a change of the sort key, selecting and
// unselecting every product in view, and a page of a refresh that brings 500
// products new to the library (the library's own part of it printed beside
// it: the rest is the proxy's); then the same keystrokes, sort changes and
// page with the program's library views over the model, the tile grid shown
// and then the rows list, and with the tile grid a keystroke right after a
// fast scroll, while the grid is still making the tiles beyond its edges;
// each timed as the GUI thread's stall: to the
// synchronisation of the frame that shows the changed rows when a render
// thread draws it (the GUI thread runs on from there), to the presented frame
// when the GUI thread draws it too. Beside it: the time to the presented
// frame, and the GUI thread's processor time in its stall, which the
// machine's load barely changes.
//
//     xvfb-run -a bench_librarysortfilter [--products N] [--runs N]
//
// The keystrokes type words that match many products and words of one title
// that match few, take them back and clear the search; the figures print how
// many products the keystrokes left in view.
//
// The library (20,000 products by default) comes from the store simulator's
// sample library as the cache holds it, loaded as at a start; the search
// text's selection reset is wired as the application wires it. The views are
// the program's own (its compiled scenes, tile grid and rows list stacked as
// the main scene stacks them), their covers served by the store simulator
// running as a process of its own. Each figure
// is the worst of the operations of its kind, each taken as the median of
// the runs (3 by default), up to the view holding its new rows (a new
// layout is only worked out when the view asks for its rows); the goals are
// judged on the stall. The views finish the rows they are making before the
// model drops rows as the application has them do (ui/viewrows.h). Exits non-zero when a goal is missed. With BENCH_DETAIL set, each step over
// 50 ms is printed with the time the change itself took and the time to the
// synchronisation of its frame, and a step whose frame never came with what
// the view showed instead.

#include "benchfigures.h"
#include "benchgoals.h"
#include "folionexapplication.h"
#include "imageprovider.h"
#include "librarysortfiltermodel.h"
#include "onlinelibrary.h"
#include "samplecache.h"
#include "simulatorprocess.h"
#include "testapplicationcontext.h"
#include "viewrows.h"
#include "warningsonly.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <pthread.h>
#include <vector>

namespace {

constexpr double GoalMs = 50;

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

double milliseconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The median over the runs of each step, then the worst step.
double worstMedian(const std::vector<std::vector<double>>& runs)
{
    if (runs.empty())
        return 0;
    double worst = 0;
    for (size_t step = 0; step < runs.front().size(); ++step) {
        std::vector<double> values;
        for (const auto& run : runs)
            values.push_back(run.at(step));
        worst = std::max(worst, median(values));
    }
    return worst;
}

BenchGoals goals;

void report(const QString& what, double value, const QString& detail)
{
    out() << QStringLiteral("%1 %2 ms (goal < %3 ms) %4  %5")
                 .arg(what, -44)
                 .arg(value, 8, 'f', 1)
                 .arg(GoalMs)
                 .arg(goals.judge(QStringLiteral("%1 under %2 ms").arg(what).arg(GoalMs), value < GoalMs))
                 .arg(detail)
          << Qt::endl;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    logWarningsOnly();
    int productCount = 20000;
    int runs = 3;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--products") && i + 1 < args.size())
            productCount = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args.at(++i).toInt());
    }

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    TestApplicationContext context(dir.path());
    context.dropDownloadManager();
    // The covers and thumbnails of the views come from the store simulator,
    // a process of its own, which serves the same sample library.
    SimulatorProcess store(QStringLiteral(TAMARINDHALL_STORESIM), dir.path(),
                           SimulatorProcess::sampleLibraryArguments(productCount));
    if (!store.isRunning()) {
        out() << "The store simulator (" << TAMARINDHALL_STORESIM << ") did not start" << Qt::endl;
        return 1;
    }
    {
        OnlineLibrary writer(ModelFormat::Binary);
        QFile cache(writer.libraryFilePath());
        if (!cache.open(QIODevice::WriteOnly))
            return 1;
        QJsonArray products = SampleCache::products(productCount, context.settings()->libraryDirectory());
        SampleCache::serveCoversFrom(products, store.baseUrl().toString());
        cache.write(SampleCache::encode(products, true));
    }

    // With a parent no scene holds, as the application keeps it.
    QObject libraryOwner;
    OnlineLibrary library(ModelFormat::Binary);
    library.setParent(&libraryOwner);
    context.setOnlineLibrary(&library);
    library.load();
    LibrarySortFilterModel proxy(nullptr);
    proxy.setSourceModel(&library);
    QObject::connect(&proxy, &LibrarySortFilterModel::filterStringChanged, &library, [&library] {
        if (!library.noneSelected())
            library.deselectAll();
    });
    if (library.rowCount() != productCount || proxy.size() != productCount) {
        out() << "the library holds " << library.rowCount() << " products and shows " << proxy.size() << Qt::endl;
        return 1;
    }

    // Typing words that many titles hold, a wildcard, a word of one title
    // that few hold, and taking them back again.
    QHash<QString, int> titlesWithWord;
    for (int row = 0; row < library.rowCount(); ++row) {
        const QStringList words = library.libraryItem(row)->title().toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString& word : QSet<QString>(words.cbegin(), words.cend()))
            ++titlesWithWord[word];
    }
    QString rare;
    for (auto it = titlesWithWord.cbegin(); it != titlesWithWord.cend(); ++it) {
        const bool letters = std::all_of(it.key().cbegin(), it.key().cend(), [](QChar c) { return c.isLetter(); });
        if (letters && it.key().size() >= 5
            && (rare.isEmpty() || it.value() < titlesWithWord.value(rare)
                || (it.value() == titlesWithWord.value(rare) && it.key() < rare)))
            rare = it.key();
    }
    // A page of a refresh after a sign-in: 500 products new to the library,
    // whose rows the sort scatters through the view. They are the library's
    // last products, taken out before each page and brought back by it.
    const int pageSize = std::min(500, productCount / 2);
    QJsonArray refreshPage;
    QSet<QString> pageIds;
    {
        const SampleLibrary sample(SampleCache::options(productCount));
        for (int i = productCount - pageSize; i < productCount; ++i) {
            refreshPage.append(sample.productJson(i, store.baseUrl().toString()));
            pageIds.insert(sample.product(i).productId);
        }
    }
    const auto takeOutPage = [&] {
        QList<int> rows;
        for (int row = 0; row < library.rowCount(); ++row) {
            if (pageIds.contains(library.libraryItem(row)->productId()))
                rows.append(row);
        }
        library.deleteRows(rows);
    };
    // Merged in one turn, as the figure is the page's whole cost to the proxy and the views.
    library.setRefreshSlice(pageSize);
    const auto addPage = [&] { library.onTitlesRefreshResult(2, refreshPage); };

    QStringList keystrokes = {"t", "th", "the", "the ", "th", "t", "", "e", "d?a", "d*s", ""};
    for (int i = 1; i <= rare.size(); ++i)
        keystrokes << rare.left(i);
    for (int i = rare.size() - 1; i >= 0; --i)
        keystrokes << rare.left(i);
    // Typed right after a fast scroll through the tiles: the first letter of
    // the rare word, the letter that hides the most products, and the rare
    // word pasted whole, which leaves fewer products than the rows the grid
    // was making.
    QStringList typedAfterScroll = {rare.left(1)};
    {
        QString letter;
        int fewestWithLetter = productCount + 1;
        for (char c = 'a'; c <= 'z'; ++c) {
            proxy.setFilterString(QString(QLatin1Char(c)));
            if (proxy.size() > 0 && proxy.size() < fewestWithLetter) {
                fewestWithLetter = proxy.size();
                letter = QString(QLatin1Char(c));
            }
        }
        proxy.setFilterString(QString());
        if (!letter.isEmpty() && !typedAfterScroll.contains(letter))
            typedAfterScroll << letter;
        typedAfterScroll << rare;
    }
    // Keystrokes that drop a selection: one that hides no product, and two
    // that hide products all over the view (some two thousand runs of rows).
    const QStringList droppingSelection = {"e", "the", "d*s"};
    // The changes the model announces to its views (row runs, layouts,
    // resets), counted for the keystrokes that drop a selection.
    int announcements = 0;
    int mostAnnouncements = 0;
    int pageAnnouncements = 0;
    const auto announced = [&announcements] { ++announcements; };
    QObject::connect(&proxy, &QAbstractItemModel::rowsRemoved, announced);
    QObject::connect(&proxy, &QAbstractItemModel::rowsInserted, announced);
    QObject::connect(&proxy, &QAbstractItemModel::layoutChanged, announced);
    QObject::connect(&proxy, &QAbstractItemModel::modelReset, announced);
    const QStringList sortKeys = {"titleAZ",      "titleZA",      "publisherAZ",  "publisherZA",    "ruleSystemAZ",
                                  "ruleSystemZA", "purchasedOldest", "purchasedNewest"};
    std::vector<std::vector<double>> typing, firstAfterSelection, sorting, selecting, unselecting, libraryPage,
        proxyPage;
    int fewest = productCount, most = 0;
    for (int run = 0; run < runs; ++run) {
        std::vector<double> typed;
        for (const QString& text : keystrokes) {
            typed.push_back(milliseconds([&] { proxy.setFilterString(text); proxy.size(); }));
            fewest = std::min(fewest, proxy.size());
            if (!text.isEmpty())
                most = std::max(most, proxy.size());
        }
        typing.push_back(typed);

        // One product selected: the next keystroke drops the selection.
        std::vector<double> dropped;
        for (const QString& text : droppingSelection) {
            library.setData(library.index(run), true, OnlineLibrary::SelectedForSyncRole);
            const int before = announcements;
            dropped.push_back(milliseconds([&] { proxy.setFilterString(text); proxy.size(); }));
            mostAnnouncements = std::max(mostAnnouncements, announcements - before);
            proxy.setFilterString(QString());
            if (!library.noneSelected()) {
                out() << "the keystroke \"" << text << "\" left the selection" << Qt::endl;
                return 1;
            }
        }
        firstAfterSelection.push_back(dropped);

        std::vector<double> sorted;
        for (const QString& key : sortKeys)
            sorted.push_back(milliseconds([&] { proxy.setSortRole(key.toLatin1()); proxy.size(); }));
        sorting.push_back(sorted);

        selecting.push_back({milliseconds([&] { proxy.selectFiltered(); proxy.size(); })});
        if (!library.allSelected() || !proxy.isAllFilteredSelected()) {
            out() << "select-filtered left products unselected" << Qt::endl;
            return 1;
        }
        unselecting.push_back({milliseconds([&] { proxy.unselectFiltered(); proxy.size(); })});
        if (!library.noneSelected()) {
            out() << "unselect-filtered left products selected" << Qt::endl;
            return 1;
        }

        // The refresh page, by the library alone and with the sorted proxy.
        proxy.setSourceModel(nullptr);
        takeOutPage();
        libraryPage.push_back({milliseconds(addPage)});
        proxy.setSourceModel(&library);
        proxy.setSortRole("purchasedNewest");
        takeOutPage();
        const int beforePage = announcements;
        proxyPage.push_back({milliseconds([&] { addPage(); proxy.size(); })});
        pageAnnouncements = announcements - beforePage;
        if (library.rowCount() != productCount || proxy.size() != productCount) {
            out() << "the refresh page left " << library.rowCount() << " products, " << proxy.size() << " in view"
                  << Qt::endl;
            return 1;
        }
    }

    // The views: the program's own tile grid and rows list over the model,
    // stacked as the main scene (MainViewsPanel.qml) stacks them, only the
    // one shown following the model, with their covers served by the store
    // simulator;
    // each step timed from the change to the next presented frame in which
    // the view shown holds the model's rows (count and first row).
    FolionexApplication::registerTypes();
    for (const char* font : {":/fonts/Montserrat-Regular.otf", ":/fonts/Montserrat-SemiBold.otf"})
        QFontDatabase::addApplicationFont(QString::fromLatin1(font));
    QQuickView view;
    view.engine()->addImageProvider(QStringLiteral("title"), new ImageProvider(dir.filePath(QStringLiteral("covers"))));
    view.rootContext()->setContextProperty(QStringLiteral("libraryModel"), &proxy);
    view.rootContext()->setContextProperty(QStringLiteral("library"), &library);
    finishViewRowsBeforeChanges(&view, &proxy, [&proxy] { return proxy.rowCountAfterLayoutChange(); });
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    QTemporaryDir sceneFolder;
    const QString scene = sceneFolder.filePath(QStringLiteral("Views.qml"));
    {
        QFile file(scene);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write("import QtQuick 2.15\n"
                   "import QtQuick.Layouts 1.15\n"
                   "import \"qrc:/modelviews\"\n"
                   "StackLayout {\n"
                   "    id: views\n"
                   "    property bool tilesShown: true\n"
                   "    currentIndex: tilesShown ? 0 : 1\n"
                   "    LibraryTileView {\n"
                   "        objectName: \"libraryTileView\"\n"
                   "        model: views.currentIndex === 0 ? libraryModel : null\n"
                   "        noneSelected: library.noneSelected\n"
                   "    }\n"
                   "    LibraryListView {\n"
                   "        objectName: \"libraryListView\"\n"
                   "        model: views.currentIndex === 1 ? libraryModel : null\n"
                   "    }\n"
                   "}\n");
    }
    view.setSource(QUrl::fromLocalFile(scene));
    view.resize(1280, 800);
    view.show();
    QQuickItem* root = view.rootObject();
    auto* tiles = root ? root->findChild<QQuickItem*>(QStringLiteral("libraryTileView")) : nullptr;
    auto* rowsList = root ? root->findChild<QQuickItem*>(QStringLiteral("libraryListView")) : nullptr;
    if (!tiles || !rowsList || !view.errors().isEmpty()) {
        out() << "the views' scene did not load" << Qt::endl;
        return 1;
    }
    QQuickItem* shownView = tiles;
    // The title of the view's delegate of the first row, empty without one.
    const auto shownFirstTitle = [&shownView]() -> QString {
        QQuickItem* first = nullptr;
        QMetaObject::invokeMethod(shownView, "itemAtIndex", Qt::DirectConnection, Q_RETURN_ARG(QQuickItem*, first), Q_ARG(int, 0));
        return first && first->isVisible() ? first->property("title").toString() : QString();
    };
    // One step's figures: the GUI thread's stall (to the end of the
    // synchronisation that takes the new rows into the scene: with a render
    // thread the GUI thread runs on from there; without one it renders the
    // frame too, and its stall lasts to the presented frame), the time to
    // the presented frame, and the GUI thread's processor time in its stall,
    // which the machine's load barely changes.
    struct Step
    {
        double stallMs = 1e9;
        double shownMs = 1e9;
        double cpuMs = 1e9;
    };
    clockid_t guiClock;
    pthread_getcpuclockid(pthread_self(), &guiClock);
    const auto cpuNow = [guiClock] {
        timespec at {};
        clock_gettime(guiClock, &at);
        return double(at.tv_sec) * 1e3 + double(at.tv_nsec) / 1e6;
    };
    QThread* const guiThread = QThread::currentThread();
    bool renderThreadSeen = false;
    const auto toNextFrameShowingRows = [&](const std::function<void()>& change) {
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = cpuNow();
        change();
        const double changedMs = double(timer.nsecsElapsed()) / 1e6;
        double syncedMs = -1;
        double syncedCpuMs = -1;
        bool syncedOnRenderThread = false;
        const int count = proxy.rowCount();
        const QString firstTitle = count > 0 ? proxy.data(proxy.index(0, 0), OnlineLibrary::TitleRole).toString()
                                             : QString();
        bool synced = false;
        QEventLoop loop;
        // The GUI thread is blocked while the scene synchronises: its items
        // can be read from the render thread here.
        const auto syncing = QObject::connect(&view, &QQuickWindow::afterSynchronizing, &loop, [&] {
            synced = shownView->property("count").toInt() == count && (count == 0 || shownFirstTitle() == firstTitle);
            if (synced && syncedMs < 0) {
                syncedMs = double(timer.nsecsElapsed()) / 1e6;
                syncedCpuMs = cpuNow() - cpuStart;
                syncedOnRenderThread = QThread::currentThread() != guiThread;
            }
        }, Qt::DirectConnection);
        const auto swapped = QObject::connect(&view, &QQuickWindow::frameSwapped, &loop, [&] {
            if (synced)
                loop.quit();
        }, Qt::DirectConnection);
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        view.update();
        loop.exec();
        QObject::disconnect(syncing);
        QObject::disconnect(swapped);
        const double shownMs = double(timer.nsecsElapsed()) / 1e6;
        if (!synced && qEnvironmentVariableIsSet("BENCH_DETAIL"))
            out() << "  no frame with the rows: count " << shownView->property("count").toInt() << " of " << count << ", contentY "
                  << shownView->property("contentY").toDouble() << ", currentIndex " << shownView->property("currentIndex").toInt()
                  << ", first " << shownFirstTitle() << " / " << firstTitle << ", filter " << proxy.filterString() << Qt::endl;
        if (qEnvironmentVariableIsSet("BENCH_DETAIL") && shownMs > 50)
            out() << "  step " << shownMs << " ms: changed " << changedMs << ", synchronised " << syncedMs
                  << ", GUI thread processor " << syncedCpuMs << " (search \"" << proxy.filterString() << "\", sort "
                  << proxy.sortRole() << ", " << count << " rows)" << Qt::endl;
        Step step;
        if (synced) {
            renderThreadSeen = renderThreadSeen || syncedOnRenderThread;
            step.stallMs = syncedOnRenderThread ? syncedMs : shownMs;
            step.shownMs = shownMs;
            step.cpuMs = syncedCpuMs;
        }
        return step;
    };
    // Per kind of step: the runs, each a list of steps, of each figure.
    struct Figures
    {
        std::vector<std::vector<double>> stall, shown, cpu;

        void add(const std::vector<Step>& steps)
        {
            stall.emplace_back();
            shown.emplace_back();
            cpu.emplace_back();
            for (const Step& step : steps) {
                stall.back().push_back(step.stallMs);
                shown.back().push_back(step.shownMs);
                cpu.back().push_back(step.cpuMs);
            }
        }
    };
    struct ViewFigures
    {
        Figures typing, afterSelection, sorting, refreshPage, afterScroll;
    };
    ViewFigures tileFigures, rowFigures;
    QQmlIncubationController* const incubation = view.engine()->incubationController();
    // The next frame's synchronisation: whether the engine is still making
    // rows right after it, before it goes on making them in the background.
    const auto nextFrameMakingRows = [&view, incubation] {
        QEventLoop loop;
        bool making = false;
        const auto synced = QObject::connect(&view, &QQuickWindow::afterSynchronizing, &loop, [&] {
            QMetaObject::invokeMethod(&loop, [&] {
                making = incubation && incubation->incubatingObjectCount() > 0;
                loop.quit();
            }, Qt::QueuedConnection);
        }, Qt::DirectConnection);
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        view.update();
        loop.exec();
        QObject::disconnect(synced);
        return making;
    };
    // A fast scroll down the view, as a flick or a drag of its scroll bar
    // makes one: three screens a frame. The view makes the rows in view at
    // once and those beyond its edges in the background; as it reuses the
    // tiles that left it, it makes new ones mostly in the first frames after
    // a search rebuilt it. The scroll stops at the first frame that leaves
    // rows in the making; false when none of its frames did.
    const auto scrollFastUntilMakingRows = [&] {
        constexpr int Steps = 12;
        for (int step = 0; step < Steps; ++step) {
            shownView->setProperty("contentY", shownView->property("contentY").toDouble() + 3 * shownView->height());
            if (nextFrameMakingRows())
                return true;
        }
        return false;
    };
    int scrolledKeystrokes = 0;
    int keystrokesWhileMaking = 0;
    for (ViewFigures* figures : {&tileFigures, &rowFigures}) {
        shownView = figures == &tileFigures ? tiles : rowsList;
        root->setProperty("tilesShown", shownView == tiles);
        proxy.setFilterString(QString());
        proxy.setSortRole("purchasedNewest");
        toNextFrameShowingRows([] {});
        // The first covers in, as a user would see them before typing.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        for (int run = 0; run < runs; ++run) {
            std::vector<Step> typed;
            for (const QString& text : keystrokes)
                typed.push_back(toNextFrameShowingRows([&] { proxy.setFilterString(text); }));
            figures->typing.add(typed);
            std::vector<Step> dropped;
            for (const QString& text : droppingSelection) {
                library.setData(library.index(run), true, OnlineLibrary::SelectedForSyncRole);
                dropped.push_back(toNextFrameShowingRows([&] { proxy.setFilterString(text); }));
                toNextFrameShowingRows([&] { proxy.setFilterString(QString()); });
            }
            figures->afterSelection.add(dropped);
            std::vector<Step> sorted;
            for (const QString& key : sortKeys)
                sorted.push_back(toNextFrameShowingRows([&] { proxy.setSortRole(key.toLatin1()); }));
            figures->sorting.add(sorted);
            proxy.setSortRole("purchasedNewest");
            takeOutPage();
            toNextFrameShowingRows([] {});
            figures->refreshPage.add({toNextFrameShowingRows(addPage)});
            if (shownView != tiles)
                continue;
            // A keystroke while the tiles beyond the view's edges are still
            // being made; one made without them is not the case measured.
            std::vector<Step> afterScroll;
            for (const QString& text : qAsConst(typedAfterScroll)) {
                // From the top of a grid a search rebuilt, until a scroll
                // leaves tiles in the making.
                bool making = false;
                for (int attempt = 0; attempt < 3 && !making; ++attempt) {
                    toNextFrameShowingRows([&] { proxy.setFilterString(text); });
                    toNextFrameShowingRows([&] { proxy.setFilterString(QString()); });
                    making = scrollFastUntilMakingRows();
                }
                const Step step = toNextFrameShowingRows([&] { proxy.setFilterString(text); });
                ++scrolledKeystrokes;
                keystrokesWhileMaking += making ? 1 : 0;
                afterScroll.push_back(making ? step : Step());
            }
            toNextFrameShowingRows([&] { proxy.setFilterString(QString()); });
            figures->afterScroll.add(afterScroll);
        }
    }

    out() << "Library: " << productCount << " products; " << runs << " runs; the worst step's median" << Qt::endl;
    out() << QStringLiteral("Keystrokes: %1, typing \"the\", wildcards and \"%2\" and taking them back; %3 to %4 "
                            "products in view")
                 .arg(keystrokes.size())
                 .arg(rare)
                 .arg(fewest)
                 .arg(most)
          << Qt::endl;
    out() << "The model alone, to its new rows:" << Qt::endl;
    report(QStringLiteral("search keystroke"), worstMedian(typing), QString());
    report(QStringLiteral("search keystroke that drops a selection"), worstMedian(firstAfterSelection),
           QStringLiteral("(\"%1\"; at most %2 announcements)")
               .arg(droppingSelection.join(QStringLiteral("\", \"")))
               .arg(mostAnnouncements));
    report(QStringLiteral("sort change"), worstMedian(sorting), QStringLiteral("(%1 keys)").arg(sortKeys.size()));
    report(QStringLiteral("select filtered (every product in view)"), worstMedian(selecting), QString());
    report(QStringLiteral("unselect filtered"), worstMedian(unselecting), QString());
    report(QStringLiteral("refresh page of %1 new products").arg(pageSize), worstMedian(proxyPage),
           QStringLiteral("(the library alone %1 ms; %2 announcements)")
               .arg(worstMedian(libraryPage), 0, 'f', 1)
               .arg(pageAnnouncements));
    out() << "Scene graph render loop: "
          << (renderThreadSeen ? "threaded (the frame is rendered on a thread of its own)"
                               : "on the GUI thread (the frame's rendering counts in the GUI thread's stall)")
          << Qt::endl;
    for (const ViewFigures* figures : {&tileFigures, &rowFigures}) {
        const bool tileView = figures == &tileFigures;
        out() << (tileView ? "With the tile grid" : "With the rows list")
              << " (the program's views), the GUI thread's stall until the scene holds the new rows; after it "
                 "the time to the presented frame and the GUI thread's processor time:"
              << Qt::endl;
        const QString in = tileView ? QStringLiteral(", tiles") : QStringLiteral(", rows");
        const auto reportView = [](const QString& what, const Figures& kind) {
            report(what, worstMedian(kind.stall),
                   QStringLiteral("(frame %1 ms, processor %2 ms)")
                       .arg(worstMedian(kind.shown), 0, 'f', 1)
                       .arg(worstMedian(kind.cpu), 0, 'f', 1));
        };
        reportView(QStringLiteral("search keystroke") + in, figures->typing);
        reportView(QStringLiteral("keystroke that drops a selection") + in, figures->afterSelection);
        reportView(QStringLiteral("sort change") + in, figures->sorting);
        reportView(QStringLiteral("refresh page of %1 new products").arg(pageSize) + in, figures->refreshPage);
        if (tileView) {
            report(QStringLiteral("keystroke after a fast scroll, tiles"), worstMedian(figures->afterScroll.stall),
                   QStringLiteral("(frame %1 ms, processor %2 ms; \"%3\"; tiles in the making at %4 of %5)")
                       .arg(worstMedian(figures->afterScroll.shown), 0, 'f', 1)
                       .arg(worstMedian(figures->afterScroll.cpu), 0, 'f', 1)
                       .arg(typedAfterScroll.join(QStringLiteral("\", \"")))
                       .arg(keystrokesWhileMaking)
                       .arg(scrolledKeystrokes));
        }
    }
    return goals.finish(out());
}
