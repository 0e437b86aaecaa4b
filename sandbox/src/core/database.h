// The data file's tables and seed rows: the core's own tables, then every registered area's.
#pragma once

#include "core/db.h"

namespace sandbox {

// Creates what is missing and seeds each area not seeded yet; keeps existing data. A data file
// in which an area's tables were made from a different schema (an older sandbox) cannot be used
// as it is: it is wiped and seeded afresh, and `started_afresh` (when given) says so.
void prepare_database(Db& db, bool* started_afresh = nullptr);
// Wipes every table and seeds afresh.
void reset_database(Db& db);

}  // namespace sandbox
