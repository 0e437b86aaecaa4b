// The orders area: the list a page at a time with groups and every state, the state filter and
// the member's counters counted from the same orders, the phone paying a code and the
// confirmation (moved once, then "not_pending"), and every method refused to visitors.
#include <map>
#include <set>

#include "shop_fixture.h"

namespace sandbox::testing {
namespace {

// The seeded member's newest serial: two orders awaiting payment.
constexpr const char* kSeededPending = "290000000010001000";

class OrdersTest : public ShopTest {
  protected:
    json sync(const std::string& pay_sn) const {
        return member_ok("member_order/sync_paid_order", {{"pay_sn", pay_sn}}, buyer_);
    }

    static bool truthy(const json& value) {
        return !(value.is_null() || value == false || value == 0 || value == "");
    }

    std::vector<json> waiting() const {
        const auto reply = get("/sandbox/payments?member_id=10001");
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.parsed()["payments"].get<std::vector<json>>();
    }
};

TEST_F(OrdersTest, TheListPagesFortyOrdersInGroupsTheLastPageFullWithoutMore) {
    const auto first = order_page(buyer_, 1);
    const auto second = order_page(buyer_, 2);
    const auto third = order_page(buyer_, 3);
    EXPECT_EQ(first["hasmore"], true);
    EXPECT_EQ(second["hasmore"], false);  // a full page: the client asks once more
    EXPECT_TRUE(orders_of(third).empty());

    auto orders = orders_of(first);
    ASSERT_EQ(orders.size(), 20u);
    const auto rest = orders_of(second);
    ASSERT_EQ(rest.size(), 20u);
    orders.insert(orders.end(), rest.begin(), rest.end());

    std::set<std::string> ids;
    std::set<double> states;
    for (const auto& order : orders) {
        EXPECT_TRUE(ids.insert(order.id).second) << "listed twice: " << order.id;
        EXPECT_EQ(order.pay_sn.size(), 18u) << "no pay serial for " << order.id;
        EXPECT_GT(order.goods, 0u) << order.id;
        EXPECT_GT(order.amount, 0) << order.id;
        EXPECT_FALSE(order.state_words.empty()) << order.id;
        states.insert(order.state);
    }
    EXPECT_EQ(states, (std::set<double>{0, 10, 20, 30, 40}));
    // Newest first: the serial awaiting payment with its two orders.
    EXPECT_EQ(orders[0].pay_sn, kSeededPending);
    EXPECT_EQ(orders[1].pay_sn, kSeededPending);
    EXPECT_EQ(orders[0].state, 10);

    // Both entry forms come, and a group's orders lean on its pay serial.
    bool lone = false, leaning = false;
    for (const auto& entry : first["data"]["order_group_list"]) {
        if (!entry.contains("order_list")) {
            lone = true;
            continue;
        }
        for (const auto& order : entry["order_list"]) {
            if (text_of(order.value("pay_sn", json())).empty()) leaning = true;
        }
    }
    EXPECT_TRUE(lone);
    EXPECT_TRUE(leaning);
}

TEST_F(OrdersTest, EachTabListsItsStateAndTheCountersCountTheSameOrders) {
    // Member 10001 has the main field names with numbers, member 10006 the alternatives as text.
    struct Tab {
        const char* state_type;
        double order_state;
        std::vector<const char*> counter;  // the summary's field names; none for "4"
    };
    const std::vector<Tab> tabs = {
        {"1", 10, {"order_nopay_count"}},
        {"2", 20, {"order_noship_count", "order_nosend_count"}},
        {"3", 30, {"order_noreceipt_count"}},
        {"5", 40, {"order_noeval_count"}},
        {"4", 40, {}},
    };
    const auto other = sign_in(kOtherPhone);
    for (const auto& token : {buyer_, other}) {
        const auto counters = summary(token);
        std::size_t listed = 0;
        for (const auto& tab : tabs) {
            SCOPED_TRACE(std::string(token == buyer_ ? "10001" : "10006") + " state_type " +
                         tab.state_type);
            const auto orders = all_orders(token, tab.state_type);
            EXPECT_FALSE(orders.empty());
            for (const auto& order : orders) EXPECT_EQ(order.state, tab.order_state);
            if (tab.counter.empty()) continue;
            json counter;
            for (const char* name : tab.counter) {
                if (counters.contains(name)) counter = counters[name];
            }
            EXPECT_EQ(number_of(counter), static_cast<double>(orders.size()));
        }
        // Awaiting payment, shipment, receipt, received (reviewed or not) and cancelled: every
        // order is in one of them.
        std::map<double, std::size_t> by_state;
        for (const auto& order : all_orders(token)) ++by_state[order.state];
        for (const auto& tab : tabs) {
            if (std::string(tab.state_type) != "5")
                listed += all_orders(token, tab.state_type).size();
        }
        EXPECT_EQ(listed + by_state[0], all_orders(token).size());
        EXPECT_GT(by_state[0], 0u);
    }
    EXPECT_EQ(summary(other)["order_nopay_count"], "2");

    const auto unknown = order_page(buyer_, 1, "9");
    EXPECT_NE(unknown.value("code", 0), 0);
}

TEST_F(OrdersTest, ThePhonePaysACodeAndTheConfirmationMovesTheOrdersOnOnce) {
    const auto before = summary(buyer_);

    // Not paid yet: nothing moves, and the reason is not "not_pending".
    const auto unpaid = sync(kSeededPending);
    EXPECT_FALSE(truthy(unpaid["changed"])) << unpaid.dump();
    EXPECT_NE(unpaid["reason"], "not_pending");

    // The phone pays only a code it was shown.
    EXPECT_EQ(phone_pays(kSeededPending), 409);
    EXPECT_TRUE(waiting().empty());
    const auto code =
        member_ok("desktop_payment/create", {{"pay_sn", kSeededPending}, {"locale", "ko"}}, buyer_);
    const auto listed = waiting();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["pay_sn"], kSeededPending);
    EXPECT_EQ(listed[0]["qr_content"], code["qr_content"]);
    EXPECT_EQ(phone_pays(kSeededPending), 200);
    EXPECT_EQ(phone_pays(kSeededPending), 409);
    EXPECT_EQ(phone_pays("299999999999999999"), 404);
    EXPECT_TRUE(waiting().empty());

