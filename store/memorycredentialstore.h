#pragma once

#include "credentialstore.h"

#include <QHash>

// Credentials kept in memory only, for as long as the object lives. Tests use
// it in place of the system's keyring, which is shared by every process of
// the user.
class MemoryCredentialStore final : public CredentialStore
{
public:
    MemoryCredentialStore() = default;
    explicit MemoryCredentialStore(QHash<QString, QString> entries) : m_entries(std::move(entries)) {}

    QString read(const QString& name) override { return m_entries.value(name); }
    void write(const QString& name, const QString& value) override { m_entries.insert(name, value); }
    void remove(const QString& name) override { m_entries.remove(name); }

    const QHash<QString, QString>& entries() const { return m_entries; }

private:
    QHash<QString, QString> m_entries;
};
