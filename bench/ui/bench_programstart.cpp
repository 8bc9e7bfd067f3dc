// The start of the program as a user starts it, signed in with a large cached
// library: from the start of its process to the first frame that shows the
// library's rows, against a bare Qt Quick program that shows a list of as
// many rows, measured in turn in the same run; then the program's resident
// memory with the library shown, its peak, and the GUI thread's longest stall
// while it settles.
//
//     xvfb-run -a bench_programstart [--products N] [--runs N] [--trace]
//
// With --trace the program prints the marks of its start (where its time
// goes), and each run's timeline follows its figures.
//
// Each start is a process of its own: the program binary as built, its
// keyring read over a private D-Bus session (dbus-daemon and
// gnome-keyring-daemon), its single-instance check, its library cache of
// the store simulator's sample library (20,000 products by default). The
// first run of each is printed apart (the system's file cache and Qt's
// caches are cold); the goals take the medians of the later runs (5 runs by
// default). Ends with one line naming each goal met or missed; exits non-zero
// when one was missed.

#include "benchfigures.h"
#include "benchgoals.h"
#include "programstart.h"
#include "warningsonly.h"

#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

constexpr double StartGoalMs = 1000;
constexpr double BareRatioGoal = 4;
constexpr double ResidentGoalMiB = 250;
constexpr double PeakGoalMiB = 300;

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

struct Series
{
    std::vector<ProgramStart::Run> runs;

    template<typename F>
    double medianOf(F field) const
    {
        std::vector<double> values;
        for (size_t i = runs.size() > 1 ? 1 : 0; i < runs.size(); ++i)
            values.push_back(field(runs[i]));
        return values.empty() ? -1 : median(values);
    }
    template<typename F>
    double worstOf(F field) const
    {
        double worst = -1;
        for (size_t i = runs.size() > 1 ? 1 : 0; i < runs.size(); ++i)
            worst = std::max(worst, field(runs[i]));
        return worst;
    }
    bool complete(int rows) const
    {
        return !runs.empty() && std::all_of(runs.begin(), runs.end(), [rows](const ProgramStart::Run& run) {
                   return run.firstRowsMs > 0 && run.rows == rows && run.residentMiB > 0;
               });
    }
};

} // namespace

