// Quitting while the first library refresh after a sign-in is still paging:
// the next start shows the products received so far, at once from the cache,
// and finishes the refresh (the rest of the account's products are not
// marked new). Each start of the program is the real application object in a
// process of its own (this test run again with QUITREFRESH_STEP set), against
// the store simulator in the test's process.

#include "childprocess.h"
#include "folionexapplication.h"
#include "libraryitem.h"
#include "logger.h"
#include "memorycredentialstore.h"
#include "programprofile.h"
#include "remoteapi.h"
#include "teststore.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace {

constexpr int WaitMs = 60000;
constexpr int Products = 25;
constexpr int PerPage = 10;

int newBadges(const OnlineLibrary* library)
{
    int count = 0;
    for (int row = 0; row < library->rowCount(); ++row)
        count += library->libraryItem(row)->titleBadge() == LibraryItemBadge::New ? 1 : 0;
    return count;
}

void report(const QString& line)
{
    std::printf("STEP %s\n", qPrintable(line));
    std::fflush(stdout);
}

// One start of the program: "first" signs in and quits when the test says
// so, "whole" signs in and quits when the first refresh has ended; "next",
// "held" (which quits when the test says so) and "last" start signed in, as
// the keyring keeps the login.
int runStep(const QByteArray& step, int argc, char** argv)
{
    setProgramNames();
    const QString key = QString::fromUtf8(qgetenv("QUITREFRESH_KEY"));
    auto credentials = std::make_unique<MemoryCredentialStore>();
    const bool signsIn = step == "first" || step == "whole";
    if (!signsIn) {
        credentials->write(RemoteAPI::appKeyEntry, key);
        // A whole login kept, as a desktop's keyring keeps it: the start
        // asks the store for nothing.
        const QByteArray tokens = qgetenv("QUITREFRESH_TOKENS");
        if (!tokens.isEmpty()) {
            credentials->write(RemoteAPI::accessTokenEntry, QString::fromUtf8(tokens.split(' ').value(0)));
            credentials->write(RemoteAPI::jwtEntry, QString::fromUtf8(tokens.split(' ').value(1)));
        }
    }
    FolionexApplication app(argc, argv, std::move(credentials));
    // The run's log file, as the program keeps it.
    Logger::instance().setGate(&Logger::loggingEnabled);
    qInstallMessageHandler(qtLogMessageHandler);
    const auto uninstall = qScopeGuard([] { qInstallMessageHandler(nullptr); });
    OnlineLibrary* library = app.onlineLibrary();
    RemoteAPI* api = app.remoteAPI();
    report(QStringLiteral("start rows=%1 refreshing=%2").arg(library->rowCount()).arg(api->isRefreshingLibrary()));

    QTimer poll;
    const QString quitFile = QString::fromUtf8(qgetenv("QUITREFRESH_QUIT_FILE"));
    if (step == "first" || step == "held") {
        if (step == "first")
            api->doLogin(key);
        // Quits once the test has seen the store hold the second page.
        QObject::connect(&poll, &QTimer::timeout, &app, [&] {
            if (QFile::exists(quitFile)) {
                report(QStringLiteral("quit rows=%1 refreshing=%2")
                           .arg(library->rowCount())
                           .arg(api->isRefreshingLibrary()));
                app.quit();
            }
        });
        poll.start(20);
    } else if (step == "whole") {
        api->doLogin(key);
        QObject::connect(api, &RemoteAPI::refreshLibraryFinished, &app, [&](bool success) {
            report(QStringLiteral("refreshed success=%1 rows=%2").arg(success).arg(library->rowCount()));
            app.quit();
        });
    } else if (step == "next") {
        QObject::connect(api, &RemoteAPI::refreshLibraryFinished, &app, [&](bool success) {
            report(QStringLiteral("refreshed success=%1 rows=%2 new=%3")
                       .arg(success)
                       .arg(library->rowCount())
                       .arg(newBadges(library)));
            app.quit();
        });
    } else {
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    }
    return app.exec();
}

} // namespace

class TestQuitRefresh : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void quitDuringTheFirstRefreshKeepsWhatArrived();
    void unreadableCacheOfASignedInUserIsRefreshed_data();
    void unreadableCacheOfASignedInUserIsRefreshed();
    void missingCacheOfASignedInUserIsRefreshed_data();
    void missingCacheOfASignedInUserIsRefreshed();
    void refreshOfAMissingCacheGoesOnAfterAQuit();

