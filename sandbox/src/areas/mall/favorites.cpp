/*
 * Writes and deletes rows of mall_favorites, whose primary key (product_id, member_id) holds a
 * member to one row per product.
 */
#include "areas/mall/favorites.h"

namespace sandbox::mall {

void add_favorite(Db& db, std::int64_t member_id, std::int64_t product_id, std::int64_t now_s) {
    // A repeat hits the primary key and is ignored, so the first created_at stays.
    db.prepare(
          "INSERT OR IGNORE INTO mall_favorites (product_id, member_id, created_at)"
          " VALUES (?, ?, ?)",
          product_id, member_id, now_s)
        .run();
}

bool remove_favorite(Db& db, std::int64_t member_id, std::int64_t product_id) {
    db.prepare("DELETE FROM mall_favorites WHERE product_id = ? AND member_id = ?", product_id,
               member_id)
        .run();
    // Read right after the DELETE, because another write in between would replace the count.
    return db.changes() > 0;
}

}  // namespace sandbox::mall
