// member_order/order_list and sync_paid_order: the signed-in member's orders a page at a time,
// and the confirmation of a payment the member made on the phone.
#include "areas/mall/products.h"
#include "areas/orders/order_book.h"
#include "areas/orders/order_records.h"
#include "areas/orders/orders_area.h"

namespace sandbox::orders {

namespace {

using nlohmann::json;

constexpr std::int64_t kPageSize = 20;

// The orders of a page as order_group_list: orders of one pay serial next to each other make a
// group whose order_list holds them and whose pay_sn is theirs (only some of them carry it
// again); a lone order with an odd id stands in the list by itself, its pay serial its own.
json group_list(const std::vector<Order>& orders, const std::string& origin) {
    json groups = json::array();
    for (std::size_t first = 0; first < orders.size();) {
        std::size_t end = first + 1;
        while (end < orders.size() && orders[end].pay_sn == orders[first].pay_sn) ++end;
        if (end - first == 1 && orders[first].id % 2 == 1) {
            groups.push_back(order_record(orders[first], origin, true));
        } else {
            json members = json::array();
            std::int64_t amount = 0;
            for (std::size_t k = first; k < end; ++k) {
                members.push_back(order_record(orders[k], origin, orders[k].id % 3 == 0));
                amount += orders[k].amount;
            }
            groups.push_back({{"pay_sn", orders[first].pay_sn},
                              {"add_time", orders[first].created_at_s},
                              {"pay_amount", mall::yuan_text(amount)},
                              {"order_list", members}});
        }
        first = end;
    }
    return groups;
}

// Parameters: curpage, limit (or page, which this method reads as the page size when limit is
// absent), state_type (see state_filter) and skip_sync: unless it is 1, the member's orders
// paid on the phone are moved on first, as a confirmation would.
MethodResult order_list(CallContext& context) {
    const bool size_as_page = !context.params.has("limit") && context.params.has("page");
    PagingRule rule{kPageSize, 100, "curpage", size_as_page ? "page" : "limit"};
    PageRequest page;
    if (auto error = read_page(context.params, rule, page)) return fail(kBadRequest, *error);
    const auto state_type = context.params.get_trimmed("state_type").value_or("");
    const auto filter = state_filter(state_type);
    if (!filter) return fail(kBadRequest, "invalid state_type: " + state_type);

    if (context.params.get_trimmed("skip_sync") != "1") sync_member(context.db, context.member_id);
    const auto found = find_orders(context.db, context.member_id, *filter, page);
    return ok_page_of({{"order_group_list", group_list(found.orders, context.origin)}}, page,
                      found.total);
}

// changed is true (or 1) when this call found the payment and moved its orders on; reason
// "not_pending" once nothing of the serial awaits payment, "unpaid" while the phone has not
// paid.
MethodResult sync_paid_order(CallContext& context) {
    const auto pay_sn = context.params.get_trimmed("pay_sn");
    if (!pay_sn) return missing_parameter("pay_sn");
    const auto payment = find_payment(context.db, *pay_sn);
    if (!payment || payment->member_id != context.member_id) {
        return fail(kNotFound, "the payment does not exist");
    }
    const bool numbers = pay_sn->back() % 2 == 1;
    switch (sync_paid(context.db, *pay_sn)) {
        case SyncOutcome::kMoved:
            return ok({{"pay_sn", *pay_sn},
                       {"changed", numbers ? json(1) : json(true)},
                       {"reason", ""},
                       {"order_state", kAwaitingShipment}});
        case SyncOutcome::kNotPending:
            return ok({{"pay_sn", *pay_sn},
                       {"changed", numbers ? json(0) : json(false)},
                       {"reason", "not_pending"}});
        case SyncOutcome::kUnpaid:
            break;
    }
    return ok(
        {{"pay_sn", *pay_sn}, {"changed", numbers ? json(0) : json(false)}, {"reason", "unpaid"}});
}

}  // namespace

void add_member_order_methods(MethodRegistry& registry) {
    registry.add("member_order", "order_list", Access::kMember, order_list);
    registry.add("member_order", "sync_paid_order", Access::kMember, sync_paid_order);
}

}  // namespace sandbox::orders
