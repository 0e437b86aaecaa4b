// member_buy/buy_step1 and buy_step2: the quote for lines and an address, and placing them as
// one order per store under one pay serial. A place is held to its quote: the hashes must be
// those of the same lines and address, and the vouchers and coupon sent must be ones the quote
// proposed (those sent are the ones taken off). Lines bought from the cart leave it.
#include <algorithm>
#include <map>

#include "areas/cart/cart_lines.h"
#include "areas/checkout/checkout_area.h"
#include "areas/checkout/line_lists.h"
#include "areas/checkout/quote.h"
#include "areas/mall/products.h"
#include "core/call_values.h"

namespace sandbox::checkout {

namespace {

using nlohmann::json;

// Every field of a place, the empty ones sent empty.
constexpr const char* kPlaceFields[] = {
    "ifcart",   "cart_id",    "address_id", "vat_hash", "offpay_hash", "offpay_hash_batch",
    "pay_name", "invoice_id", "rpt",        "voucher",  "pay_message", "pd_pay",
    "rcb_pay",  "password",   "fcode"};

bool matches(const std::optional<Discount>& offered, const std::string& template_id,
             const std::string& price) {
    return offered && offered->template_id == template_id && price_fen(price) == offered->price;
}

MethodResult buy_step1(CallContext& context) {
    const auto reading = read_quote(context);
    if (reading.failure) return *reading.failure;
    return ok(quote_answer(reading.quote));
}

MethodResult buy_step2(CallContext& context) {
    if (auto refusal = take_refusal(context.db)) return fail(kBadRequest, *refusal);
    for (const char* field : kPlaceFields) {
        if (!context.params.has(field)) return missing_parameter(field);
    }
    const auto& params = context.params;
    if (params.get_trimmed("pay_name") != "online") {
        return fail(kBadRequest, "only online payment is offered");
    }
    const auto reading = read_quote(context);
    if (reading.failure) return *reading.failure;
    const auto& quote = reading.quote;
    if (params.get("vat_hash") != quote.vat_hash ||
        params.get("offpay_hash") != quote.offpay_hash ||
        params.get("offpay_hash_batch") != quote.offpay_hash_batch) {
        return fail(kBadRequest, "the order does not match its quote; ask for a new quote");
    }

    std::map<std::int64_t, std::int64_t> voucher_of_store;
    if (const auto vouchers = params.get_trimmed("voucher")) {
        for (const auto& entry : split(*vouchers, ',')) {
            const auto parts = split(entry, '|');
            const auto store_id = parts.size() == 3 ? whole_number(parts[1]) : std::nullopt;
            const auto store = std::find_if(quote.stores.begin(), quote.stores.end(),
                                            [&](const auto& s) { return store_id == s.store_id; });
            if (store == quote.stores.end() || voucher_of_store.contains(*store_id) ||
                !matches(store->voucher, parts[0], parts[2])) {
                return fail(kBadRequest, "the voucher is not offered: " + entry);
            }
            voucher_of_store[*store_id] = store->voucher->price;
        }
    }
    std::int64_t coupon_left = 0;
    if (const auto rpt = params.get_trimmed("rpt")) {
        const auto parts = split(*rpt, '|');
        if (parts.size() != 2 || !matches(quote.coupon, parts[0], parts[1])) {
            return fail(kBadRequest, "the coupon is not offered: " + *rpt);
        }
        coupon_left = quote.coupon->price;
    }

    // The coupon is taken off the orders in turn, as far as each one's amount goes.
    std::vector<orders::NewOrder> new_orders;
    for (const auto& store : quote.stores) {
        orders::NewOrder order{store.store_id, store.lines, store.shipping, 0, quote.address_id};
        const auto voucher =
            voucher_of_store.contains(store.store_id) ? voucher_of_store[store.store_id] : 0;
        const auto share = std::min(
            coupon_left, std::max<std::int64_t>(0, store.goods + store.shipping - voucher));
        coupon_left -= share;
        order.discount = voucher + share;
        new_orders.push_back(std::move(order));
    }
    const auto placement =
        orders::place_orders(context.db, context.member_id, new_orders, context.now_ms);
    if (quote.from_cart) cart::remove_lines(context.db, context.member_id, quote.cart_line_ids);

    json placed = json::array();
    for (const auto& order : placement.orders) {
        placed.push_back({{"order_id", order.id},
                          {"order_sn", order.order_sn},
                          {"store_id", order.store_id},
                          {"order_amount", mall::yuan_text(order.amount)}});
    }
    const auto& first = placement.orders.front();
    json answer = {{"pay_sn", placement.pay_sn},
                   {"order_id", std::to_string(first.id)},
                   {"order_sn", first.order_sn},
                   {"payment_code", "online"},
                   {"order_list", placed}};
    // The amount as pay_amount (text with commas) or real_pay_amount (a number).
    if (placement.pay_sn.back() % 2 == 0) {
        answer["pay_amount"] = mall::yuan_text(placement.amount);
    } else {
        answer["real_pay_amount"] = mall::yuan_number(placement.amount);
    }
    return ok(answer);
}

}  // namespace

void add_member_buy_methods(MethodRegistry& registry) {
    registry.add("member_buy", "buy_step1", Access::kMember, buy_step1);
    registry.add("member_buy", "buy_step2", Access::kMember, buy_step2);
}

}  // namespace sandbox::checkout
