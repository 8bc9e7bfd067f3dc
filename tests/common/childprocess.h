#pragma once

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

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