private:
    // Runs one start to its end; its report lines.
    QStringList runStep(const char* step, const std::function<void()>& whileRunning = {});
    // The same, with a whole login kept: the key and the tokens.
    QStringList runStepWithTokens(const char* step);
    // Runs a start that refreshes and has it quit while the store holds its
    // answer to the second page.
    QStringList runStepQuittingAtTheSecondPage(const char* step);

    QTemporaryDir m_folder;
    std::unique_ptr<TestStore> m_store;
    // A whole library in the cache, from a first sign-in of its own on a new
    // profile, whatever ran before; the cache's path.
    QString signInOnANewProfile();
    // The day's log files of the profile.
    static QByteArray logFiles();

    // What the last start wrote to its standard error (its log lines).
    QByteArray m_lastErrors;
    // Tokens the next step keeps with the key ("access jwt"), if any.
    QByteArray m_tokens;
};

QStringList TestQuitRefresh::runStepWithTokens(const char* step)
{
    const StoreTokens tokens = m_store->signIn();
    m_tokens = tokens.accessToken.toUtf8() + ' ' + tokens.jwt.toUtf8();
    const QStringList lines = runStep(step);
    m_tokens.clear();
    return lines;
}

QString TestQuitRefresh::signInOnANewProfile()
{
    startWithEmptyProfile();
    QSettings().setValue(RemoteAPI::booksPerPageSetting, PerPage);
    const QStringList lines = runStep("whole");
    if (lines != QStringList({"start rows=0 refreshing=0", "refreshed success=1 rows=25"})) {
        qWarning() << "The sign-in on a new profile ended with" << lines;
        return QString();
    }
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/library.dat";
}

QByteArray TestQuitRefresh::logFiles()
{
    QByteArray log;
    const QDir folder(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    for (const QString& name : folder.entryList({"app-log-*.txt"}, QDir::Files)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            log += file.readAll();
    }
    return log;
}

void TestQuitRefresh::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_store = std::make_unique<TestStore>(TestStore::smallLibrary(Products));
    QVERIFY(m_store->isRunning());
    QSettings().setValue(RemoteAPI::booksPerPageSetting, PerPage);
}

QStringList TestQuitRefresh::runStep(const char* step, const std::function<void()>& whileRunning)
{
    ChildProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QUITREFRESH_STEP", step);
    environment.insert("QUITREFRESH_KEY", m_store->simulator().demoAccount().applicationKey);
    environment.insert("QUITREFRESH_QUIT_FILE", m_folder.filePath("quit"));
    if (!m_tokens.isEmpty())
        environment.insert("QUITREFRESH_TOKENS", QString::fromUtf8(m_tokens));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setReadChannel(QProcess::StandardOutput);
    QByteArray errors;
    connect(&process, &QProcess::readyReadStandardError, &process,
            [&process, &errors] { errors += process.readAllStandardError(); });
    process.start(QCoreApplication::applicationFilePath(), QStringList());
    if (!process.waitForStarted(WaitMs))
        return {};
    if (whileRunning)
        whileRunning();
    const QDeadlineTimer deadline(WaitMs);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(20);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    errors += process.readAllStandardError();
    m_lastErrors = errors;
    const QByteArray output = process.readAllStandardOutput();
    QStringList lines;
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith("STEP "))
            lines.append(QString::fromUtf8(line.mid(5)));
    }
    const QStringList warnings = ChildProcess::warningLines(output + '\n' + errors);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || !warnings.isEmpty()) {
        qWarning().noquote() << errors;
        for (const QString& warning : warnings)
            qWarning().noquote() << warning;
        lines.append(QStringLiteral("failed"));
    }
    return lines;
}

QStringList TestQuitRefresh::runStepQuittingAtTheSecondPage(const char* step)
{
    StoreSimulator& simulator = m_store->simulator();
    // The store holds its answer to the second page until the test lets it go.
    ReplyFault hold;
    hold.pathPrefix = QStringLiteral("/api/v1/customers/%1/products").arg(simulator.demoAccount().customerId);
    hold.queryItems = {{QStringLiteral("page"), QStringLiteral("2")}};
    hold.held = true;
    simulator.injectReplyFault(hold);
    const QStringList lines = runStep(step, [&] {
        QTRY_COMPARE_WITH_TIMEOUT(simulator.heldReplies(), 1, WaitMs);
        QFile quit(m_folder.filePath("quit"));
        QVERIFY(quit.open(QIODevice::WriteOnly));
    });
    simulator.releaseHeldReplies();
    return lines;
}

void TestQuitRefresh::quitDuringTheFirstRefreshKeepsWhatArrived()
{
    QStringList lines = runStepQuittingAtTheSecondPage("first");
    QCOMPARE(lines, QStringList({"start rows=0 refreshing=0", "quit rows=10 refreshing=1"}));

    // The next start shows what arrived, from the cache, and fetches the rest;
    // all of it came with the first refresh, so none is new to the user.
    lines = runStep("next");
    QCOMPARE(lines, QStringList({"start rows=10 refreshing=1", "refreshed success=1 rows=25 new=0"}));

    // Once complete, a start refreshes nothing by itself.
    lines = runStep("last");
    QCOMPARE(lines, QStringList({"start rows=25 refreshing=0"}));
}

