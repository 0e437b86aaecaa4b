// The orders area: the members' mall orders, one per store, placed together under one pay
// serial, and the payments the mobile app makes for them. Seeded after auth (the members), the
// mall (the stores and goods ordered) and the address book (where the goods go).
#include "areas/orders/orders_area.h"

#include "core/area.h"

namespace sandbox::orders {

namespace {

const AreaRegistration kRegistration{{
    .name = "orders",
    .seeded_after = {"auth", "mall", "addresses"},
    // state: 0 cancelled, 10 awaiting payment, 20 paid (awaiting shipment), 30 shipped (awaiting
    // receipt), 40 received; a received order awaits the member's review until evaluated.
    // Amounts in fen. The goods lines keep what was bought as it was then.
    .schema = "CREATE TABLE IF NOT EXISTS mall_orders ("
              "  id INTEGER PRIMARY KEY,"
              "  member_id INTEGER NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
              "  store_id INTEGER NOT NULL REFERENCES mall_stores(id),"
              "  order_sn TEXT NOT NULL UNIQUE,"
              "  pay_sn TEXT NOT NULL REFERENCES order_payments(pay_sn),"
              "  state INTEGER NOT NULL CHECK (state IN (0, 10, 20, 30, 40)),"
              "  evaluated INTEGER NOT NULL DEFAULT 0,"
              "  goods_amount INTEGER NOT NULL,"
              "  shipping INTEGER NOT NULL DEFAULT 0,"
              "  discount INTEGER NOT NULL DEFAULT 0,"
              "  address_id INTEGER,"
              "  created_at INTEGER NOT NULL);"
              "CREATE INDEX IF NOT EXISTS mall_orders_by_member"
              "  ON mall_orders (member_id, created_at, id);"
              "CREATE TABLE IF NOT EXISTS mall_order_goods ("
              "  id INTEGER PRIMARY KEY,"
              "  order_id INTEGER NOT NULL REFERENCES mall_orders(id) ON DELETE CASCADE,"
              "  product_id INTEGER NOT NULL,"
              "  name TEXT NOT NULL,"
              "  price INTEGER NOT NULL,"
              "  quantity INTEGER NOT NULL CHECK (quantity > 0),"
              "  photo INTEGER);"
              // code_at: when the desktop last showed a payment code; paid_at: when the phone
              // paid. Both in ms, NULL until then.
              "CREATE TABLE IF NOT EXISTS order_payments ("
              "  pay_sn TEXT PRIMARY KEY,"
              "  member_id INTEGER NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
              "  created_at INTEGER NOT NULL,"
              "  qr_content TEXT,"
              "  code_at INTEGER,"
              "  paid_at INTEGER);",
    .seed = &seed_orders,
    .add_methods = &add_member_order_methods,
    .add_controls = &add_controls,
}};

}  // namespace

}  // namespace sandbox::orders
