#pragma once

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

// A process a test starts that must not outlive the test: the kernel ends it
// when the test's process ends, however that ends (a failed check unwinds
// and the destructor kills it; the test framework's timeout aborts; CTest
// kills the test). A program left running would otherwise answer the
// single-instance guard of every later start with the same keys.
class ChildProcess : public QProcess
{
public:
    using QProcess::QProcess;

    ~ChildProcess() override
    {
        if (state() != NotRunning) {
            kill();
            waitForFinished(10000);
        }
    }

    // Keys of the program's single-instance guard that no other instance
    // shares: they are files in the temporary folder, which becomes `folder`
    // (made if missing). Starts that share the folder share the guard.
    static void useOwnInstanceKeys(QProcessEnvironment& environment, const QString& folder)
    {
        QDir().mkpath(folder);
        environment.insert(QStringLiteral("TMPDIR"), folder);
    }

    // The lines of a child's output that report a warning, a critical or a
    // fatal message. The tests' QT_MESSAGE_PATTERN (tests/CMakeLists.txt)
    // marks them as QtTest marks its own, in Qt's handler and the program's
    // alike; a child whose output the test reads rather than passes on must
    // be checked with this, or its warnings go unseen.
    static QStringList warningLines(const QByteArray& output)
    {
        QStringList lines;
        for (const QByteArray& line : output.split('\n')) {
            if (line.contains("QWARN  : ") || line.contains("QCRITICAL: ") || line.contains("QFATAL : "))
                lines.append(QString::fromLocal8Bit(line));
        }
        return lines;
    }

protected:
    void setupChildProcess() override
    {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The test ended between the fork and the line above.
        if (getppid() != m_parent)
            _exit(1);
    }

private:
    const pid_t m_parent = getpid();
};
