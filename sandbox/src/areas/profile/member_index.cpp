// member_index/index: the member's counters in member_info, the order counters counted from the
// member's orders in each state. Members with an odd id get the
// service's main field names with plain numbers; the others get the alternative names with
// every number as text with thousands commas ("12,345.60").
#include <string>

#include "areas/mall/products.h"
#include "areas/memberTools/funds.h"
#include "areas/memberTools/vouchers.h"
#include "areas/orders/order_book.h"
#include "areas/profile/profile_area.h"

namespace sandbox::profile {

namespace {

using nlohmann::json;

std::string grouped(std::int64_t number) {
    const std::string digits = std::to_string(number);
    std::string text;
    for (std::size_t k = 0; k < digits.size(); ++k) {
        if (k > 0 && (digits.size() - k) % 3 == 0) text.push_back(',');
        text.push_back(digits[k]);
    }
    return text;
}

// Everything the member keeps: favourite listings and products and liked posts.
std::int64_t favorites_of(Db& db, std::int64_t member_id) {
    auto count = db.prepare(
        "SELECT (SELECT count(*) FROM market_favorites WHERE member_id = ?1)"
        " + (SELECT count(*) FROM mall_favorites WHERE member_id = ?1)"
        " + (SELECT count(*) FROM community_likes WHERE member_id = ?1)",
        member_id);
    count.step();
    return count.int64(0);
}

MethodResult member_index(CallContext& context) {
    auto row = context.db.prepare("SELECT points, friends FROM profile_wallets WHERE member_id = ?",
                                  context.member_id);
    // A member without a wallet row has nothing yet: every counter 0.
    const bool found = row.step();
    const auto value = [&](int column) { return found ? row.int64(column) : 0; };
    const auto favorites = favorites_of(context.db, context.member_id);
    // The balance and the usable vouchers are the member tools' own.
    const auto balance = member_tools::balance_of(context.db, context.member_id);
    const auto vouchers = member_tools::usable_vouchers_of(context.db, context.member_id);
    const auto orders = orders::count_states(context.db, context.member_id);

    json info;
    if (context.member_id % 2) {
        info = {{"available_predeposit", mall::yuan_number(balance)},
                {"member_points", value(0)},
                {"voucher", vouchers},
                {"favorites_all", favorites},
                {"friend_count", value(1)},
                {"order_nopay_count", orders.awaiting_payment},
                {"order_noship_count", orders.awaiting_shipment},
                {"order_noreceipt_count", orders.awaiting_receipt},
                {"order_noeval_count", orders.awaiting_review}};
    } else {
        // The main fields are there but empty, so only the alternatives hold the values.
        info = {{"available_predeposit", ""},
                {"predeposit", mall::yuan_text(balance)},
                {"member_points", nullptr},
                {"point", grouped(value(0))},
                {"voucher_count", grouped(vouchers)},
                {"favorites_goods", grouped(favorites)},
                {"friends_count", grouped(value(1))},
                {"order_nopay_count", grouped(orders.awaiting_payment)},
                {"order_nosend_count", grouped(orders.awaiting_shipment)},
                {"order_noreceipt_count", grouped(orders.awaiting_receipt)},
                {"order_noeval_count", grouped(orders.awaiting_review)}};
    }
    info["member_id"] = std::to_string(context.member_id);
    return ok({{"member_info", info}});
}

}  // namespace

void add_member_index_methods(MethodRegistry& registry) {
    registry.add("member_index", "index", Access::kMember, member_index);
}

}  // namespace sandbox::profile
