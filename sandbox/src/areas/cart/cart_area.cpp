// The cart area: each member's cart of mall goods. Seeded after auth (whose members own the
// carts) and the mall (whose goods are in them).
#include "areas/cart/cart_area.h"

#include "core/area.h"

namespace sandbox::cart {

namespace {

const AreaRegistration kRegistration{{
    .name = "cart",
    .seeded_after = {"auth", "mall"},
    // One line per member and product; quantity never above the product's stock when it was
    // last set.
    .schema = "CREATE TABLE IF NOT EXISTS cart_lines ("
              "  id INTEGER PRIMARY KEY,"
              "  member_id INTEGER NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
              "  product_id INTEGER NOT NULL REFERENCES mall_products(id) ON DELETE CASCADE,"
              "  quantity INTEGER NOT NULL CHECK (quantity > 0),"
              "  added_at INTEGER NOT NULL,"
              "  UNIQUE (member_id, product_id));",
    .seed = &seed_carts,
    .add_methods = &add_member_cart_methods,
    .add_controls = &add_controls,
}};

}  // namespace

}  // namespace sandbox::cart
