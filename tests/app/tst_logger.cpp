// The child mode checks the file, line and function printed for critical
// messages, which Qt records only with this defined.
#define QT_MESSAGELOGCONTEXT

#include "childprocess.h"
#include "logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <time.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

QDateTime g_now;
// Set by a test that routes Qt messages through routeToTestLogger, and cleared in cleanup because
// the logger it points to is a local of that test.
Logger* g_logger = nullptr;

// Parses an ISO date and time with milliseconds, which is the form every fake clock instant in
// these tests takes.
QDateTime at(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
}

// Routes messages to the logger under test, as the installed handler does for
// the process's own logger.
void routeToTestLogger(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (g_logger)
        g_logger->writeQtMessage(type, context, message);
}

// A file that cannot be opened reads as "<missing>", so a comparison failure shows that no file
// was written rather than that it was empty.
QString readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    return QString::fromUtf8(file.readAll());
}

// Creates or truncates the file; true only if every byte of the content was written.
bool touch(const QString& path, const QByteArray& content = "old\n")
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Child mode: the process's own logger and the installed handler, as main uses them.
int emitMessages(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltranor"));
    QCoreApplication::setApplicationName(QStringLiteral("Tamarindhall"));
    // With XDG_DATA_HOME set by the parent, this folder is under the parent's temporary folder;
    // the logger writes its day files there.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    // The logger singleton is created before the handler is installed, as main does.
    Logger::instance();
    qInstallMessageHandler(qtLogMessageHandler);
    qDebug("plain debug");
    qInfo("an info");
    qWarning("a warning");
    qCritical("a critical");
    // A logger with no file, line or function: the parent expects "(null):0, (null)" in the
    // console text.
    QMessageLogger(nullptr, 0, nullptr).critical("no context");
    qDebug().noquote() << QStringLiteral("Gr\u00fc\u00dfe");
    // A name from the store with line breaks, a terminal escape, a line
    // separator and a turn of the text's direction.
    qDebug().noquote() << QStringLiteral("Title: a\r\n12:00:00.000 ERROR: forged\x1b[31m\tend\u2028x\u202egnp.exe");
    // The default handler is restored before returning, so nothing after this point reaches the
    // logger.
    qInstallMessageHandler(nullptr);
    return 0;
}

// Enough lines that the child outruns the writer and still has lines queued at exit.
const int childLineCount = 5000;

// Each line is its number followed by sixty 'x' characters, so the parent can check both the
// content and the order.
QString childLine(int index)
{
    return QStringLiteral("line %1 ").arg(index) + QString(60, 'x');
}

// Logs from its destructor, which runs after the process's logger stopped its
// writer at exit: it was built before the logger.
struct LateMessage
{
    // g_lateMessage is a namespace-scope object constructed before main, and so before the logger
    // singleton that main creates. It is therefore destroyed after the logger.
    ~LateMessage()
    {
        if (qgetenv("TST_LOGGER_CHILD") == "late")
            qDebug("from a static destructor");
    }
} g_lateMessage;

// Child modes: many lines, then a return from main or a fatal message.
int emitManyLines(int argc, char** argv, bool fatal)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltranor"));
    QCoreApplication::setApplicationName(QStringLiteral("Tamarindhall"));
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    Logger::instance();
    // Only the fatal mode replaces the day file with a pipe; the other modes write a normal file.
    if (fatal) {
        // The day's file a named pipe that nobody reads yet: the writer waits
        // at it, and every line stays queued until the test reads.
        const QString path = Logger::instance().logFilePath();
        // The pipe must exist at the day file's path before any line is written. Exit code 2 gives
        // the parent no pipe line and no crash, so its checks fail.
        if (mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
            return 2;
        // The parent finds the pipe's path in this line of standard error; the flush sends it out
        // before the writes begin to wait.
        fprintf(stderr, "pipe %s\n", QFile::encodeName(path).constData());
        fflush(stderr);
    }
    qInstallMessageHandler(qtLogMessageHandler);
    // Straight to the logger, faster than its writer can follow.
    for (int index = 0; index < childLineCount; ++index)
        Logger::instance().writeQtMessage(QtDebugMsg, QMessageLogContext(), childLine(index));
    if (fatal) {
        // qFatal aborts the process, and this stops the abort from leaving a core file.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        qFatal("the end");
    }
    // The handler stays installed: the static destructor logs after main.
    return 0;
}

// Joins every day file in name order, which for names of the form yyyy-MM-dd is date order, and
// drops empty lines.
QStringList dayFileLines(const QString& folder)
{
    QString content;
    for (const QFileInfo& file : QDir(folder).entryInfoList({"app-log-*.txt"}, QDir::Files, QDir::Name))
        content += readAll(file.filePath());
    return content.split('\n', Qt::SkipEmptyParts);
}

} // namespace

