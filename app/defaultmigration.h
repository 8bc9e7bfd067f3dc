#pragma once

#include "datamigration.h"

// The program's only migration step: there is nothing to migrate, so it
// reports that at once.
class DefaultMigration final : public DataMigration
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DefaultMigration)

public:
    DefaultMigration() = default;
    ~DefaultMigration() override;

public slots:
    void migrate() override;
};
