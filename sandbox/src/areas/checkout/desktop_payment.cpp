// desktop_payment/create: the code the desktop shows as a QR code for the member's phone to pay
// a pay serial with. The code is the service's own text, good for ten minutes; showing a new one
// replaces the last.
#include "areas/checkout/checkout_area.h"
#include "areas/mall/products.h"
#include "areas/orders/order_book.h"
#include "core/call_values.h"
#include "core/crypto.h"

namespace sandbox::checkout {

namespace {

constexpr std::int64_t kCodeLifeSeconds = 600;

MethodResult create(CallContext& context) {
    const auto pay_sn = context.params.get_trimmed("pay_sn");
    if (!pay_sn) return missing_parameter("pay_sn");
    const auto payment = orders::find_payment(context.db, *pay_sn);
    if (!payment || payment->member_id != context.member_id) {
        return fail(kNotFound, "the payment does not exist");
    }
    if (payment->paid || payment->awaiting == 0) {
        return fail(kBadRequest, "the order no longer awaits payment");
    }
    const auto locale = wants_korean(context) ? "ko" : "zh-Hans";
    const auto qr_content =
        "tamwick://pay?pay_sn=" + *pay_sn + "&code=" + random_hex(12) + "&locale=" + locale;
    orders::record_code(context.db, *pay_sn, qr_content, context.now_ms);
    return ok({{"pay_sn", *pay_sn},
               {"qr_content", qr_content},
               {"pay_amount", mall::yuan_number(payment->amount)},
               {"currency", "CNY"},
               {"expire_seconds", kCodeLifeSeconds},
               {"expires_at", context.now_ms + kCodeLifeSeconds * 1000}});
}

}  // namespace

void add_desktop_payment_methods(MethodRegistry& registry) {
    registry.add("desktop_payment", "create", Access::kMember, create);
}

}  // namespace sandbox::checkout
