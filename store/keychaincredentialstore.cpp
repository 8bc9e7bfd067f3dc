/*
 * Keeps named credentials in the system keyring through QtKeychain jobs. A read is synchronous: it
 * first waits for the writes and removes already started, then spins a local event loop until its
 * own job ends. Writes and removes are heap jobs that delete themselves; track() counts them, and
 * their finished handlers lower the count and wake waitForPendingJobs() when it reaches zero.
 */
#include "keychaincredentialstore.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <qt5keychain/keychain.h>

namespace {

// Runs a job to its end with a local event loop; the keyring answers
// asynchronously (over D-Bus) and the caller needs the value now.
void runToEnd(QKeychain::Job* job)
{
    QEventLoop loop;
    bool done = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&]() {
        done = true;
        loop.quit();
    });
    job->start();
    // The job may finish inside start(); the flag then keeps exec() from waiting for a finished
    // signal that has already gone out, since a quit() before exec() does not end the loop.
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service, QObject* parent)
    : QObject(parent), m_service(service.isEmpty() ? QCoreApplication::applicationName() : std::move(service))
{
}

KeychainCredentialStore::~KeychainCredentialStore() = default;

QString KeychainCredentialStore::read(const QString& name)
{
    // A read must see the writes and removes asked for before it.
    waitForPendingJobs();

    QKeychain::ReadPasswordJob job(m_service);
    // The job lives on the stack, so auto-delete stays off; it is destroyed when read() returns.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(name);
    runToEnd(&job);
    if (job.error() == QKeychain::NoError)
        return job.textData();
    // A missing entry is an ordinary outcome and comes back empty without a warning; any other
    // error is logged and also gives an empty string.
    if (job.error() != QKeychain::EntryNotFound)
        qDebug().nospace() << "WARNING: " << "Credential storage: cannot read " << name << ": " << job.errorString();
    return QString();
}

void KeychainCredentialStore::write(const QString& name, const QString& value)
{
    // No parent: a job outlives this object until the keyring has answered,
    // since the keyring's callback refers to it.
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(name);
    job->setTextData(value);
    connect(job, &QKeychain::Job::finished, this, [name](QKeychain::Job* finished) {
        if (finished->error() != QKeychain::NoError)
            qDebug().nospace() << "WARNING: " << "Credential storage: cannot store " << name << ": "
                               << finished->errorString() << "; the login lasts for this run only";
    });
    track(job);
    job->start();
}

void KeychainCredentialStore::remove(const QString& name)
{
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(name);
    connect(job, &QKeychain::Job::finished, this, [name](QKeychain::Job* finished) {
        if (finished->error() != QKeychain::NoError && finished->error() != QKeychain::EntryNotFound)
            qDebug().nospace() << "WARNING: " << "Credential storage: cannot remove " << name << ": "
                               << finished->errorString();
    });
    track(job);
    job->start();
}

void KeychainCredentialStore::track(QKeychain::Job* job)
{
    ++m_pendingJobs;
    // Each finished job lowers the count; the last one ends a running waitForPendingJobs() loop.
    connect(job, &QKeychain::Job::finished, this, [this]() {
        if (--m_pendingJobs == 0 && m_waitLoop)
            m_waitLoop->quit();
    });
}

void KeychainCredentialStore::waitForPendingJobs()
{
    // Returns at once when nothing is pending or a wait loop already runs, so a nested call from
    // inside that loop does not start a second one.
    if (m_pendingJobs == 0 || m_waitLoop)
        return;
    QEventLoop loop;
    m_waitLoop = &loop;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    m_waitLoop = nullptr;
}
