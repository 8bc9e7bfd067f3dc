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
    explicit Instance(const QStringList& keys)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(SINGLE_INSTANCE_HELPER), keys);
    }

    ~Instance()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    QProcess& process() { return m_process; }

    QString output()
    {
        m_output += QString::fromLocal8Bit(m_process.readAllStandardOutput());
        return m_output;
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
};

void TestSingleInstance::keysCarryTheUserId()
{
    const QString uid = QString::number(getuid());
    QCOMPARE(SingleApplication::memoryKey(), "VTN_sharedMemory_" + uid);
    QCOMPARE(SingleApplication::semaphoreKey(), "VTN_semaphore_" + uid);
}

void TestSingleInstance::expectSecondStart(const QStringList& keys)
{
    Instance second(keys);
    QVERIFY(second.process().waitForFinished(30000));
    QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process().exitCode(), 0);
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
        QVERIFY(first.waitForLine("raised"));

        if (killFirst) {
            first.process().kill(); // SIGKILL: the segment stays behind
            QVERIFY(first.process().waitForFinished(30000));
        } else {
            first.process().write("quit\n");
            QVERIFY(first.process().waitForFinished(30000));
            QCOMPARE(first.process().exitStatus(), QProcess::NormalExit);
            QCOMPARE(first.process().exitCode(), 0);
        }
    }

    // The next start runs as the first instance, and guards as one.
    Instance next(keys);
    QVERIFY2(next.waitForLine("first"), qPrintable(next.output()));
    expectSecondStart(keys);
    QVERIFY(next.waitForLine("raised"));
    next.process().write("quit\n");
    QVERIFY(next.process().waitForFinished(30000));
    QCOMPARE(next.process().exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
