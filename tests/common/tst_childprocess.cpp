// The tests' helper for the processes they start (childprocess.h): the warning
// lines it finds in a child's output, under the tests' message pattern, with
// Qt's message handler, the program's and the one of the tests' helper
// processes (warningsonly.h); the child killed when the test function that
// started it ends, and when the test's own process ends; the temporary folder
// it gives a child. The children are this test run again, CHILDPROCESS_CHILD
// naming what each does.

#include "childprocess.h"
#include "logger.h"
#include "warningsonly.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr char ChildVariable[] = "CHILDPROCESS_CHILD";
constexpr char Complaint[] = "planted complaint";
constexpr int WaitMs = 10000;

// The child's next line of output, without its end; empty when none comes.
QByteArray readLine(QProcess& child)
{
    const QDeadlineTimer deadline(WaitMs);
    while (!child.canReadLine() && child.waitForReadyRead(int(deadline.remainingTime()))) {
    }
    return child.readLine().trimmed();
}

// Runs forever: only a signal ends it.
int waitForever(QCoreApplication& app)
{
    std::printf("running\n");
    std::fflush(stdout);
    return app.exec();
}

int runChild(int argc, char** argv, const QString& role)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltranor"));
    QCoreApplication::setApplicationName(QStringLiteral("Tamarindhall"));
    if (role == QLatin1String("wait"))
        return waitForever(app);
    if (role == QLatin1String("parent")) {
        // Starts a child of its own and waits; killed, it runs no destructor.
        ChildProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(ChildVariable, QStringLiteral("wait"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        if (readLine(child) != "running")
            return 1;
        std::printf("grandchild %lld\n", child.processId());
        return waitForever(app);
    }
    if (role == QLatin1String("tempdir")) {
        std::printf("%s\n", qPrintable(QDir::tempPath()));
        return 0;
    }

    // The complaint, or none, among ordinary lines, through the handler the
    // role names: "<handler> <kind>".
    const QStringList words = role.split(QLatin1Char(' '));
    const QString handler = words.value(0);
    const QString kind = words.value(1);
    if (handler == QLatin1String("program")) {
        Logger::instance();
        qInstallMessageHandler(qtLogMessageHandler);
    } else if (handler == QLatin1String("helper")) {
        logWarningsOnly();
    }
    std::printf("an ordinary line that speaks of a warning\n");
    std::fflush(stdout);
    qDebug("a debug line");
    qInfo("an info line");
    if (kind == QLatin1String("warning")) {
        qWarning("%s", Complaint);
    } else if (kind == QLatin1String("critical")) {
        qCritical("%s", Complaint);
    } else if (kind == QLatin1String("fatal")) {
        // It aborts: no core file of it.
        const rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
        qFatal("%s", Complaint);
    }
    std::printf("the last line\n");
    return 0;
}

bool isRunning(pid_t pid)
{
    return kill(pid, 0) == 0 || errno != ESRCH;
}

} // namespace

class TestChildProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void warningLinesAreFound_data();
    void warningLinesAreFound();
    void childEndsWithTheTestFunction();
    void childEndsWithTheTestProcess();
    void ownInstanceKeysFolder();

private:
    // Starts the child; false when it does not run.
    bool start(ChildProcess& child, const QString& role, const QProcessEnvironment& base = {});
    // Starts a waiting child that lives in this function only.
    void startWaitingChild(pid_t* pid);
};

void TestChildProcess::initTestCase()
{
    QVERIFY2(qEnvironmentVariableIsSet("QT_MESSAGE_PATTERN"),
             "run through CTest: the children print under the tests' message pattern");
}

bool TestChildProcess::start(ChildProcess& child, const QString& role, const QProcessEnvironment& base)
{
    QProcessEnvironment environment = base.isEmpty() ? QProcessEnvironment::systemEnvironment() : base;
    environment.insert(ChildVariable, role);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    return child.waitForStarted(WaitMs);
}

