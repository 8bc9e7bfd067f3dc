// Speed of the library's sort-and-filter model over a large library: a search
// keystroke (with nothing selected, and the first one after a selection,
// which drops it), a change of the sort key, and selecting and unselecting
// every product in view.
//
//     bench_librarysortfilter [--products N] [--runs N]
//
// The library (20,000 products by default) comes from the store simulator's
// sample library as the cache holds it, loaded as at a start; the search
// text's selection reset is wired as the application wires it. Each figure
// is the worst of the operations of its kind, each taken as the median of
// the runs (3 by default), up to the view holding its new rows (a new
// layout is only worked out when the view asks for its rows). Exits
// non-zero when a goal is missed.

#include "benchfigures.h"
#include "benchgoals.h"
#include "librarysortfiltermodel.h"
#include "onlinelibrary.h"
#include "samplecache.h"
#include "testapplicationcontext.h"
#include "warningsonly.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <memory>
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
    QCoreApplication app(argc, argv);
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
    {
        OnlineLibrary writer(ModelFormat::Binary);
        QFile cache(writer.libraryFilePath());
        if (!cache.open(QIODevice::WriteOnly))
            return 1;
        cache.write(
            SampleCache::encode(SampleCache::products(productCount, context.settings()->libraryDirectory()), true));
    }

    OnlineLibrary library(ModelFormat::Binary);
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

    // Typing a word, a wildcard, and taking it back again.
    const QStringList keystrokes = {"d", "dr", "dra", "drag", "dragon", "drago", "drag", "d?a", "d*s", "", "the",
                                    "the/", "th", "t", ""};
    const QStringList sortKeys = {"titleAZ",      "titleZA",      "publisherAZ",  "publisherZA",    "ruleSystemAZ",
                                  "ruleSystemZA", "purchasedOldest", "purchasedNewest"};
    std::vector<std::vector<double>> typing, firstAfterSelection, sorting, selecting, unselecting;
    int shownAtDragon = 0;
    for (int run = 0; run < runs; ++run) {
        std::vector<double> typed;
        for (const QString& text : keystrokes) {
            typed.push_back(milliseconds([&] { proxy.setFilterString(text); proxy.size(); }));
            if (text == QLatin1String("dragon"))
                shownAtDragon = proxy.size();
        }
        typing.push_back(typed);

        // One product selected: the next keystroke drops the selection.
        library.setData(library.index(run), true, OnlineLibrary::SelectedForSyncRole);
        firstAfterSelection.push_back({milliseconds([&] { proxy.setFilterString(QStringLiteral("e")); proxy.size(); })});
        proxy.setFilterString(QString());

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
    }

    out() << "Library: " << productCount << " products; " << runs << " runs; the worst step's median" << Qt::endl;
    report(QStringLiteral("search keystroke"), worstMedian(typing),
           QStringLiteral("(%1 keystrokes; \"dragon\" shows %2)").arg(keystrokes.size()).arg(shownAtDragon));
    report(QStringLiteral("search keystroke that drops a selection"), worstMedian(firstAfterSelection), QString());
    report(QStringLiteral("sort change"), worstMedian(sorting), QStringLiteral("(%1 keys)").arg(sortKeys.size()));
    report(QStringLiteral("select filtered (every product in view)"), worstMedian(selecting), QString());
    report(QStringLiteral("unselect filtered"), worstMedian(unselecting), QString());
    return goals.finish(out());
}
