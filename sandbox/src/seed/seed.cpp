/*
 * Creates the areas' tables and seeds each area once, with the names of finished areas kept in
 * seeded_areas, all in one transaction.
 */
#include "seed/seed.h"

namespace sandbox {

namespace {

const SeedArea* const kAreas[] = {&files_area(), &members_area(), &auth_area()};

}  // namespace

void prepare_database(Db& db) {
    Transaction transaction(db);
    db.exec("CREATE TABLE IF NOT EXISTS seeded_areas (name TEXT PRIMARY KEY)");
    for (const SeedArea* area : kAreas) {
        db.exec(area->schema);
        auto seeded = db.prepare("SELECT 1 FROM seeded_areas WHERE name = ?", area->name);
        if (seeded.step()) continue;
        if (area->seed) area->seed(db);
        // Recorded even when seed is null, so such an area is also skipped next time.
        db.prepare("INSERT INTO seeded_areas (name) VALUES (?)", area->name).run();
    }
    transaction.commit();
}

void reset_database(Db& db) {
    db.wipe();
    prepare_database(db);
}

}  // namespace sandbox
