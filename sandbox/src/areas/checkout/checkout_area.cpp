// The checkout area: the quote for mall goods bought from the cart or at once, placing them as
// orders (of the orders area) and the payment code the desktop shows for the phone to pay.
// Seeded after the cart and the address book it reads and the orders it adds to; it seeds
// nothing itself.
#include "areas/checkout/checkout_area.h"

#include "core/area.h"

namespace sandbox::checkout {

namespace {

void add_methods(MethodRegistry& registry) {
    add_member_buy_methods(registry);
    add_desktop_payment_methods(registry);
}

const AreaRegistration kRegistration{{
    .name = "checkout",
    .seeded_after = {"mall", "cart", "addresses", "orders"},
    // Service messages the next places are refused with, oldest first (a control queues them).
    .schema = "CREATE TABLE IF NOT EXISTS checkout_refusals ("
              "  id INTEGER PRIMARY KEY,"
              "  message TEXT NOT NULL);",
    .add_methods = &add_methods,
    .add_controls = &add_controls,
}};

}  // namespace

std::optional<std::string> take_refusal(Db& db) {
    auto row = db.prepare("SELECT id, message FROM checkout_refusals ORDER BY id LIMIT 1");
    if (!row.step()) return std::nullopt;
    const auto id = row.int64(0);
    auto message = row.text(1);
    db.prepare("DELETE FROM checkout_refusals WHERE id = ?", id).run();
    return message;
}

}  // namespace sandbox::checkout
