/*
 * Gives the abstract migration step its out-of-line default destructor.
 */
#include "datamigration.h"

DataMigration::~DataMigration() = default;
