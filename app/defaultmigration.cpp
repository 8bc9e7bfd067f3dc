/*
 * A migration step that finishes every pass at once, migrating nothing.
 */
#include "defaultmigration.h"

DefaultMigration::~DefaultMigration() = default;

void DefaultMigration::migrate()
{
    // The provider quits the migration thread when it hears this signal.
    emit dataMigratingFinished(MigrationDataResult::NothingMigrated);
}
