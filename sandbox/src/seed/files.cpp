// Files the sandbox serves itself under /sandbox/files/ (avatars, later uploads and images).
#include "seed/seed.h"

namespace sandbox {

const SeedArea& files_area() {
    static const SeedArea area{
        "files",
        "CREATE TABLE IF NOT EXISTS files ("
        "  path TEXT PRIMARY KEY,"
        "  content_type TEXT NOT NULL,"
        "  body BLOB NOT NULL,"
        "  created_at INTEGER NOT NULL DEFAULT (CAST(strftime('%s','now') AS INTEGER) * 1000))",
        nullptr};
    return area;
}

void put_file(Db& db, const char* path, const char* content_type, std::string_view body) {
    db.prepare("INSERT OR REPLACE INTO files (path, content_type, body) VALUES (?, ?, ?)", path,
               content_type, Blob{body})
        .run();
}

}  // namespace sandbox