class TestLogger : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fileNameAndLineFormat();
    void realClockGivesTheLocalTime_data();
    void realClockGivesTheLocalTime();
    void appendsToTheDayFile();
    void closedGateWritesNothing();
    void removesOldFiles_data();
    void removesOldFiles();
    void dayChange();
    void concurrentWritersDoNotInterleave();
    void linesKeepTheOrderTheyWereLoggedIn();
    void destructionWritesEveryQueuedLine();
    void queuedLinesGoToTheirDaysFile();
    void aStalledFileDoesNotStallTheLoggingThread();
    void messageHandler_data();
    void messageHandler();
    void childExit_data();
    void childExit();
    void fatalMessageWritesEverythingQueuedFirst();
    void controlCharactersAreEscaped_data();
    void controlCharactersAreEscaped();
    void longTextsAreCutBetweenCharacters_data();
    void longTextsAreCutBetweenCharacters();

private:
    // A fresh temporary folder for each test function, made in init and deleted in cleanup.
    std::unique_ptr<QTemporaryDir> m_dir;
    // True while routeToTestLogger replaces the test library's handler, so that cleanup knows to
    // put the old one back.
    bool m_routing = false;
    // The handler that was in place before routeToTestLogger was installed, as returned by
    // qInstallMessageHandler.
    QtMessageHandler m_testLibHandler = nullptr;
};

void TestLogger::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Tests move the fake clock, so each one starts from the same instant.
    g_now = at("2026-03-05T13:04:05.006");
}

void TestLogger::cleanup()
{
    // Cleanup runs even after a failed check ends a test early, so the handler is always handed
    // back here.
    if (m_routing) {
        qInstallMessageHandler(m_testLibHandler);
        m_routing = false;
    }
    g_logger = nullptr;
    m_dir.reset();
}

void TestLogger::fileNameAndLineFormat()
{
    // The second argument replaces the real clock. The day file's name comes from the clock's date
    // when the logger is built.
    Logger logger(m_dir->path(), [] { return g_now; });
    QCOMPARE(logger.logFilePath(), m_dir->path() + "/app-log-2026-03-05.txt");
    QVERIFY(!QFile::exists(logger.logFilePath())); // named, not opened
    // The text is written as given after the time, and non-ASCII characters reach the file as
    // UTF-8.
    logger.writeQtMessage(QtDebugMsg, QMessageLogContext(), QStringLiteral("INFO: Gr\u00fc\u00dfe \u20ac"));
    g_now = at("2026-03-05T21:00:00.000");
    // The message type does not appear in the file; a line is the time, a space and the text.
    logger.writeQtMessage(QtWarningMsg, QMessageLogContext(), QStringLiteral("second"));
    // Writes are queued, so the file is read only after a flush.
    logger.flush();
    QCOMPARE(readAll(logger.logFilePath()),
             QStringLiteral("13:04:05.006 INFO: Gr\u00fc\u00dfe \u20ac\n21:00:00.000 second\n"));
}

void TestLogger::realClockGivesTheLocalTime_data()
{
    // Zones whose offsets are not whole hours, to show that the time written is the local time and
    // not only shifted by whole hours.
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("UTC") << QByteArray("UTC");
    QTest::newRow("half an hour behind") << QByteArray("America/St_Johns");
    QTest::newRow("quarter of an hour ahead") << QByteArray("Asia/Kathmandu");
    QTest::newRow("far ahead, with summer time") << QByteArray("Pacific/Chatham");
}

void TestLogger::realClockGivesTheLocalTime()
{
    QFETCH(QByteArray, zone);
    // Set while no other thread runs; restored once the logger has gone.
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    const QByteArray previousZone = qgetenv("TZ");
    qputenv("TZ", zone);
    // tzset makes the C library read TZ again; the scope guard undoes both steps when the test
    // ends.
    tzset();
    const auto restoreZone = qScopeGuard([&] {
        if (hadZone)
            qputenv("TZ", previousZone);
        else
            qunsetenv("TZ");
        tzset();
    });

    // Without a clock argument, the logger uses the real clock.
    Logger logger(m_dir->path());
    const QDateTime before = QDateTime::currentDateTime();
    logger.writeQtMessage(QtDebugMsg, QMessageLogContext(), QStringLiteral("now"));
    const QDateTime after = QDateTime::currentDateTime();
    logger.flush();
    // If midnight falls between the two readings, the file's date cannot be known beforehand.
    if (before.date() != after.date())
        QSKIP("The day changed during the test");
    const QString content = readAll(m_dir->path() + "/app-log-" + before.date().toString("yyyy-MM-dd") + ".txt");
    QVERIFY2(content.endsWith(" now\n"), qPrintable(content));
    // The first 12 characters are hh:mm:ss.zzz.
    const QTime written = QTime::fromString(content.left(12), QStringLiteral("hh:mm:ss.zzz"));
    QVERIFY2(before.time() <= written && written <= after.time(),
             qPrintable(before.time().toString() + " " + content + after.time().toString()));
}

