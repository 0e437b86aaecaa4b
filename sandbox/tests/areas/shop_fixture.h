// What the checkout and orders tests share: member calls as the client makes them, the orders
// of a page read the way the client flattens them, and the phone's side of a payment.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "sandbox_fixture.h"

namespace sandbox::testing {

// Member 10001: forty seeded orders, addresses 1 (odd: the quote's number form) and 2.
inline constexpr const char* kBuyerPhone = "13800138000";
// Member 10006: address 3.
inline constexpr const char* kOtherPhone = "13500001111";

inline double number_of(const json& value) {
    if (value.is_number()) return value.get<double>();
    std::string text = text_of(value);
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    return text.empty() ? 0 : std::stod(text);
}

// One order as the client reads it from a page.
struct ListedOrder {
    std::string id, pay_sn;
    double state = 0;
    double amount = 0;
    std::size_t goods = 0;
    std::string state_words;
};

class ShopTest : public SandboxTest {
  protected:
    void SetUp() override {
        SandboxTest::SetUp();
        buyer_ = sign_in(kBuyerPhone);
    }

    // A member method posted as the client's apiPostForm does, the token as `key`.
    json member_call(const std::string& method, httplib::Params params,
                     const std::string& token) const {
        if (!token.empty()) params.emplace("key", token);
        return call(method, std::move(params));
    }

    json member_ok(const std::string& method, httplib::Params params,
                   const std::string& token) const {
        const auto envelope = member_call(method, std::move(params), token);
        EXPECT_EQ(envelope.value("code", -1), 0) << method << ": " << envelope.dump();
        return envelope.value("data", json());
    }

    // One page of order_list as the client's apiGetPage asks for it; the whole envelope.
    json order_page(const std::string& token, int page, const std::string& state_type = "",
                    const std::string& skip_sync = "1") const {
        httplib::Params query{{"curpage", std::to_string(page)},
                              {"page", "20"},
                              {"limit", "20"},
                              {"skip_sync", skip_sync}};
        if (!state_type.empty()) query.emplace("state_type", state_type);
        const auto reply = reply_of(client()->Get(
            httplib::append_query_params("/v1/member_order/order_list", query).c_str(),
            httplib::Headers{{"token", token}}));
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.parsed();
    }

    // The orders of a page, a group's orders with its pay serial where they carry none.
    static std::vector<ListedOrder> orders_of(const json& envelope) {
        std::vector<ListedOrder> orders;
        const auto read = [&](const json& record, const std::string& group_pay_sn) {
            const auto goods =
                record.contains("extend_order_goods") && record["extend_order_goods"].is_array()
                    ? record["extend_order_goods"]
                    : record.value("goods_list", json::array());
            const auto own = text_of(record.value("pay_sn", json()));
            orders.push_back(
                {text_of(record["order_id"]), own.empty() ? group_pay_sn : own,
                 number_of(record["order_state"]), number_of(record["order_amount"]), goods.size(),
                 text_of(first_of(record, {"state_desc", "order_state_text", "state_type"}))});
        };
        for (const auto& entry : envelope["data"]["order_group_list"]) {
            if (entry.contains("order_list") && entry["order_list"].is_array()) {
                for (const auto& order : entry["order_list"]) read(order, text_of(entry["pay_sn"]));
            } else {
                read(entry, "");
            }
        }
        return orders;
    }

    // Every order of a tab, page by page.
    std::vector<ListedOrder> all_orders(const std::string& token,
                                        const std::string& state_type = "") const {
        std::vector<ListedOrder> orders;
        for (int page = 1; page < 20; ++page) {
            const auto found = orders_of(order_page(token, page, state_type));
            if (found.empty()) break;
            orders.insert(orders.end(), found.begin(), found.end());
        }
        return orders;
    }

    json summary(const std::string& token) const {
        return member_ok("member_index/index", {{"lite", "1"}}, token)["member_info"];
    }

    // The phone pays the serial: 200 on success, the control's status otherwise.
    int phone_pays(const std::string& pay_sn) const {
        return post_json_text("/sandbox/payments/pay", json{{"pay_sn", pay_sn}}.dump()).status;
    }

    std::string buyer_;
};

}  // namespace sandbox::testing
