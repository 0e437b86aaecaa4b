/*
 * Prices a purchase. read_quote checks the request, groups its lines by store, works out shipping,
 * vouchers and the coupon, and hashes what was asked; quote_answer then shapes the result as JSON.
 * Both steps of member_buy.cpp run read_quote, and the placing step compares the hashes and
 * discounts sent to it with the fresh ones, so the same request has to produce the same hash texts
 * each time. Money is counted in whole fen and turned into yuan only for the answer.
 */
#include "areas/checkout/quote.h"

#include <algorithm>
#include <map>
#include <set>

#include "areas/cart/cart_lines.h"
#include "areas/checkout/line_lists.h"
#include "areas/mall/products.h"
#include "core/call_values.h"
#include "core/crypto.h"

namespace sandbox::checkout {

namespace {

using nlohmann::json;

// A store's goods reach free shipping at 99 yuan; below that it is 8 yuan.
constexpr std::int64_t kFreeShippingFrom = 9900;
constexpr std::int64_t kShipping = 800;
// Stores with an odd id offer a voucher from 30 yuan of their goods: 5 yuan, 10 from 200.
constexpr std::int64_t kVoucherFrom = 3000;
constexpr std::int64_t kBigVoucherFrom = 20000;
// The platform's coupon: 10 yuan off from 100 yuan of goods.
constexpr std::int64_t kCouponFrom = 10000;
constexpr std::int64_t kCouponPrice = 1000;
constexpr const char* kCouponTemplate = "9001";

std::string short_hash(const std::string& text) { return sha256_hex(text).substr(0, 32); }

// Builds the digits from integers, so nothing is rounded: 805 gives "8.", then "0", then "5".
// Expects an amount that is not negative.
std::string price_text(std::int64_t fen) {
    std::string text = std::to_string(fen / 100) + ".";
    text += static_cast<char>('0' + fen % 100 / 10);
    text += static_cast<char>('0' + fen % 10);
    return text;
}

// The form depends on the store's id. With a voucher of 500 fen, store 3 sends the number 3003 and
// "¥5.00", store 1 sends "3001" and "5", and store 5 sends "3005" and the number 5. Without a
// voucher, store 6 sends both fields empty and store 4 an empty list.
json voucher_info(const QuotedStore& store) {
    if (!store.voucher) {
        if (store.store_id % 4 == 2) return {{"voucher_t_id", ""}, {"voucher_price", ""}};
        return json::array();
    }
    const auto& voucher = *store.voucher;
    switch (store.store_id % 3) {
        case 0:
            return {{"voucher_t_id", std::stoll(voucher.template_id)},
                    {"voucher_price", "¥" + price_text(voucher.price)}};
        case 1:
            return {{"voucher_t_id", voucher.template_id},
                    {"voucher_price", std::to_string(voucher.price / 100)}};
        default:
            return {{"voucher_t_id", voucher.template_id}, {"voucher_price", voucher.price / 100}};
    }
}

}  // namespace

// Goods of 12000 with free shipping, a voucher of 500 and the coupon of 1000 come to 10500.
// Discounts larger than the sum give 0, not a negative amount.
std::int64_t Quote::amount() const {
    const auto off = vouchers + (coupon ? coupon->price : 0);
    return std::max<std::int64_t>(0, goods + shipping - off);
}

// Stops at the first check that fails. The quote may then be half filled, so callers look at
// failure before using it.
QuoteReading read_quote(CallContext& context) {
    QuoteReading reading;
    auto& quote = reading.quote;
    const auto& params = context.params;
    const auto fail_with = [&](MethodResult failure) {
        reading.failure = std::move(failure);
        return reading;
    };

    const auto ifcart = params.get_trimmed("ifcart");
    if (!ifcart) return fail_with(missing_parameter("ifcart"));
    if (*ifcart != "0" && *ifcart != "1")
        return fail_with(fail(kBadRequest, "invalid ifcart: " + *ifcart));
    quote.from_cart = *ifcart == "1";
    const auto cart_id = params.get_trimmed("cart_id");
    if (!cart_id) return fail_with(missing_parameter("cart_id"));
    const auto lines = parse_lines(*cart_id);
    if (!lines) return fail_with(fail(kBadRequest, "invalid cart_id: " + *cart_id));
    const auto address_text = params.get_trimmed("address_id");
    if (!address_text) return fail_with(missing_parameter("address_id"));
    const auto address_id = whole_number(*address_text);
    // The member is part of the query, so another member's address gets the same answer as one
    // that does not exist.
    if (!address_id ||
        !context.db
             .prepare("SELECT 1 FROM member_addresses WHERE id = ? AND member_id = ?", *address_id,
                      context.member_id)
             .step()) {
        return fail_with(fail(kNotFound, "the delivery address does not exist"));
    }
    quote.address_id = *address_id;

    // Holds the ids as requested: cart line ids when buying from the cart, product ids otherwise.
    std::set<std::int64_t> named;
    // Keeps positions in quote.stores, not pointers, because push_back may move the stores in
    // memory.
    std::map<std::int64_t, std::size_t> store_at;
    std::string canonical;
    for (const auto& requested : *lines) {
        if (!named.insert(requested.id).second) {
            return fail_with(
                fail(kBadRequest, "a line is named twice: " + std::to_string(requested.id)));
        }
        std::int64_t product_id = requested.id;
        if (quote.from_cart) {
            const auto line = cart::find_line(context.db, context.member_id, requested.id);
            if (!line) return fail_with(fail(kNotFound, "the cart line does not exist"));
            product_id = line->product_id;
            quote.cart_line_ids.push_back(line->id);
        }
        const auto product = mall::find_product(context.db, product_id);
        if (!product) return fail_with(fail(kNotFound, "the product does not exist"));
        if (product->stock < requested.quantity) {
            return fail_with(fail(
                kBadRequest, product->stock < 1
                                 ? "the product is sold out"
                                 : "only " + std::to_string(product->stock) + " left in stock"));
        }
        // A store is added when its first line appears, so stores keep the order of the request,
        // and stores_text below depends on that order.
        auto at = store_at.find(product->store_id);
        if (at == store_at.end()) {
            quote.stores.push_back(
                {product->store_id, product->store_name, {}, 0, 0, std::nullopt});
            at = store_at.emplace(product->store_id, quote.stores.size() - 1).first;
        }
        auto& store = quote.stores[at->second];
        orders::OrderLine line{product->id, product->name, product->price, requested.quantity,
                               std::nullopt};
        if (!product->photos.empty()) line.photo = product->photos[0];
        store.lines.push_back(std::move(line));
        store.goods += product->price * requested.quantity;
        // Two of product 12 add "12x2;". The product id is used even for a cart line, and the same
        // lines in another order give another vat_hash.
        canonical += std::to_string(product->id) + "x" + std::to_string(requested.quantity) + ";";
    }

    std::string stores_text;
    for (auto& store : quote.stores) {
        // Each store is judged on its own goods: 9899 pays 800, 9900 ships free.
        store.shipping = store.goods < kFreeShippingFrom ? kShipping : 0;
        if (store.store_id % 2 == 1 && store.goods >= kVoucherFrom) {
            // Store 7 with goods of 20000 offers template "3007" at 1000; with 19999 it offers
            // 500.
            store.voucher = Discount{std::to_string(3000 + store.store_id),
                                     store.goods >= kBigVoucherFrom ? 1000 : 500};
            quote.vouchers += store.voucher->price;
        }
        quote.goods += store.goods;
        quote.shipping += store.shipping;
        stores_text += std::to_string(store.store_id) + ";";
    }
    // Counts the goods of all stores together, before shipping and vouchers.
    if (quote.goods >= kCouponFrom) quote.coupon = Discount{kCouponTemplate, kCouponPrice};

    const auto member = std::to_string(context.member_id);
    const auto address = std::to_string(quote.address_id);
    // The three hashes cover different things: this one changes with the lines or ifcart,
    // offpay_hash only with member and address, and the batch hash also with the stores.
    quote.vat_hash = short_hash("vat|" + member + "|" + address + "|" + *ifcart + "|" + canonical);
    quote.offpay_hash = short_hash("offpay|" + member + "|" + address);
    quote.offpay_hash_batch = short_hash("batch|" + member + "|" + address + "|" + stores_text);
    return reading;
}

json quote_answer(const Quote& quote) {
    // An odd address id gives the totals as numbers with shipping_fee_total, an even one as text
    // with freight_total.
    const bool numbers = quote.address_id % 2 == 1;
    json stores = json::object();
    for (const auto& store : quote.stores) {
        json goods = json::array();
        for (const auto& line : store.lines) {
            goods.push_back({{"items_id", line.product_id},
                             {"items_name", line.name},
                             {"items_price", mall::yuan_text(line.price)},
                             {"items_num", line.quantity}});
        }
        stores[std::to_string(store.store_id)] = {
            {"store_id", store.store_id},
            {"store_name", store.store_name},
            {"store_goods_total", mall::yuan_text(store.goods)},
            {"freight", mall::yuan_number(store.shipping)},
            {"store_voucher_info", voucher_info(store)},
            {"goods_list", goods}};
    }
    json answer = {{"store_cart_list", stores},
                   {"vat_hash", quote.vat_hash},
                   {"address_api",
                    {{"offpay_hash", quote.offpay_hash},
                     {"offpay_hash_batch", quote.offpay_hash_batch},
                     {"allow_offpay", "0"}}}};
    if (numbers) {
        answer["order_amount"] = mall::yuan_number(quote.amount());
        answer["shipping_fee_total"] = mall::yuan_number(quote.shipping);
    } else {
        answer["order_amount"] = mall::yuan_text(quote.amount());
        answer["freight_total"] = mall::yuan_text(quote.shipping);
    }
    if (quote.coupon) {
        answer["rpt_info"] = {{"rpacket_t_id", quote.coupon->template_id},
                              {"rpacket_price", "¥" + price_text(quote.coupon->price)}};
    } else if (numbers) {
        // Without a coupon the number form sends an empty list, while the text form has no
        // rpt_info at all.
        answer["rpt_info"] = json::array();
    }
    return answer;
}

}  // namespace sandbox::checkout
