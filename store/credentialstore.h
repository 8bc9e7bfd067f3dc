#pragma once

#include <QString>

// The protected storage that keeps the application key and the login tokens
// between runs. Entries are read, written and removed by name. Nothing that
// goes through here may ever be written in clear anywhere else.
class CredentialStore
{
public:
    virtual ~CredentialStore() = default;

    // The entry's value; empty when it is missing or the storage cannot be
    // reached. Returns once the storage has answered.
    virtual QString read(const QString& name) = 0;
    // Write and remove may finish later; they are carried out in the order
    // they were asked for, and a later read sees them.
    virtual void write(const QString& name, const QString& value) = 0;
    virtual void remove(const QString& name) = 0;
};