void TestLogger::appendsToTheDayFile()
{
    const QString path = m_dir->path() + "/app-log-2026-03-05.txt";
    // The file of the same day already holds a line from an earlier run; the logger must append
    // after it, not replace it.
    QVERIFY(touch(path, "09:00:00.000 earlier run\n"));
    Logger logger(m_dir->path(), [] { return g_now; });
    logger.writeQtMessage(QtDebugMsg, QMessageLogContext(), QStringLiteral("later run"));
    logger.flush();
    QCOMPARE(readAll(path), QStringLiteral("09:00:00.000 earlier run\n13:04:05.006 later run\n"));
}

void TestLogger::closedGateWritesNothing()
{
    const QString old = m_dir->path() + "/app-log-2025-01-01.txt";
    QVERIFY(touch(old));
    bool open = false;
    Logger logger(m_dir->path(), [] { return g_now; });
    // The gate captures open by reference, so changing the flag later opens the gate without
    // calling setGate again.
    logger.setGate([&open] { return open; });
    // The old file is removed while the logger is built, even though the gate is closed.
    QVERIFY(!QFile::exists(old)); // removal does not depend on the gate

    logger.writeQtMessage(QtDebugMsg, QMessageLogContext(), QStringLiteral("while off"));
    g_now = at("2026-03-06T10:00:00.000");
    logger.rotateLogfileIfNeeded();
    logger.flush();
    // With the gate closed, no line is written and even moving to a new day creates no file.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList());

    open = true;
    logger.writeQtMessage(QtDebugMsg, QMessageLogContext(), QStringLiteral("while on"));
    logger.flush();
    // Once the gate is open, the next line goes to the file of the day the clock has moved to.
    QCOMPARE(readAll(m_dir->path() + "/app-log-2026-03-06.txt"), QStringLiteral("10:00:00.000 while on\n"));
}

void TestLogger::removesOldFiles_data()
{
    QTest::addColumn<QString>("today");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("removed");

    // Removal goes by the date in the name. A name exactly one month before today stays and one a
    // day earlier goes; a month added to the 31st gives the last day of February.
    QTest::newRow("exactly a month old stays") << "2026-03-15" << "app-log-2026-02-15.txt" << "file" << false;
    QTest::newRow("a day more goes") << "2026-03-15" << "app-log-2026-02-14.txt" << "file" << true;
    QTest::newRow("today stays") << "2026-03-15" << "app-log-2026-03-15.txt" << "file" << false;
    QTest::newRow("31st plus a month is the 28th") << "2026-02-28" << "app-log-2026-01-31.txt" << "file" << false;
    QTest::newRow("31st, a day later") << "2026-03-01" << "app-log-2026-01-31.txt" << "file" << true;
    QTest::newRow("a year old") << "2026-03-15" << "app-log-2025-03-15.txt" << "file" << true;
    QTest::newRow("unparseable date") << "2026-03-15" << "app-log-garbage.txt" << "file" << true;
    QTest::newRow("impossible date") << "2026-03-15" << "app-log-2026-13-01.txt" << "file" << true;
    // Besides dated names, a name that only contains the dated pattern and the older single log
    // and its backup are removed. Other extensions, other letter case, links and folders stay.
    QTest::newRow("prefixed name") << "2026-03-15" << "old-app-log-2020-01-01.txt" << "file" << true;
    QTest::newRow("old single log") << "2026-03-15" << "app_log.txt" << "file" << true;
    QTest::newRow("its backup") << "2026-03-15" << "app_log.txt.bak" << "file" << true;
    QTest::newRow("other extension") << "2026-03-15" << "app-log-2020-01-01.txt.old" << "file" << false;
    QTest::newRow("case differs") << "2026-03-15" << "App-Log-2020-01-01.txt" << "file" << false;
    QTest::newRow("unrelated") << "2026-03-15" << "library.dat" << "file" << false;
    QTest::newRow("symbolic link") << "2026-03-15" << "app-log-2020-01-01.txt" << "symlink" << false;
    QTest::newRow("folder") << "2026-03-15" << "app-log-2020-01-01.txt" << "folder" << false;
}