void TestQuitRefresh::unreadableCacheOfASignedInUserIsRefreshed_data()
{
    QTest::addColumn<int>("cut");
    QTest::newRow("cut in half") << 2;
    QTest::newRow("random bytes") << 0;
    QTest::newRow("empty") << -1;
}

void TestQuitRefresh::unreadableCacheOfASignedInUserIsRefreshed()
{
    QFETCH(int, cut);
    // A whole library in the cache, from a first sign-in of its own on a new
    // profile, whatever ran before.
    startWithEmptyProfile();
    QSettings().setValue(RemoteAPI::booksPerPageSetting, PerPage);
    QCOMPARE(runStep("whole"), QStringList({"start rows=0 refreshing=0", "refreshed success=1 rows=25"}));
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/library.dat";
    QFile cache(path);
    QVERIFY(cache.open(QIODevice::ReadWrite));
    const QByteArray whole = cache.readAll();
    QVERIFY(whole.size() > 100);
    QVERIFY(cache.resize(0));
    QVERIFY(cache.seek(0));
    if (cut > 0)
        cache.write(whole.left(whole.size() / cut));
    else if (cut == 0)
        cache.write(QByteArray(whole.size(), '\x5a'));
    cache.close();

    const QStringList lines = runStep("next");
    QCOMPARE(lines, QStringList({"start rows=0 refreshing=1", "refreshed success=1 rows=25 new=0"}));
    QVERIFY2(m_lastErrors.contains("ERROR: OnlineLibrary: Cannot read the library cache"), m_lastErrors.constData());
    // Also in the log file, which takes lines only once the program runs.
    const QByteArray log = logFiles();
    QVERIFY2(log.contains("ERROR: Application: The library cache " + QFile::encodeName(path) + " could not be read"),
             log.right(2000).constData());
}

void TestQuitRefresh::missingCacheOfASignedInUserIsRefreshed_data()
{
    QTest::addColumn<bool>("newProfile");
    QTest::addColumn<QString>("atStart");
    // The customer id the pages are asked for by is known.
    QTest::newRow("cache deleted") << false << "start rows=0 refreshing=1";
    // The keyring keeps the login; a sign-in with its key tells the
    // customer id.
    QTest::newRow("new profile") << true << "start rows=0 refreshing=0";
}

void TestQuitRefresh::missingCacheOfASignedInUserIsRefreshed()
{
    QFETCH(bool, newProfile);
    QFETCH(QString, atStart);
    const QString path = signInOnANewProfile();
    QVERIFY(!path.isEmpty());
    if (newProfile) {
        startWithEmptyProfile();
        QSettings().setValue(RemoteAPI::booksPerPageSetting, PerPage);
    } else {
        QVERIFY(QFile::remove(path));
    }

    // A whole login kept: only the profile's lack of the customer id makes
    // the start ask the store for the login.
    QCOMPARE(runStepWithTokens("next"), QStringList({atStart, "refreshed success=1 rows=25 new=0"}));
    // Said in the log file, which takes lines only once the program runs.
    const QByteArray line =
        "INFO: Application: The library cache " + QFile::encodeName(path) + " does not exist; the library is refreshed";
    QVERIFY2(logFiles().contains(line), logFiles().right(2000).constData());
    QVERIFY(QFile::exists(path));
    // The library is in the cache now: the next start refreshes nothing.
    QCOMPARE(runStep("last"), QStringList({"start rows=25 refreshing=0"}));
    QCOMPARE(logFiles().count(line), 1);
}

void TestQuitRefresh::refreshOfAMissingCacheGoesOnAfterAQuit()
{
    // Whatever an earlier function left.
    QFile::remove(m_folder.filePath("quit"));
    const QString path = signInOnANewProfile();
    QVERIFY(!path.isEmpty());
    QVERIFY(QFile::remove(path));
    // A quit while the refresh pages keeps what arrived ...
    QStringList lines = runStepQuittingAtTheSecondPage("held");
    QVERIFY(QFile::remove(m_folder.filePath("quit")));
    QCOMPARE(lines, QStringList({"start rows=0 refreshing=1", "quit rows=10 refreshing=1"}));
    // ... and the next start fetches the rest, none of it new to the user.
    QCOMPARE(runStep("next"), QStringList({"start rows=10 refreshing=1", "refreshed success=1 rows=25 new=0"}));
    QCOMPARE(runStep("last"), QStringList({"start rows=25 refreshing=0"}));
}

int main(int argc, char** argv)
{
    const QByteArray step = qgetenv("QUITREFRESH_STEP");
    if (!step.isEmpty())
        return runStep(step, argc, argv);
    startWithEmptyProfile();
    QCoreApplication app(argc, argv);
    TestQuitRefresh test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quitrefresh.moc"
