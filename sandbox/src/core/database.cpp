#include "core/database.h"

#include "core/area.h"
#include "core/crypto.h"
#include "core/files_table.h"

namespace sandbox {

namespace {

// Which areas a data file holds, and from which schema text their tables were made.
constexpr StaticSql kAreasSchema =
    "CREATE TABLE IF NOT EXISTS sandbox_areas ("
    "  name TEXT PRIMARY KEY,"
    "  schema_digest TEXT NOT NULL)";

bool has_table(Db& db, const char* name) {
    auto row = db.prepare("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?", name);
    return row.step();
}

// False when an area's tables were made from another schema than the one it has now, or the
// file has tables but no record of its areas (a file from before areas were recorded).
bool schema_is_current(Db& db, const std::vector<const Area*>& areas) {
    if (!has_table(db, "sandbox_areas")) {
        auto any = db.prepare("SELECT 1 FROM sqlite_schema WHERE type = 'table'");
        return !any.step();
    }
    for (const Area* area : areas) {
        auto row = db.prepare("SELECT schema_digest FROM sandbox_areas WHERE name = ?", area->name);
        if (row.step() && row.text(0) != sha256_hex(area->schema.text)) return false;
    }
    return true;
}

}  // namespace

void prepare_database(Db& db, bool* started_afresh) {
    const auto areas = ordered_areas();
    const bool current = schema_is_current(db, areas);
    if (!current) db.wipe();
    if (started_afresh) *started_afresh = !current;

    Transaction transaction(db);
    db.exec(kAreasSchema);
    db.exec(kFilesSchema);
    // Every table first, so that a seed may refer to any area's tables.
    for (const Area* area : areas) {
        if (*area->schema.text) db.exec(area->schema);
    }
    for (const Area* area : areas) {
        if (db.prepare("SELECT 1 FROM sandbox_areas WHERE name = ?", area->name).step()) {
            continue;
        }
        if (area->seed) area->seed(db);
        db.prepare("INSERT INTO sandbox_areas (name, schema_digest) VALUES (?, ?)", area->name,
                   sha256_hex(area->schema.text))
            .run();
    }
    transaction.commit();
}

void reset_database(Db& db) {
    db.wipe();
    prepare_database(db);
}

}  // namespace sandbox
