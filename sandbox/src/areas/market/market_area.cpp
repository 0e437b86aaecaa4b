// The market area: second-hand listings of the region's residents and members, their
// categories, and what members do with them (favourites, reports, blocks of a seller). Seeded
// after auth, whose members sell some of the listings, and the mall, whose products are among
// the members' favourites.
#include "areas/market/market_area.h"

#include "core/area.h"

namespace sandbox::market {

namespace {

void add_methods(MethodRegistry& registry) {
    add_used_home_methods(registry);
    add_favorite_methods(registry);
    add_moderation_methods(registry);
}

const AreaRegistration kRegistration{{
    .name = "market",
    .seeded_after = {"auth", "mall"},
    .schema = "CREATE TABLE IF NOT EXISTS market_categories ("
              "  id INTEGER PRIMARY KEY,"
              "  name_zh TEXT NOT NULL,"
              "  name_ko TEXT NOT NULL);"
              // lang: zh, ko or both (the texts carry both scripts). seller_id is a member's id
              // or, for a resident who is no member of this sandbox, an id of their own with
              // seller_name. price in fen. status: available, reserved, sold, paused, completed.
              // pictures: a JSON list of seeded picture numbers (files under
              // /sandbox/files/market/) and paths of members' uploads under /sandbox/files/;
              // video: a path there or empty.
              "CREATE TABLE IF NOT EXISTS market_listings ("
              "  id INTEGER PRIMARY KEY,"
              "  category_id INTEGER NOT NULL REFERENCES market_categories(id),"
              "  lang TEXT NOT NULL,"
              "  title TEXT NOT NULL,"
              "  body TEXT NOT NULL,"
              "  place TEXT NOT NULL DEFAULT '',"
              "  seller_id INTEGER NOT NULL,"
              "  seller_name TEXT NOT NULL DEFAULT '',"
              "  price INTEGER NOT NULL,"
              "  status TEXT NOT NULL DEFAULT 'available',"
              "  pictures TEXT NOT NULL DEFAULT '[]',"
              "  video TEXT NOT NULL DEFAULT '',"
              "  views INTEGER NOT NULL DEFAULT 0,"
              // Favourites of residents who are not members of this sandbox.
              "  outside_favorites INTEGER NOT NULL DEFAULT 0,"
              "  added_at INTEGER NOT NULL,"
              // Raised when the seller refreshes the listing; lists sort by it.
              "  sorted_at INTEGER NOT NULL);"
              "CREATE INDEX IF NOT EXISTS market_listings_by_time"
              "  ON market_listings (sorted_at DESC, id DESC);"
              "CREATE TABLE IF NOT EXISTS market_favorites ("
              "  listing_id INTEGER NOT NULL REFERENCES market_listings(id) ON DELETE CASCADE,"
              "  member_id INTEGER NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
              "  created_at INTEGER NOT NULL,"
              "  PRIMARY KEY (listing_id, member_id));"
              "CREATE TABLE IF NOT EXISTS market_reports ("
              "  id INTEGER PRIMARY KEY,"
              "  member_id INTEGER NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
              "  content_type TEXT NOT NULL,"
              "  content_id INTEGER NOT NULL,"
              "  content_title TEXT NOT NULL DEFAULT '',"
              "  content_text TEXT NOT NULL DEFAULT '',"
              "  author_id INTEGER NOT NULL DEFAULT 0,"
              "  author_name TEXT NOT NULL DEFAULT '',"
              "  reason TEXT NOT NULL,"
              "  route TEXT NOT NULL DEFAULT '',"
              "  created_at INTEGER NOT NULL);"
              // One block per member and seller; the listing it was made from is kept as told.
              "CREATE TABLE IF NOT EXISTS market_blocks ("
              "  member_id INTEGER NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
              "  seller_id INTEGER NOT NULL,"
              "  seller_name TEXT NOT NULL DEFAULT '',"
              "  content_type TEXT NOT NULL,"
              "  content_id INTEGER NOT NULL,"
              "  content_title TEXT NOT NULL DEFAULT '',"
              "  reason TEXT NOT NULL,"
              "  route TEXT NOT NULL DEFAULT '',"
              "  created_at INTEGER NOT NULL,"
              "  PRIMARY KEY (member_id, seller_id));",
    .seed = &seed_market,
    .add_methods = &add_methods,
    .add_controls = &add_controls,
}};

}  // namespace

}  // namespace sandbox::market
