#pragma once

#include "credentialstore.h"

#include <QObject>
#include <QString>

class QEventLoop;

namespace QKeychain {
class Job;
}

// Credentials in the system's keyring (the Secret Service on Linux) through
// QtKeychain. Entries live under the service name, the application's name by
// default. There is no fallback to a plain file: when the keyring does not
// answer, reads come back empty and writes are dropped with a warning, so a
// sign-in lasts for the run only.
class KeychainCredentialStore final : public QObject, public CredentialStore
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeychainCredentialStore)

public:
    explicit KeychainCredentialStore(QString service = QString(), QObject* parent = nullptr);
    ~KeychainCredentialStore() override;

    QString read(const QString& name) override;
    void write(const QString& name, const QString& value) override;
    void remove(const QString& name) override;

    QString service() const { return m_service; }

    // Returns once every write and remove asked for so far has finished.
    void waitForPendingJobs();

private:
    void track(QKeychain::Job* job);

    QString m_service;
    int m_pendingJobs = 0;
    QEventLoop* m_waitLoop = nullptr;
};