void TestLogger::removesOldFiles()
{
    QFETCH(QString, today);
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, removed);

    const QString path = m_dir->path() + "/" + name;
    if (kind == "file") {
        QVERIFY(touch(path));
    } else if (kind == "symlink") {
        QVERIFY(touch(m_dir->path() + "/target"));
        QVERIFY(QFile::link(m_dir->path() + "/target", path));
    } else {
        QVERIFY(QDir().mkpath(path));
    }
    // Only names containing "app-log-" are announced when removed; the older single log goes
    // without a message.
    const bool logged = removed && name.contains("app-log-");
    if (logged)
        QTest::ignoreMessage(QtDebugMsg, qPrintable("INFO: Logger: Removing old log file: \"" + path + "\""));

    // Noon of the row's day, so the date alone decides what counts as a month old.
    g_now = QDateTime(QDate::fromString(today, Qt::ISODate), QTime(12, 0));
    Logger logger(m_dir->path(), [] { return g_now; });
    // A link whose target is gone does not exist for QFileInfo, so isSymLink is checked too: a row
    // counts as removed only if neither a file nor a link is left.
    QCOMPARE(!QFileInfo(path).exists() && !QFileInfo(path).isSymLink(), removed);
}

void TestLogger::dayChange()
{
    const QString monthOld = m_dir->path() + "/app-log-2026-01-01.txt";
    QVERIFY(touch(monthOld));
    g_now = at("2026-02-01T23:59:59.900");
    Logger logger(m_dir->path(), [] { return g_now; });
    // From here on, qDebug goes to this logger, as the installed handler sends it to the process's
    // own logger.
    g_logger = &logger;
    m_testLibHandler = qInstallMessageHandler(routeToTestLogger);
    m_routing = true;
    QVERIFY(QFile::exists(monthOld)); // exactly a month old yet

    qDebug("before midnight");
    // Created after the logger was built, so only a day change can remove it.
    QVERIFY(touch(m_dir->path() + "/app_log.txt"));
    g_now = at("2026-02-02T00:00:00.100");
    // The first line of the new day starts the change: the old files are removed first, and the
    // removal message comes before this line in the new day's file.
    qDebug("after midnight");
    logger.flush();

    QCOMPARE(readAll(m_dir->path() + "/app-log-2026-02-01.txt"), QStringLiteral("23:59:59.900 before midnight\n"));
    QCOMPARE(readAll(m_dir->path() + "/app-log-2026-02-02.txt"),
             QStringLiteral("00:00:00.100 INFO: Logger: Removing old log file: \"%1\"\n"
                            "00:00:00.100 after midnight\n")
                 .arg(monthOld));
    QVERIFY(!QFile::exists(monthOld));
    QVERIFY(!QFile::exists(m_dir->path() + "/app_log.txt"));
}

void TestLogger::concurrentWritersDoNotInterleave()
{
    const int threadCount = 8;
    const int linesPerThread = 200;
    // Eight threads of 200 lines each, 1600 lines in all.
    Logger logger(m_dir->path()); // the real clock: the clock must be safe from any thread
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&logger, t] {
            for (int line = 0; line < linesPerThread; ++line)
                logger.writeQtMessage(QtDebugMsg, QMessageLogContext(),
                                      QStringLiteral("writer %1 line %2 ").arg(t).arg(line) + QString(40, 'x'));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    logger.flush();

    QString content;
    for (const QFileInfo& file : QDir(m_dir->path()).entryInfoList({"app-log-*.txt"}, QDir::Files, QDir::Name))
        content += readAll(file.filePath());
    QStringList lines = content.split('\n');
    // The file ends with a newline, so splitting leaves one empty string at the end.
    QCOMPARE(lines.takeLast(), QString());
    QCOMPARE(lines.size(), threadCount * linesPerThread);
    const QRegularExpression wellFormed("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} writer (\\d+) line (\\d+) x{40}$");
    QSet<QString> seen;
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = wellFormed.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        // With 1600 lines and 1600 distinct writer and line pairs, every line was written exactly
        // once and whole.
        seen.insert(match.captured(1) + "/" + match.captured(2));
    }
    QCOMPARE(seen.size(), threadCount * linesPerThread);
}

