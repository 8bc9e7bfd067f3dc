#pragma once

#include "migrationdataresult.h"

#include <QObject>

// One data-migration step; it runs on the migration thread and reports its
// end with dataMigratingFinished.
class DataMigration : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataMigration)

public:
    DataMigration() = default;
    ~DataMigration() override;

public slots:
    virtual void migrate() = 0;

signals:
    void dataMigratingStarted();
    void dataMigratingFinished(MigrationDataResult result);
};
