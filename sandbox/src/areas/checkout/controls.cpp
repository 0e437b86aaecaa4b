// The checkout area's development control: a refusal of the next place, so that a test shows
// how the desktop tells the member an order was not created.
#include "areas/checkout/checkout_area.h"

namespace sandbox::checkout {

namespace {

constexpr const char* kDefaultRefusal =
    "商品库存不足，暂时无法下单。 재고가 부족하여 주문할 수 없습니다.";

// POST /sandbox/checkout/refuse-next {message?}: the next buy_step2 is answered with an envelope
// error holding the message (a stock shortage by default) and changes nothing. Each call
// refuses one more place.
ControlReply refuse_next(Db& db, const ControlRequest& request) {
    const auto message = request.text_field("message").value_or(kDefaultRefusal);
    db.prepare("INSERT INTO checkout_refusals (message) VALUES (?)", message).run();
    return control_ok({{"ok", true}, {"message", message}});
}

}  // namespace

void add_controls(ControlRegistry& registry) { registry.post("checkout/refuse-next", refuse_next); }

}  // namespace sandbox::checkout