    // Listed without syncing, the orders still await payment until the desktop confirms.
    EXPECT_EQ(orders_of(order_page(buyer_, 1))[0].state, 10);
    const auto moved = sync(kSeededPending);
    EXPECT_TRUE(truthy(moved["changed"])) << moved.dump();
    const auto again = sync(kSeededPending);
    EXPECT_FALSE(truthy(again["changed"])) << again.dump();
    EXPECT_EQ(again["reason"], "not_pending");

    const auto after = summary(buyer_);
    EXPECT_EQ(after["order_nopay_count"], before["order_nopay_count"].get<int>() - 2);
    EXPECT_EQ(after["order_noship_count"], before["order_noship_count"].get<int>() + 2);
    const auto newest = orders_of(order_page(buyer_, 1))[0];
    EXPECT_EQ(newest.pay_sn, kSeededPending);
    EXPECT_EQ(newest.state, 20);

    // Another member's serial is not there for this member.
    const auto other = member_call("member_order/sync_paid_order", {{"pay_sn", kSeededPending}},
                                   sign_in(kOtherPhone));
    EXPECT_NE(other.value("code", 0), 0);
}

TEST_F(OrdersTest, AListThatDoesNotSkipTheSyncMovesOnWhatThePhonePaid) {
    member_ok("desktop_payment/create", {{"pay_sn", kSeededPending}, {"locale", "zh-Hans"}},
              buyer_);
    ASSERT_EQ(phone_pays(kSeededPending), 200);
    EXPECT_EQ(orders_of(order_page(buyer_, 1, "", "1"))[0].state, 10);
    EXPECT_EQ(orders_of(order_page(buyer_, 1, "", "0"))[0].state, 20);
    EXPECT_EQ(sync(kSeededPending)["reason"], "not_pending");
}

TEST_F(OrdersTest, EveryCheckoutAndOrderMethodIsRefusedToVisitors) {
    for (const char* method :
         {"member_buy/buy_step1", "member_buy/buy_step2", "desktop_payment/create",
          "member_order/sync_paid_order", "member_order/order_list"}) {
        const auto envelope = call(method, {{"pay_sn", kSeededPending}});
        EXPECT_EQ(envelope.value("code", 0), 401) << method << ": " << envelope.dump();
    }
}

}  // namespace
}  // namespace sandbox::testing