void TestLogger::linesKeepTheOrderTheyWereLoggedIn()
{
    // Each call of the clock is a millisecond later, so the times in the file
    // show the order in which the lines were logged.
    std::atomic<int> ticks{0};
    const QDateTime start = at("2026-03-05T08:00:00.000");
    // Each call of the clock returns a time one millisecond later than the call before, so no two
    // lines share a time.
    Logger logger(m_dir->path(), [&ticks, start] { return start.addMSecs(ticks++); });
    const int threadCount = 6;
    const int linesPerThread = 500;
    // The threads spin until this flag is set, so that all six start writing at once.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&logger, &go, t] {
            while (!go.load())
                std::this_thread::yield();
            for (int line = 0; line < linesPerThread; ++line)
                logger.writeQtMessage(QtDebugMsg, QMessageLogContext(), QStringLiteral("writer %1 line %2").arg(t).arg(line));
        });
    }
    go.store(true);
    for (std::thread& thread : threads)
        thread.join();
    logger.flush();

    const QStringList lines = dayFileLines(m_dir->path());
    QCOMPARE(lines.size(), threadCount * linesPerThread);
    const QRegularExpression format("^(\\d\\d:\\d\\d:\\d\\d\\.\\d{3}) writer (\\d+) line (\\d+)$");
    QTime previous;
    std::vector<int> nextLine(threadCount, 0);
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = format.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        const QTime time = QTime::fromString(match.captured(1), QStringLiteral("hh:mm:ss.zzz"));
        // Strictly rising times in the file mean the file keeps the order of the clock calls.
        QVERIFY2(!previous.isValid() || previous < time, qPrintable(line));
        previous = time;
        const int writer = match.captured(2).toInt();
        // Each writer's lines must appear in the order it wrote them, numbered 0, 1, 2 and so on.
        QCOMPARE(match.captured(3).toInt(), nextLine[writer]++);
    }
}

void TestLogger::destructionWritesEveryQueuedLine()
{
    const int lineCount = 20000;
    {
        // Destroyed at the end of this block without a flush; the destructor must still write all
        // 20000 queued lines in order.
        Logger logger(m_dir->path(), [] { return g_now; });
        for (int line = 0; line < lineCount; ++line)
            logger.writeQtMessage(QtDebugMsg, QMessageLogContext(), QStringLiteral("line %1").arg(line));
    }
    const QStringList lines = dayFileLines(m_dir->path());
    QCOMPARE(lines.size(), lineCount);
    for (int line = 0; line < lineCount; ++line)
        QCOMPARE(lines[line], QStringLiteral("13:04:05.006 line %1").arg(line));
}

void TestLogger::queuedLinesGoToTheirDaysFile()
{
    const QString monthOld = m_dir->path() + "/app-log-2026-01-01.txt";
    QVERIFY(touch(monthOld));
    g_now = at("2026-02-01T23:59:59.900");
    // The day of a line is the day it was logged on, whenever the writer gets
    // to it: only the threads that log read the clock.
    const std::thread::id testThread = std::this_thread::get_id();
    std::atomic<bool> clockReadElsewhere{false};
    // The clock records any call from a thread other than the test's own, such as the writer
    // thread.
    Logger logger(m_dir->path(), [&] {
        if (std::this_thread::get_id() != testThread)
            clockReadElsewhere.store(true);
        return g_now;
    });
    const int lineCount = 2000;
    for (int line = 0; line < lineCount; ++line)
        logger.writeQtMessage(QtDebugMsg, QMessageLogContext(), QStringLiteral("before %1").arg(line));
    // The clock moves on with lines of the previous day possibly still queued; they must still go
    // to that day's file.
    g_now = at("2026-02-02T00:00:00.100");
    for (int line = 0; line < lineCount; ++line)
        logger.writeQtMessage(QtDebugMsg, QMessageLogContext(), QStringLiteral("after %1").arg(line));
    logger.flush();

    QStringList before;
    // The day change removes the month-old file, and its message comes first in the new day's
    // file.
    QStringList after{QStringLiteral("00:00:00.100 INFO: Logger: Removing old log file: \"%1\"").arg(monthOld)};
    for (int line = 0; line < lineCount; ++line) {
        before.append(QStringLiteral("23:59:59.900 before %1").arg(line));
        after.append(QStringLiteral("00:00:00.100 after %1").arg(line));
    }
    QCOMPARE(readAll(m_dir->path() + "/app-log-2026-02-01.txt").split('\n', Qt::SkipEmptyParts), before);
    QCOMPARE(readAll(m_dir->path() + "/app-log-2026-02-02.txt").split('\n', Qt::SkipEmptyParts), after);
    QVERIFY(!QFile::exists(monthOld));
    QVERIFY(!clockReadElsewhere.load());
}

