// The program itself: one instance per user, and the day log of each run.
#include "singleapplication.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include "childprocess.h"
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void singleInstanceAndDayLog();

private:
    std::unique_ptr<ChildProcess> start();
    QStringList logLines() const;
    bool waitForStartLines(int count) const;

    QTemporaryDir m_profile;
};

void TestProgram::initTestCase()
{
    QVERIFY(m_profile.isValid());
    // The starts of this run, and this process's own check at the end, share
    // guard keys that no other instance of the program holds.
    QProcessEnvironment environment;
    ChildProcess::useOwnInstanceKeys(environment, m_profile.filePath("instance"));
    qputenv("TMPDIR", environment.value("TMPDIR").toLocal8Bit());
}

std::unique_ptr<ChildProcess> TestProgram::start()
{
    auto process = std::make_unique<ChildProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", m_profile.path() + "/config");
    environment.insert("XDG_DATA_HOME", m_profile.path() + "/data");
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(QStringLiteral(TAMARINDHALL_PROGRAM), QStringList());
    return process;
}

QStringList TestProgram::logLines() const
{
    const QDir logs(m_profile.path() + "/data/Veltranor/Tamarindhall");
    QString content;
    for (const QString& name : logs.entryList({"app-log-*.txt"}, QDir::Files, QDir::Name)) {
        QFile file(logs.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            content += QString::fromUtf8(file.readAll());
    }
    return content.split('\n', Qt::SkipEmptyParts);
}

bool TestProgram::waitForStartLines(int count) const
{
    QDeadlineTimer deadline(120000);
    while (logLines().filter("INFO: Start application v").size() < count) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}

void TestProgram::singleInstanceAndDayLog()
{
    const QRegularExpression startLine("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} INFO: Start application v3\\.2\\.4\\.0$");

    auto first = start();
    QVERIFY(waitForStartLines(1));
    const QStringList lines = logLines();
    QVERIFY2(startLine.match(lines.first()).hasMatch(), qPrintable(lines.first()));
    for (const QString& line : lines)
        QVERIFY2(!line.contains("Loading setttings"), qPrintable(line)); // construction stays out

    // A second start hands over and exits at once, without a log line.
    auto second = start();
    QVERIFY(second->waitForFinished(120000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(logLines().filter("INFO: Start application v").size(), 1);
    QCOMPARE(first->state(), QProcess::Running);

    // A killed instance leaves its shared memory behind; the next start runs anyway.
    first->kill();
    QVERIFY(first->waitForFinished(30000));
    auto third = start();
    QVERIFY(waitForStartLines(2));
    QCOMPARE(third->state(), QProcess::Running);
    third->kill();
    QVERIFY(third->waitForFinished(30000));

    // The same check in this process clears what the killed one left.
    QCOMPARE(SingleApplication::raiseRunningInstance(), false);
    SingleApplication::sharedMemory.reset();
}

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
