// The mall products a member keeps as favourites. The member's favourites list (kept by the
// market's member_favorites methods) reads and removes them through this header.
#pragma once

#include <cstdint>

#include "core/db.h"

namespace sandbox::mall {

// Keeping a product the member already keeps changes nothing.
void add_favorite(Db& db, std::int64_t member_id, std::int64_t product_id, std::int64_t now_s);
// Whether the member kept the product (and no longer does).
bool remove_favorite(Db& db, std::int64_t member_id, std::int64_t product_id);

}  // namespace sandbox::mall
