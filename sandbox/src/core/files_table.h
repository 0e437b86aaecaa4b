// Files the sandbox serves itself under /sandbox/files/{path}: seeded images (avatars, goods)
// and uploads. Kept in the data file, looked up by exact path.
#pragma once

#include <string_view>

#include "core/db.h"

namespace sandbox {

extern const StaticSql kFilesSchema;

// Stores (or replaces) the file served under /sandbox/files/{path}.
void put_file(Db& db, std::string_view path, std::string_view content_type, std::string_view body);

}  // namespace sandbox
