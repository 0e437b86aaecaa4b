// Schema and seed data, one area per file. An area creates its tables (idempotently) and, the
// first time it is met in a data file, seeds them. Adding an area: write its file and list it
// in seed.cpp.
#pragma once

#include "db.h"

namespace sandbox {

struct SeedArea {
    const char* name;
    StaticSql schema;      // CREATE TABLE IF NOT EXISTS ...
    void (*seed)(Db& db);  // may be null for areas with no seed rows
};

const SeedArea& files_area();
const SeedArea& auth_area();
const SeedArea& members_area();

// Creates what is missing and seeds each area not seeded yet; keeps existing data.
void prepare_database(Db& db);
// Wipes every table and seeds afresh.
void reset_database(Db& db);

// Stores a file served under /sandbox/files/{path}.
void put_file(Db& db, const char* path, const char* content_type, std::string_view body);

}  // namespace sandbox
