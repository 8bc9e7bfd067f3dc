#include "singleapplication.h"

#include <QSharedMemory>
#include <QSystemSemaphore>
#include <QThread>
#include <QTimer>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

namespace {

const int PollIntervalMs = 1000;

QString withUserId(const char* key)
{
#ifdef Q_OS_LINUX
    return QString::fromLatin1(key) + QLatin1Char('_') + QString::number(getuid());
#else
    return QString::fromLatin1(key);
#endif
}

QString& memoryKeyStorage()
{
    static QString key = withUserId("VTN_sharedMemory");
    return key;
}

QString& semaphoreKeyStorage()
{
    static QString key = withUserId("VTN_semaphore");
    return key;
}

// A segment whose owner died without detaching (killed, crashed) stays in the
// system and would turn every later start away. Attaching and detaching again
// removes a segment nobody else holds; a running instance keeps it attached,
// so its segment stays. Called while holding the semaphore.
void removeStaleSegment(const QString& key)
{
    QSharedMemory probe(key);
    if (probe.attach(QSharedMemory::ReadOnly))
        probe.detach();
}

} // namespace

std::unique_ptr<QSharedMemory> SingleApplication::sharedMemory;

Worker::Worker(const QString& memoryKey)
    : m_memoryKey(memoryKey)
{
}

Worker::~Worker() = default;

void Worker::doWork()
{
    QSharedMemory memory(m_memoryKey);
    if (!memory.attach(QSharedMemory::ReadWrite))
        return; // no segment: polling ends for this run
    memory.lock();
    char* flag = static_cast<char*>(memory.data());
    if (*flag == 1) {
        *flag = 0;
        emit raiseApp();
    }
    // The timer belongs to the watcher thread and goes with it.
    QTimer::singleShot(PollIntervalMs, this, &Worker::doWork);
    memory.unlock();
}

SingleApplication::SingleApplication(int& argc, char** argv)
    : QApplication(argc, argv)
    , m_thread(new QThread)
    , m_worker(new Worker(memoryKey()))
{
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::started, m_worker, &Worker::doWork);
    // The worker is deleted where it lives, before wait() below returns, so no
    // other thread touches it after its thread has used it.
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &Worker::raiseApp, this, &SingleApplication::raiseApp, Qt::QueuedConnection);
    m_thread->start();
    m_thread->setPriority(QThread::LowestPriority);
}

SingleApplication::~SingleApplication()
{
    m_thread->quit();
    m_thread->wait();
    delete m_worker; // only when the thread never ran
    delete m_thread;
}

bool SingleApplication::raiseRunningInstance()
{
    QSystemSemaphore semaphore(semaphoreKey(), 1, QSystemSemaphore::Open);
    semaphore.acquire();

    removeStaleSegment(memoryKey());

    sharedMemory = std::make_unique<QSharedMemory>(memoryKey());
    bool running = false;
    if (sharedMemory->attach(QSharedMemory::ReadWrite)) {
        sharedMemory->lock();
        *static_cast<char*>(sharedMemory->data()) = 1;
        sharedMemory->unlock();
        running = true;
    } else if (sharedMemory->create(1, QSharedMemory::ReadWrite)) {
        sharedMemory->lock();
        *static_cast<char*>(sharedMemory->data()) = 0;
        sharedMemory->unlock();
    }

    semaphore.release();
    return running;
}

QString SingleApplication::memoryKey()
{
    return memoryKeyStorage();
}

QString SingleApplication::semaphoreKey()
{
    return semaphoreKeyStorage();
}

void SingleApplication::setKeys(const QString& memoryKey, const QString& semaphoreKey)
{
    memoryKeyStorage() = memoryKey;
    semaphoreKeyStorage() = semaphoreKey;
}
