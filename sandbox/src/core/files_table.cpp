/*
 * Keeps served files as rows of one table, one row per path.
 */
#include "core/files_table.h"

namespace sandbox {

const StaticSql kFilesSchema =
    "CREATE TABLE IF NOT EXISTS files ("
    "  path TEXT PRIMARY KEY,"
    "  content_type TEXT NOT NULL,"
    "  body BLOB NOT NULL,"
    "  created_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000))";

void put_file(Db& db, std::string_view path, std::string_view content_type, std::string_view body) {
    // created_at is left to its default, so replacing a file also renews its time.
    db.prepare("INSERT OR REPLACE INTO files (path, content_type, body) VALUES (?, ?, ?)", path,
               content_type, Blob{body})
        .run();
}

}  // namespace sandbox
