// The first sign-in with a large library: the program binary as a user starts
// it (its own process, keyring, single-instance check), signed out, against
// the store simulator (a process of its own) serving a library of 20,000
// products. The frame probe (frameprobe.cpp, with LD_PRELOAD) waits for the
// sign-in scene, enters the account's application key and starts the sign-in
// as the Log In button does; it then watches the GUI thread (a 5 ms timer) up
// to a moment after the first frame that shows the library's rows once the
// first refresh has ended: the scene's switch to the library, the refresh
// pages coming in and the model filling, and what follows the refresh.
//
//     xvfb-run -a bench_signin [--products N] [--runs N] [--stalls]
//
// Reports the longest GUI-thread stall (the median of the runs; 3 by default,
// each in a new profile and keyring) and where it fell, the time from the
// login to the first frame of the library scene, to the refresh's end and to
// the first frame with rows after it (with --stalls, each stall over 50 ms of
// each run). Exits non-zero when a goal is missed.

#include "benchfigures.h"
#include "benchgoals.h"
#include "programstart.h"
#include "simulatorprocess.h"
#include "warningsonly.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>
#include <vector>

namespace {

constexpr double StallGoalMs = 50;

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

struct SignIn
{
    double mainSceneMs = -1; // login to the first presented frame of the library scene
    double refreshedMs = -1; // login to the end of the first refresh
    double rowsMs = -1;      // login to the first presented frame with rows after it
    int rows = 0;
    double longestStallMs = -1;
    int stalls = 0;
    QString stallPhase;
    QStringList gaps; // each stall over 50 ms
    QStringList otherOutput;
};

// A signed-out profile of its own (folders, settings, keyring), the program
// started in it with the probe, and its report read.
SignIn runOnce(const QString& storeUrl, const QString& key)
{
    SignIn run;
    QTemporaryDir profile;
    if (!profile.isValid()) {
        run.otherOutput << QStringLiteral("no profile folder");
        return run;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    ProgramStart::useProfileFolders(profile, environment);
    ProgramStart::KeyringSession keyring(profile.filePath(QStringLiteral("keyring")));
    if (keyring.address().isEmpty()) {
        run.otherOutput << QStringLiteral("no private D-Bus session (dbus-daemon and gnome-keyring-daemon are needed)");
        return run;
    }
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), keyring.address());
    {
        // The program's settings: only the library folder, as after a sign-out.
        const QString ownName = QCoreApplication::applicationName();
        QCoreApplication::setOrganizationName(QStringLiteral("Veltranor"));
        QCoreApplication::setApplicationName(QStringLiteral("Tamarindhall"));
        {
            QSettings settings;
            settings.setValue(QStringLiteral("libraryDirectory"), profile.filePath(QStringLiteral("Library")));
        }
        QCoreApplication::setApplicationName(ownName);
    }
    environment.insert(QStringLiteral("TAMARINDHALL_SITE_URL"), storeUrl);
    environment.insert(QStringLiteral("TAMARINDHALL_API_URL"), storeUrl);
    environment.insert(QStringLiteral("TAMARINDHALL_UPDATE_URL"), QStringLiteral("file:///nonexistent/update.txt"));
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TAMARINDHALL_FRAMEPROBE));
    environment.insert(QStringLiteral("TAMARINDHALL_PROBE_SIGNIN_KEY"), key);
    environment.insert(QStringLiteral("TAMARINDHALL_PROBE_LIST"), QStringLiteral("libraryListView"));
    environment.insert(QStringLiteral("TAMARINDHALL_PROBE_SETTLE_MS"), QStringLiteral("1000"));

    qint64 started = 0;
    const auto take = [&](const QList<QByteArray>& words, const QByteArray&) {
        if (words.value(0) != "frameprobe")
            return false;
        if (words.value(1) == "signin") {
            const qint64 login = words.value(2).toLongLong();
            const auto since = [login](const QByteArray& ns) {
                return ns.toLongLong() > 0 ? double(ns.toLongLong() - login) / 1e6 : -1.0;
            };
            run.mainSceneMs = since(words.value(3));
            run.rowsMs = since(words.value(4));
            run.refreshedMs = since(words.value(5));
            run.rows = words.value(6).toInt();
        } else if (words.value(1) == "gap") {
            run.gaps << QStringLiteral("%1 ms (%2, at %3 ms)")
                            .arg(QString::fromLatin1(words.value(2)), QString::fromLatin1(words.value(3)),
                                 QString::fromLatin1(words.value(4)));
        } else if (words.value(1) == "stall") {
            run.longestStallMs = words.value(2).toDouble();
            run.stalls = words.value(3).toInt();
            run.stallPhase = QString::fromLatin1(words.value(4));
        } else {
            return false;
        }
        return true;
    };
    const int exitCode = ProgramStart::runProbed(QStringLiteral(TAMARINDHALL_PROGRAM), QStringList(), environment,
                                                 240000, started, take, run.otherOutput);
    if (run.rowsMs < 0)
        run.otherOutput << QStringLiteral("the program ended with exit code %1 before the library showed (another "
                                          "instance of it running on this machine takes over its start)")
                               .arg(exitCode);
    return run;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    logWarningsOnly();
    const QStringList args = app.arguments();
    const int productCount = argument(args, QStringLiteral("--products"), 20000);
    const int runs = std::max(1, argument(args, QStringLiteral("--runs"), 3));

    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    SimulatorProcess store(QStringLiteral(TAMARINDHALL_STORESIM), folder.path(),
                           SimulatorProcess::sampleLibraryArguments(productCount));
    if (!store.isRunning()) {
        out() << "The store simulator (" << TAMARINDHALL_STORESIM << ") did not start" << Qt::endl;
        return 1;
    }

    std::vector<double> stalls, mainScene, refreshed, shown;
    QStringList phases;
    int rows = 0;
    for (int run = 0; run < runs; ++run) {
        const SignIn signIn = runOnce(store.baseUrl().toString(), store.applicationKey());
        if (signIn.longestStallMs < 0 || signIn.rowsMs < 0) {
            out() << "Run " << run + 1 << " gave no figures" << Qt::endl;
            for (const QString& line : signIn.otherOutput)
                out() << "program: " << line << Qt::endl;
            continue;
        }
        out() << QStringLiteral("run %1: longest stall %2 ms (%3, %4 over 50 ms); library scene %5 ms, refresh "
                                "ended %6 ms, rows shown %7 ms after the login")
                     .arg(run + 1)
                     .arg(signIn.longestStallMs, 0, 'f', 0)
                     .arg(signIn.stallPhase)
                     .arg(signIn.stalls)
                     .arg(signIn.mainSceneMs, 0, 'f', 0)
                     .arg(signIn.refreshedMs, 0, 'f', 0)
                     .arg(signIn.rowsMs, 0, 'f', 0)
              << Qt::endl;
        if (args.contains(QStringLiteral("--stalls"))) {
            out() << "  stalls over 50 ms: " << signIn.gaps.join(QStringLiteral("; ")) << Qt::endl;
            for (const QString& line : signIn.otherOutput)
                out() << "  program: " << line << Qt::endl;
        }
        stalls.push_back(signIn.longestStallMs);
        mainScene.push_back(signIn.mainSceneMs);
        refreshed.push_back(signIn.refreshedMs);
        shown.push_back(signIn.rowsMs);
        phases << signIn.stallPhase;
        rows = signIn.rows;
    }

    BenchGoals goals;
    const bool measured = int(stalls.size()) == runs && rows == productCount;
    out() << "Library: " << productCount << " products served; " << rows << " rows shown; " << stalls.size() << " of "
          << runs << " sign-ins measured; medians" << Qt::endl;
    const double stall = measured ? median(stalls) : -1;
    out() << QStringLiteral("%1 %2 ms (goal < %3 ms) %4  (where the longest fell: %5)")
                 .arg(QStringLiteral("longest GUI-thread stall, login to settled"), -44)
                 .arg(stall, 8, 'f', 1)
                 .arg(StallGoalMs)
                 .arg(goals.judge(QStringLiteral("longest GUI-thread stall after a sign-in under %1 ms").arg(StallGoalMs),
                                  stall >= 0 && stall < StallGoalMs))
                 .arg(phases.join(QStringLiteral(", ")))
          << Qt::endl;
    out() << QStringLiteral("%1 %2 ms").arg(QStringLiteral("login to the library scene's first frame"), -44)
                 .arg(median(mainScene), 8, 'f', 1)
          << Qt::endl;
    out() << QStringLiteral("%1 %2 ms").arg(QStringLiteral("login to the first refresh's end"), -44)
                 .arg(median(refreshed), 8, 'f', 1)
          << Qt::endl;
    out() << QStringLiteral("%1 %2 ms").arg(QStringLiteral("login to the first frame with rows after it"), -44)
                 .arg(median(shown), 8, 'f', 1)
          << Qt::endl;
    return goals.finish(out());
}
