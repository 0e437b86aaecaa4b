// The mall area: the shop window of goods from Chinese and Korean shops, their categories and
// stores. Anyone may browse it; the member's cart is the cart area's.
#include "areas/mall/mall_area.h"

#include "core/area.h"

namespace sandbox::mall {

namespace {

void add_methods(MethodRegistry& registry) {
    add_items_class_methods(registry);
    add_items_methods(registry);
}

const AreaRegistration kRegistration{{
    .name = "mall",
    .seeded_after = {},
    // Names are one text for both languages: "中文|한국어" or one language only.
    .schema = "CREATE TABLE IF NOT EXISTS mall_categories ("
              "  id INTEGER PRIMARY KEY,"
              "  name TEXT NOT NULL);"
              "CREATE TABLE IF NOT EXISTS mall_stores ("
              "  id INTEGER PRIMARY KEY,"
              "  name TEXT NOT NULL);"
              // Prices in fen; market_price 0: none. body and mobile_body carry markup;
              // mobile_body may be empty. photos: a JSON list of photo numbers (files under
              // /sandbox/files/mall/). Lists sort by added_at.
              "CREATE TABLE IF NOT EXISTS mall_products ("
              "  id INTEGER PRIMARY KEY,"
              "  category_id INTEGER NOT NULL REFERENCES mall_categories(id),"
              "  store_id INTEGER NOT NULL REFERENCES mall_stores(id),"
              "  name TEXT NOT NULL,"
              "  jingle TEXT NOT NULL DEFAULT '',"
              "  body TEXT NOT NULL DEFAULT '',"
              "  mobile_body TEXT NOT NULL DEFAULT '',"
              "  price INTEGER NOT NULL CHECK (price >= 0),"
              "  market_price INTEGER NOT NULL DEFAULT 0,"
              "  stock INTEGER NOT NULL CHECK (stock >= 0),"
              "  photos TEXT NOT NULL DEFAULT '[]',"
              "  added_at INTEGER NOT NULL);"
              "CREATE INDEX IF NOT EXISTS mall_products_by_time"
              "  ON mall_products (added_at DESC, id DESC);"
              // The products members keep as favourites (created_at: Unix seconds).
              "CREATE TABLE IF NOT EXISTS mall_favorites ("
              "  product_id INTEGER NOT NULL REFERENCES mall_products(id) ON DELETE CASCADE,"
              "  member_id INTEGER NOT NULL,"
              "  created_at INTEGER NOT NULL,"
              "  PRIMARY KEY (product_id, member_id));",
    .seed = &seed_mall,
    .add_methods = &add_methods,
    .add_controls = &add_controls,
}};

}  // namespace

}  // namespace sandbox::mall
