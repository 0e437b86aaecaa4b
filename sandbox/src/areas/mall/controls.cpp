// The mall area's development controls: more goods than the seed, for benchmarks that page far
// into the catalog, and a product's stock, for tests of sold-out goods and of the cart's limit.
#include "areas/mall/mall_area.h"

namespace sandbox::mall {

namespace {

constexpr std::int64_t kMaxGenerated = 5000;
constexpr std::int64_t kMaxStock = 1000000;

// POST /sandbox/mall/generate {count}: adds `count` (1 to 5000) generated products.
ControlReply generate(Db& db, const ControlRequest& request) {
    const auto count = request.integer_field("count");
    if (!count || *count < 1 || *count > kMaxGenerated) {
        return control_error(400, "count (a whole number from 1 to 5000) is required");
    }
    const auto total = generate_products(db, static_cast<int>(*count), request.now_ms / 1000);
    return control_ok({{"ok", true}, {"added", *count}, {"total", total}});
}

// POST /sandbox/mall/stock {items_id, stock}: sets a product's stock.
ControlReply set_stock(Db& db, const ControlRequest& request) {
    const auto id = request.integer_field("items_id");
    const auto stock = request.integer_field("stock");
    if (!id) return control_error(400, "items_id is required");
    if (!stock || *stock < 0 || *stock > kMaxStock) {
        return control_error(400, "stock (a whole number from 0 to 1000000) is required");
    }
    db.prepare("UPDATE mall_products SET stock = ? WHERE id = ?", *stock, *id).run();
    if (db.changes() == 0) return control_error(404, "the product does not exist");
    return control_ok({{"ok", true}, {"items_id", *id}, {"stock", *stock}});
}

}  // namespace

void add_controls(ControlRegistry& registry) {
    registry.post("mall/generate", generate);
    registry.post("mall/stock", set_stock);
}

}  // namespace sandbox::mall