void TestLogger::aStalledFileDoesNotStallTheLoggingThread()
{
    // A named pipe as the day's file: opening it for writing waits until
    // someone reads, as a hung disk would keep a write waiting.
    const QString path = m_dir->path() + "/app-log-2026-03-05.txt";
    // With no reader, opening the pipe for writing waits.
    QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // Appending seeks to the end, which a pipe cannot.
    QTest::ignoreMessage(QtWarningMsg, "QFile::at: Cannot set file position 0");
    Logger logger(m_dir->path(), [] { return g_now; });
    std::atomic<bool> returned{false};
    // The three writes run on their own thread so the test can see whether they return while the
    // file cannot be opened.
    std::thread logging([&logger, &returned] {
        for (int line = 0; line < 3; ++line)
            logger.writeQtMessage(QtDebugMsg, QMessageLogContext(), QStringLiteral("line %1").arg(line));
        returned.store(true);
    });
    // Waits up to ten seconds; true if every write returned although the pipe still had no reader.
    const bool returnedWhileStalled = QTest::qWaitFor([&returned] { return returned.load(); }, 10000);

    // A reader lets the write go on.
    const int pipe = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(pipe >= 0);
    const auto closePipe = qScopeGuard([pipe] { ::close(pipe); });
    logging.join();
    QVERIFY2(returnedWhileStalled, "the logging thread waited for the file");
    logger.flush();
    // The three lines are about sixty bytes, so one read of up to 4096 bytes after the flush gets
    // them all.
    QByteArray content(4096, '\0');
    const ssize_t size = ::read(pipe, content.data(), size_t(content.size()));
    QVERIFY(size > 0);
    content.resize(int(size));
    QCOMPARE(content, QByteArray("13:04:05.006 line 0\n13:04:05.006 line 1\n13:04:05.006 line 2\n"));
}

void TestLogger::messageHandler_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("mark");
    // The console shows the bare text.
    QTest::newRow("bare") << QString() << QString();
    // Unless QT_MESSAGE_PATTERN gives a form, as it does for Qt's handler.
    QTest::newRow("QT_MESSAGE_PATTERN") << "%{type}|%{message}" << "%1|";
}

void TestLogger::messageHandler()
{
    QFETCH(QString, pattern);
    QFETCH(QString, mark);
    // Builds the expected console text: the bare text, or "type|" before it when a pattern is set.
    const auto marked = [&mark](const char* type, const QString& text) {
        return (mark.isEmpty() ? QString() : mark.arg(QLatin1String(type))) + text;
    };
    QTemporaryDir data; // a day file of this row's own
    QVERIFY(data.isValid());
    ChildProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Any value other than the three modes of main starts emitMessages.
    environment.insert("TST_LOGGER_CHILD", "1");
    // Redirects AppDataLocation into this row's folder, where the child's day file is written.
    environment.insert("XDG_DATA_HOME", data.path());
    // The child's output is decoded as local 8-bit text, so a UTF-8 locale keeps the non-ASCII
    // name readable.
    environment.insert("LC_ALL", "C.UTF-8");
    // A pattern inherited from the parent's environment would change the expected text.
    environment.remove("QT_MESSAGE_PATTERN");
    if (!pattern.isEmpty())
        environment.insert("QT_MESSAGE_PATTERN", pattern);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);

    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(child.readAllStandardError());
    const QString forged =
        QStringLiteral("Title: a\\r\\n12:00:00.000 ERROR: forged\\x1b[31m\\tend\\u2028x\\u202egnp.exe");
    // Debug, info and warning reach standard output, with the crafted name escaped.
    QCOMPARE(out, QStringList({marked("debug", "plain debug"), marked("info", "an info"), marked("warning", "a warning"),
                               marked("debug", QStringLiteral("Gr\u00fc\u00dfe")), marked("debug", forged), QString()})
                      .join('\n'));
    const QStringList errLines = err.split('\n', Qt::SkipEmptyParts);
    // The two critical messages go to standard error.
    QCOMPARE(errLines.size(), 2);
    // The first critical carries its file, line and function in parentheses, which is why
    // QT_MESSAGELOGCONTEXT is defined at the top.
    QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(marked("critical", "a critical"))
                                + " \\(.*tst_logger\\.cpp:\\d+, .*emitMessages.*\\)$")
                 .match(errLines[0])
                 .hasMatch(),
             qPrintable(errLines[0]));
    QCOMPARE(errLines[1], marked("critical", "no context ((null):0, (null))"));

    const QDir folder(data.path() + "/Veltranor/Tamarindhall");
    QString content;
    for (const QFileInfo& file : folder.entryInfoList({"app-log-*.txt"}, QDir::Files, QDir::Name))
        content += readAll(file.filePath());
    QStringList texts;
    for (const QString& line : content.split('\n', Qt::SkipEmptyParts))
        texts.append(line.mid(13)); // after "hh:mm:ss.zzz "
    QCOMPARE(texts, QStringList({"plain debug", "an info", "a warning", "a critical", "no context",
                                 QStringLiteral("Gr\u00fc\u00dfe"), forged}));
}

void TestLogger::childExit_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("lastLine");
    // Lines still queued when main returns are written at exit.
    QTest::newRow("return from main") << "exit" << "";
    // A message after that is written by its own thread.
    QTest::newRow("message after the writer stopped") << "late" << "from a static destructor";
}