int main(int argc, char* argv[])
{
    int productCount = 20000;
    int runs = 5;
    bool bare = false;
    bool trace = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--products" && i + 1 < argc)
            productCount = QByteArray(argv[++i]).toInt();
        else if (arg == "--runs" && i + 1 < argc)
            runs = std::max(2, QByteArray(argv[++i]).toInt());
        else if (arg == "--bare-list")
            bare = true;
        else if (arg == "--trace")
            trace = true;
    }
    if (bare)
        return ProgramStart::runBareList(argc, argv, productCount);

    QCoreApplication app(argc, argv);
    logWarningsOnly();
    ProgramStart::SignedInProfile profile(productCount);
    if (!profile.isValid()) {
        out() << "Cannot prepare the start: " << profile.error() << Qt::endl;
        return 1;
    }
    QProcessEnvironment environment = profile.environment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TAMARINDHALL_FRAMEPROBE));
    environment.insert(QStringLiteral("TAMARINDHALL_PROBE_LIST"), QStringLiteral("libraryListView"));
    if (trace)
        environment.insert(QStringLiteral("TAMARINDHALL_START_TRACE"), QStringLiteral("1"));

    Series program, reference;
    for (int run = 0; run < runs; ++run) {
        // In turn, so that both see the same load of the machine.
        reference.runs.push_back(ProgramStart::runOnce(QCoreApplication::applicationFilePath(),
                                                       {QStringLiteral("--bare-list"), QStringLiteral("--products"),
                                                        QString::number(productCount)},
                                                       environment));
        program.runs.push_back(ProgramStart::runOnce(QStringLiteral(TAMARINDHALL_PROGRAM), {}, environment));
        const ProgramStart::Run& last = program.runs.back();
        // What a start that gave no figures printed tells why.
        if (last.firstRowsMs < 0 || last.residentMiB < 0) {
            for (const QString& line : last.otherOutput)
                out() << "program: " << line << Qt::endl;
        }
        if (reference.runs.back().firstRowsMs < 0) {
            for (const QString& line : reference.runs.back().otherOutput)
                out() << "bare list: " << line << Qt::endl;
        }
        out() << QStringLiteral("run %1: program %2 ms (%3 rows, %4 drawn), bare list %5 ms; program resident %6 MiB, "
                                "peak %7 MiB, longest stall %8 ms")
                     .arg(run + 1)
                     .arg(last.firstRowsMs, 0, 'f', 0)
                     .arg(last.rows)
                     .arg(last.drawn)
                     .arg(reference.runs.back().firstRowsMs, 0, 'f', 0)
                     .arg(last.residentMiB, 0, 'f', 1)
                     .arg(last.peakMiB, 0, 'f', 1)
                     .arg(last.longestStallMs, 0, 'f', 0)
              << Qt::endl;
        if (trace) {
            double previous = 0;
            for (const auto& mark : last.marks) {
                out() << QStringLiteral("    %1 ms (+%2) %3")
                             .arg(mark.first, 7, 'f', 1)
                             .arg(mark.first - previous, 6, 'f', 1)
                             .arg(mark.second)
                      << Qt::endl;
                previous = mark.first;
            }
            out() << QStringLiteral("    %1 ms (+%2) first frame with rows")
                         .arg(last.firstRowsMs, 7, 'f', 1)
                         .arg(last.firstRowsMs - previous, 6, 'f', 1)
                  << Qt::endl;
        }
    }

    const bool complete = program.complete(productCount) && reference.complete(productCount);
    const double start = program.medianOf([](const ProgramStart::Run& r) { return r.firstRowsMs; });
    const double bareStart = reference.medianOf([](const ProgramStart::Run& r) { return r.firstRowsMs; });
    const double ratio = bareStart > 0 ? start / bareStart : -1;
    const double resident = program.medianOf([](const ProgramStart::Run& r) { return r.residentMiB; });
    const double peak = program.worstOf([](const ProgramStart::Run& r) { return r.peakMiB; });
    const double stall = program.worstOf([](const ProgramStart::Run& r) { return r.longestStallMs; });

    out() << QStringLiteral("Program start with %1 products cached, signed in; %2 runs each in turn, medians of runs "
                            "2 to %2 (first run: program %3 ms, bare list %4 ms)%5")
                 .arg(productCount)
                 .arg(runs)
                 .arg(program.runs.front().firstRowsMs, 0, 'f', 0)
                 .arg(reference.runs.front().firstRowsMs, 0, 'f', 0)
                 .arg(complete ? QString() : QStringLiteral("; SOME RUNS FAILED"))
          << Qt::endl;
    BenchGoals goals;
    const auto line = [&](const QString& what, double value, const QString& unit, double goal,
                          const QString& extra = QString()) {
        out() << QStringLiteral("%1 %2 %3 (goal < %4 %3) %5%6")
                     .arg(what, -44)
                     .arg(value, 9, 'f', 1)
                     .arg(unit)
                     .arg(goal)
                     .arg(goals.judge(QStringLiteral("%1 under %2 %3").arg(what).arg(goal).arg(unit),
                                      complete && value >= 0 && value < goal))
                     .arg(extra)
              << Qt::endl;
    };
    line(QStringLiteral("start to the first frame with rows"), start, QStringLiteral("ms"), StartGoalMs,
         QStringLiteral("  (bare Qt Quick list %1 ms)").arg(bareStart, 0, 'f', 0));
    line(QStringLiteral("start against the bare Qt Quick list"), ratio, QStringLiteral("x"), BareRatioGoal);
    line(QStringLiteral("resident memory with the library shown"), resident, QStringLiteral("MiB"), ResidentGoalMiB,
         QStringLiteral("  (bare list %1 MiB)")
             .arg(reference.medianOf([](const ProgramStart::Run& r) { return r.residentMiB; }), 0, 'f', 1));
    line(QStringLiteral("peak resident memory"), peak, QStringLiteral("MiB"), PeakGoalMiB);
    out() << QStringLiteral("%1 %2 ms  (worst run; from the first rows to 2 s later)")
                 .arg(QStringLiteral("longest GUI-thread stall after the first rows"), -44)
                 .arg(stall, 9, 'f', 1)
          << Qt::endl;
    return goals.finish(out());
}
