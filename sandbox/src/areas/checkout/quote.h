// The quote for lines and an address: what each store's goods cost, its shipping, the store
// voucher and the platform coupon the service proposes, and the hashes that tie an order to the
// quote it was placed from. buy_step1 answers it; buy_step2 makes it again and holds the order
// to it.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "areas/orders/order_book.h"
#include "core/method_registry.h"

namespace sandbox::checkout {

struct Discount {
    std::string template_id;
    std::int64_t price = 0;  // fen
};

struct QuotedStore {
    std::int64_t store_id = 0;
    std::string store_name;
    std::vector<orders::OrderLine> lines;
    std::int64_t goods = 0;     // fen
    std::int64_t shipping = 0;  // fen
    std::optional<Discount> voucher;
};

struct Quote {
    std::int64_t address_id = 0;
    bool from_cart = false;
    // The cart lines bought, when from the cart.
    std::vector<std::int64_t> cart_line_ids;
    std::vector<QuotedStore> stores;  // in the order their first line was named
    std::optional<Discount> coupon;
    std::int64_t goods = 0, shipping = 0, vouchers = 0;
    std::string vat_hash, offpay_hash, offpay_hash_batch;

    // What the member pays with every proposed voucher and the coupon used.
    std::int64_t amount() const;
};

// Reads ifcart, cart_id ("id|quantity,...": cart line ids, or product ids for a direct
// purchase) and address_id for the calling member; the envelope's failure for a malformed
// parameter, a line, product or address that is not there, or a quantity beyond the stock.
struct QuoteReading {
    Quote quote;
    std::optional<MethodResult> failure;
};
QuoteReading read_quote(CallContext& context);

// The buy_step1 answer, in one of two forms chosen by the address: shipping under
// shipping_fee_total with the amount as a number, or under freight_total with the amount as text
// with thousands commas. Store vouchers come with the price as "¥5.00", "5" or a number, and a
// store without one has an empty store_voucher_info (an empty list or empty fields).
nlohmann::json quote_answer(const Quote& quote);

}  // namespace sandbox::checkout
