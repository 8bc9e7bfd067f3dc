#include "childprocess.h"
#include "singleapplication.h"

#include <QCoreApplication>
#include <QProcess>
#include <QtTest>

#include <memory>
#include <unistd.h>

namespace {

// A running helper that reads its output as it comes.
class Instance
{
public:
    explicit Instance(const QStringList& keys) { m_process.start(QStringLiteral(SINGLE_INSTANCE_HELPER), keys); }

    QProcess& process() { return m_process; }

    // Its standard output so far.
    QString output()
    {
        m_output += QString::fromLocal8Bit(m_process.readAllStandardOutput());
        m_errors += m_process.readAllStandardError();
        return m_output;
    }

    // Its standard error so far: a sanitizer's report, for one.
    QByteArray errors()
    {
        output();
        return m_errors;
    }

    // The warning lines it printed so far, on either channel.
    QStringList warnings()
    {
        output();
        return ChildProcess::warningLines(m_output.toLocal8Bit() + '\n' + m_errors);
    }

    bool waitForLine(const QString& line, int timeoutMs = 30000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!output().split('\n').contains(line)) {
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return output().split('\n').contains(line);
            m_process.waitForReadyRead(100);
        }
        return true;
    }

private:
    ChildProcess m_process;
    QString m_output;
    QByteArray m_errors;
};

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void keysCarryTheUserId();
    void laterStartsRaiseTheRunningInstance_data();
    void laterStartsRaiseTheRunningInstance();

private:
    void expectSecondStart(const QStringList& keys);
    // Ended by itself, with 0 and without a warning.
    static void expectCleanExit(Instance& instance);
    static void expectNoWarnings(Instance& instance);
};

void TestSingleInstance::keysCarryTheUserId()
{
    const QString uid = QString::number(getuid());
    QCOMPARE(SingleApplication::memoryKey(), "VTN_sharedMemory_" + uid);
    QCOMPARE(SingleApplication::semaphoreKey(), "VTN_semaphore_" + uid);
}

void TestSingleInstance::expectCleanExit(Instance& instance)
{
    QVERIFY(instance.process().waitForFinished(30000));
    QVERIFY2(instance.process().exitStatus() == QProcess::NormalExit && instance.process().exitCode() == 0,
             instance.errors().constData());
    expectNoWarnings(instance);
}

void TestSingleInstance::expectNoWarnings(Instance& instance)
{
    const QStringList warnings = instance.warnings();
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
}

void TestSingleInstance::expectSecondStart(const QStringList& keys)
{
    Instance second(keys);
    expectCleanExit(second);
    QCOMPARE(second.output(), QStringLiteral("second\n"));
}

void TestSingleInstance::laterStartsRaiseTheRunningInstance_data()
{
    QTest::addColumn<bool>("killFirst");
    QTest::newRow("first instance quits") << false;
    QTest::newRow("first instance is killed") << true;
}

void TestSingleInstance::laterStartsRaiseTheRunningInstance()
{
    QFETCH(bool, killFirst);
    // Fixed keys: the key files stay in this test's own TMPDIR between runs, so
    // a killed instance's leftovers are found and reused, not piled up.
    const QString row = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
    const QStringList keys{"tst_memory_" + row, "tst_semaphore_" + row};

    {
        Instance first(keys);
        QVERIFY(first.waitForLine("first"));
        expectSecondStart(keys);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(first.waitForLine("raised"));

        if (killFirst) {
            first.process().kill(); // SIGKILL: the segment stays behind
            QVERIFY(first.process().waitForFinished(30000));
            expectNoWarnings(first);
        } else {
            first.process().write("quit\n");
            expectCleanExit(first);
        }
        if (QTest::currentTestFailed())
            return;
    }

    // The next start runs as the first instance, and guards as one.
    Instance next(keys);
    QVERIFY2(next.waitForLine("first"), qPrintable(next.output()));
    expectSecondStart(keys);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(next.waitForLine("raised"));
    next.process().write("quit\n");
    expectCleanExit(next);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