void TestChildProcess::warningLinesAreFound_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("complains");
    QTest::addColumn<bool>("ends");
    for (const char* handler : {"qt", "program", "helper"}) {
        for (const char* kind : {"none", "warning", "critical", "fatal"}) {
            const QString role = QStringLiteral("%1 %2").arg(QLatin1String(handler), QLatin1String(kind));
            QTest::newRow(qPrintable(role)) << role << (qstrcmp(kind, "none") != 0) << (qstrcmp(kind, "fatal") != 0);
        }
    }
}

void TestChildProcess::warningLinesAreFound()
{
    QFETCH(QString, role);
    QFETCH(bool, complains);
    QFETCH(bool, ends);

    ChildProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    QVERIFY(start(child, role));
    QVERIFY(child.waitForFinished(WaitMs));
    QCOMPARE(child.exitStatus(), ends ? QProcess::NormalExit : QProcess::CrashExit);
    if (ends)
        QCOMPARE(child.exitCode(), 0);
    const QByteArray output = child.readAll();
    QVERIFY2(output.contains("the last line") == ends, output.constData());

    const QStringList lines = ChildProcess::warningLines(output);
    QCOMPARE(lines.size(), complains ? 1 : 0);
    if (complains)
        QVERIFY2(lines.first().contains(QLatin1String(Complaint)), qPrintable(lines.first()));
}

void TestChildProcess::startWaitingChild(pid_t* pid)
{
    ChildProcess child;
    QVERIFY(start(child, QStringLiteral("wait")));
    QCOMPARE(readLine(child), QByteArray("running"));
    *pid = pid_t(child.processId());
    QVERIFY(isRunning(*pid));
}

void TestChildProcess::childEndsWithTheTestFunction()
{
    pid_t pid = 0;
    startWaitingChild(&pid);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(pid > 0);
    // Ended and reaped before the function returned: no such process.
    QVERIFY(!isRunning(pid));
}

void TestChildProcess::childEndsWithTheTestProcess()
{
    // The orphans of a killed child come to this process, which can see how
    // they ended.
    QCOMPARE(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    pid_t grandchild = 0;
    int status = 0;
    bool reaped = false;
    const auto cleanUp = qScopeGuard([&] {
        if (grandchild > 0 && !reaped) { // left running: ended here, so that it outlives no test
            kill(grandchild, SIGKILL);
            waitpid(grandchild, nullptr, 0);
        }
        prctl(PR_SET_CHILD_SUBREAPER, 0);
    });
    ChildProcess parent;
    parent.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QVERIFY(start(parent, QStringLiteral("parent")));
    const QByteArray line = readLine(parent);
    QVERIFY2(line.startsWith("grandchild "), line.constData());
    grandchild = pid_t(line.mid(11).toLongLong());
    QVERIFY(grandchild > 0);
    QVERIFY(isRunning(grandchild));

    // SIGKILL: the killed process ends nothing itself.
    parent.kill();
    QVERIFY(parent.waitForFinished(WaitMs));
    const QDeadlineTimer deadline(WaitMs);
    while (!(reaped = waitpid(grandchild, &status, WNOHANG) == grandchild) && !deadline.hasExpired())
        QTest::qWait(10);
    QVERIFY2(reaped, "the child of the killed process still runs");
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), SIGKILL);
}

void TestChildProcess::ownInstanceKeysFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("keys/of one run"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    ChildProcess::useOwnInstanceKeys(environment, folder);
    QVERIFY(QFileInfo(folder).isDir());

    ChildProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QVERIFY(start(child, QStringLiteral("tempdir"), environment));
    QVERIFY(child.waitForFinished(WaitMs));
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(QString::fromLocal8Bit(child.readAllStandardOutput().trimmed()), folder);
}

int main(int argc, char** argv)
{
    const QString role = qEnvironmentVariable(ChildVariable);
    if (!role.isEmpty())
        return runChild(argc, argv, role);
    QCoreApplication app(argc, argv);
    TestChildProcess test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_childprocess.moc"
