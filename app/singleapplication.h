#pragma once

#include <QApplication>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QSharedMemory;
class QThread;

// Polls the one-byte flag on the watcher thread and reports a raise request.
class Worker final : public QObject
{
    Q_OBJECT

public:
    explicit Worker(const QString& memoryKey);
    ~Worker() override;

public slots:
    void doWork();

signals:
    void raiseApp();

private:
    Q_DISABLE_COPY_MOVE(Worker)

    const QString m_memoryKey;
};

// One instance per user: a later start sets the flag in the running instance's
// shared memory and exits; the running instance polls the flag and raises its
// window.
class SingleApplication : public QApplication
{
    Q_OBJECT

public:
    SingleApplication(int& argc, char** argv);
    ~SingleApplication() override;

    // True when another instance runs (it has been asked to come to the front).
    static bool raiseRunningInstance();

    // The keys of the shared memory and the semaphore. Both carry the user id on
    // Linux, so users do not share them. Tests set keys of their own.
    static QString memoryKey();
    static QString semaphoreKey();
    static void setKeys(const QString& memoryKey, const QString& semaphoreKey);

    // Set up by raiseRunningInstance; kept attached for the whole run.
    static std::unique_ptr<QSharedMemory> sharedMemory;

signals:
    void raiseApp();

private:
    Q_DISABLE_COPY_MOVE(SingleApplication)

    QThread* m_thread = nullptr;
    QPointer<Worker> m_worker; // deleted on its own thread as that finishes
};
