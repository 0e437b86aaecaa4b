// The orders area's development controls: the mobile app's side of a payment. The phone reads
// a code the desktop shows and pays it; the desktop learns of it only when it asks.
#include "areas/orders/order_book.h"
#include "areas/orders/orders_area.h"
#include "core/call_values.h"

namespace sandbox::orders {

namespace {

// GET /sandbox/payments[?member_id=N]: {payments: [{pay_sn, member_id, amount_fen,
// qr_content, code_at}]}, the codes shown and not yet paid, newest first.
ControlReply list_waiting(Db& db, const ControlRequest& request) {
    std::optional<std::int64_t> member_id;
    if (const auto text = request.query_text("member_id"); !text.empty()) {
        member_id = whole_number(text);
        if (!member_id) return control_error(400, "member_id must be a whole number");
    }
    nlohmann::json payments = nlohmann::json::array();
    for (const auto& payment : waiting_payments(db, member_id)) {
        payments.push_back({{"pay_sn", payment.pay_sn},
                            {"member_id", payment.member_id},
                            {"amount_fen", payment.amount},
                            {"qr_content", payment.qr_content},
                            {"code_at", payment.code_at_ms}});
    }
    return control_ok({{"payments", payments}});
}

// POST /sandbox/payments/pay {pay_sn}: the phone pays a code it was shown. 404 for an unknown
// serial, 409 when no code was shown for it, it is paid already or nothing awaits payment.
ControlReply pay_one(Db& db, const ControlRequest& request) {
    const auto pay_sn = request.text_field("pay_sn");
    if (!pay_sn) return control_error(400, "pay_sn (text) is required");
    if (!find_payment(db, *pay_sn))
        return control_error(404, "no payment has the serial " + *pay_sn);
    if (auto error = pay(db, *pay_sn, request.now_ms)) return control_error(409, *error);
    return control_ok({{"ok", true}, {"pay_sn", *pay_sn}});
}

}  // namespace

void add_controls(ControlRegistry& registry) {
    registry.get("payments", list_waiting);
    registry.post("payments/pay", pay_one);
}

}  // namespace sandbox::orders