void TestLogger::childExit()
{
    QFETCH(QString, mode);
    QFETCH(QString, lastLine);

    ChildProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TST_LOGGER_CHILD", mode);
    environment.insert("XDG_DATA_HOME", m_dir->path());
    child.setProcessEnvironment(environment);
    // Both output channels are read as one, so warning lines from either one are caught.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    const QStringList warnings = ChildProcess::warningLines(output);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));

    QStringList texts;
    for (const QString& line : dayFileLines(m_dir->path() + "/Veltranor/Tamarindhall"))
        texts.append(line.mid(13)); // after "hh:mm:ss.zzz "
    // In late mode, the static destructor's line must come after the child's lines.
    if (!lastLine.isEmpty())
        QCOMPARE(texts.takeLast(), lastLine);
    // In both modes, all 5000 lines queued before exit must be there, in order.
    QCOMPARE(texts.size(), childLineCount);
    for (int index = 0; index < childLineCount; ++index)
        QCOMPARE(texts[index], childLine(index));
}

void TestLogger::fatalMessageWritesEverythingQueuedFirst()
{
    ChildProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TST_LOGGER_CHILD", "fatal");
    environment.insert("XDG_DATA_HOME", m_dir->path());
    child.setProcessEnvironment(environment);
    // Only standard error is needed, for the pipe's path and the fatal text.
    child.setStandardOutputFile(QProcess::nullDevice());
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    // The handler prints a fatal message before it writes it: from then on the
    // child only waits for the pipe to be read, unless it aborted already.
    QByteArray errors;
    // Collects standard error until the fatal text appears or the child has ended.
    QVERIFY(QTest::qWaitFor(
        [&] {
            errors += child.readAllStandardError();
            return errors.contains("the end") || child.state() == QProcess::NotRunning;
        },
        20000));
    const QRegularExpressionMatch pipePath = QRegularExpression("^pipe (.*)$", QRegularExpression::MultilineOption)
                                                 .match(QString::fromLocal8Bit(errors));
    QVERIFY2(pipePath.hasMatch(), errors.constData());

    // O_NONBLOCK keeps this open from waiting for the writer.
    const int pipe = ::open(QFile::encodeName(pipePath.captured(1)).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(pipe >= 0);
    const auto closePipe = qScopeGuard([pipe] { ::close(pipe); });
    // Clears the flag so each read waits for data; reading ends when the child exits and the
    // pipe's write end closes.
    QVERIFY(fcntl(pipe, F_SETFL, 0) == 0); // blocking reads, up to the end of the child
    QByteArray content;
    char buffer[65536];
    for (ssize_t size; (size = ::read(pipe, buffer, sizeof buffer)) > 0;)
        content.append(buffer, int(size));
    if (child.state() != QProcess::NotRunning)
        QVERIFY(child.waitForFinished(60000));
    // qFatal aborts, so the exit counts as a crash.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    QStringList texts;
    for (const QString& line : QString::fromUtf8(content).split('\n', Qt::SkipEmptyParts)) {
        // The writer's own warning about the pipe, logged while it waited.
        if (!line.endsWith("QFile::at: Cannot set file position 0"))
            texts.append(line.mid(13)); // after "hh:mm:ss.zzz "
    }
    // The 5000 queued lines come first, then the fatal message itself.
    QCOMPARE(texts.size(), childLineCount + 1);
    for (int index = 0; index < childLineCount; ++index)
        QCOMPARE(texts[index], childLine(index));
    QCOMPARE(texts.last(), QStringLiteral("the end"));
}

void TestLogger::controlCharactersAreEscaped_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");
    // Each row pairs a text with its expected escaped form: control characters, line and paragraph
    // separators and direction marks become written-out escapes, while joiners and marks stay
    // unchanged.
    QTest::newRow("plain, a written-out escape too")
        << QStringLiteral("INFO: Gr\u00fc\u00dfe \\n") << QStringLiteral("INFO: Gr\u00fc\u00dfe \\n");
    QTest::newRow("line breaks and tab") << "a\rb\nc\td" << "a\\rb\\nc\\td";
    QTest::newRow("escape") << "x\x1b[2J" << "x\\x1b[2J";
    QTest::newRow("NUL and delete") << QString("a") + QChar(0) + QChar(0x7f) << "a\\x00\\x7f";
    QTest::newRow("C1 controls") << QString(QChar(0x85)) + QChar(0x9b) << "\\x85\\x9b";
    QTest::newRow("line and paragraph separators")
        << QString("a") + QChar(0x2028) + "b" + QChar(0x2029) + "c" << "a\\u2028b\\u2029c";
    QTest::newRow("bidirectional embeddings and overrides")
        << QString(QChar(0x202a)) + QChar(0x202b) + QChar(0x202c) + QChar(0x202d) + "x" + QChar(0x202e)
        << "\\u202a\\u202b\\u202c\\u202dx\\u202e";
    QTest::newRow("bidirectional isolates")
        << "gpj." + QString(QChar(0x2066)) + QChar(0x2067) + QChar(0x2068) + QChar(0x2069) + "exe"
        << "gpj.\\u2066\\u2067\\u2068\\u2069exe";
    // Joiners and marks shape the letters of some scripts: they stay.
    QTest::newRow("joiners and marks stay")
        << QString("a") + QChar(0x200c) + QChar(0x200d) + QChar(0x200e) + QChar(0x2065) + QChar(0x206a) + QChar(0x202f)
        << QString("a") + QChar(0x200c) + QChar(0x200d) + QChar(0x200e) + QChar(0x2065) + QChar(0x206a) + QChar(0x202f);
    QTest::newRow("empty") << "" << "";
}

