#pragma once

#include <QMetaType>

// What a data migration reports at its end. Anything but NothingMigrated
// means that a migration did work.
enum class MigrationDataResult : int
{
    NothingMigrated = 1,
};
Q_DECLARE_METATYPE(MigrationDataResult)
