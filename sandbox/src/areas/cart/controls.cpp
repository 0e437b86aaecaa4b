// The cart area's development control: a member's cart as it is kept, for tests that check
// what the screen did to it without going through the screen.
#include "areas/cart/cart_area.h"
#include "areas/cart/cart_lines.h"
#include "core/call_values.h"

namespace sandbox::cart {

namespace {

// GET /sandbox/cart?member_id=N: {member_id, lines: [{cart_id, items_id, quantity}], count},
// lines oldest first; count is the sum of the quantities.
ControlReply member_cart(Db& db, const ControlRequest& request) {
    const auto member_id = whole_number(request.query_text("member_id"));
    if (!member_id) return control_error(400, "member_id (a whole number) is required");
    nlohmann::json lines = nlohmann::json::array();
    std::int64_t count = 0;
    for (const auto& line : member_lines(db, *member_id)) {
        lines.push_back(
            {{"cart_id", line.id}, {"items_id", line.product_id}, {"quantity", line.quantity}});
        count += line.quantity;
    }
    return control_ok({{"member_id", *member_id}, {"lines", lines}, {"count", count}});
}

}  // namespace

void add_controls(ControlRegistry& registry) { registry.get("cart", member_cart); }

}  // namespace sandbox::cart