void TestLogger::controlCharactersAreEscaped()
{
    QFETCH(QString, message);
    QFETCH(QString, expected);
    QCOMPARE(Logger::escapeControlCharacters(message), expected);
}

void TestLogger::longTextsAreCutBetweenCharacters_data()
{
    QTest::addColumn<QByteArray>("text"); // UTF-8
    QTest::addColumn<QByteArray>("logged");

    const int limit = Logger::loggedTextLimit;
    const QByteArray a(1, 'a');
    // Builds the expected result: the kept bytes, then a note of how many were kept out of the
    // total.
    const auto cut = [](const QByteArray& kept, int of) {
        return kept + "... (cut after " + QByteArray::number(kept.size()) + " of " + QByteArray::number(of)
               + " bytes)";
    };
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("at the limit") << a.repeated(limit) << a.repeated(limit);
    QTest::newRow("one byte over") << a.repeated(limit + 1) << cut(a.repeated(limit), limit + 1);
    QTest::newRow("a few kilobytes") << a.repeated(6000) << cut(a.repeated(limit), 6000);
    QTest::newRow("a page") << a.repeated(530000) << cut(a.repeated(limit), 530000);

    // The limit falls inside a character: the cut comes before it.
    const QByteArray two = QString(QChar(0xe9)).toUtf8();                  // é
    const QByteArray three = QString(QChar(0x20ac)).toUtf8();              // €
    const QByteArray four = QString::fromUcs4(U"\U0001F600").toUtf8(); // an emoji
    // For a character of n bytes and each inside from 1 to n-1, the limit falls after byte inside
    // of that character, so only the limit minus inside bytes before it are kept. For example,
    // with the three-byte € and inside 1, limit - 1 bytes are kept out of limit + 4.
    for (const QByteArray& character : {two, three, four}) {
        for (int inside = 1; inside < character.size(); ++inside) {
            const QByteArray before = a.repeated(limit - inside);
            const QByteArray text = before + character + "zz";
            const QString tag = QStringLiteral("after byte %1 of a %2-byte character").arg(inside).arg(character.size());
            QTest::newRow(qPrintable(tag)) << text << cut(before, text.size());
        }
        // Or right after one, which stays whole.
        const QByteArray whole = a.repeated(limit - character.size()) + character;
        const QString tag = QStringLiteral("right after a %1-byte character").arg(character.size());
        QTest::newRow(qPrintable(tag)) << whole + "zz" << cut(whole, whole.size() + 2);
    }
    // Fewer characters than the limit has bytes, more bytes than it.
    const QByteArray ideograph = QString(QChar(0x5b57)).toUtf8(); // 字, three bytes
    QTest::newRow("2,000 characters of three bytes")
        << ideograph.repeated(2000) << cut(ideograph.repeated(limit / 3), 6000);
    // 1365 three-byte characters make 4095 bytes, which fit within the limit and are left whole.
    QTest::newRow("1,365 characters of three bytes") << ideograph.repeated(1365) << ideograph.repeated(1365);
}

// A text from outside reaches the log as its first kilobytes, cut between
// two characters, then its length; the text and its bytes alike.
void TestLogger::longTextsAreCutBetweenCharacters()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, logged);
    QCOMPARE(Logger::loggableText(text), logged);
    // The byte overload and the QString overload must agree, the second compared after decoding
    // both sides as UTF-8.
    QCOMPARE(Logger::loggableText(QString::fromUtf8(text)), QString::fromUtf8(logged));
}

int main(int argc, char** argv)
{
    // The parent starts this same program with this variable set; the child modes run without the
    // test framework.
    const QByteArray child = qgetenv("TST_LOGGER_CHILD");
    if (child == "exit" || child == "late" || child == "fatal")
        return emitManyLines(argc, argv, child == "fatal");
    if (!child.isEmpty())
        return emitMessages(argc, argv);
    // The test functions need a running application, which also supplies the program's own path
    // for starting children.
    QCoreApplication app(argc, argv);
    TestLogger test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_logger.moc"
