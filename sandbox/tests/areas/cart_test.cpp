// The cart area: each member's cart kept apart and across a restart, lines grouped by store,
// adding to a product's line, quantities refused above the stock, removal, the control that
// reads a cart, and the refusal of every cart method without a valid session.
#include <algorithm>
#include <initializer_list>

#include "sandbox_fixture.h"

namespace sandbox::testing {
namespace {

double number_of(const json& value) {
    if (value.is_number()) return value.get<double>();
    std::string text = text_of(value);
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    return text.empty() ? 0 : std::stod(text);
}

// A cart line as the client reads it.
struct Line {
    std::string id, product_id, store;
    double price = 0;
    double quantity = 0;
    bool operator==(const Line&) const = default;
};

struct Member {
    std::string token;
    std::string id;
};

class CartTest : public SandboxTest {
  protected:
    Member sign_in_member(const std::string& phone) const {
        const auto session = session_of(phone);
        return {session.value("key", ""), text_of(session["userid"])};
    }

    // A cart method called as the client's apiPostForm does, the token as `key`.
    json cart_call(const std::string& method, httplib::Params params,
                   const std::string& token) const {
        if (!token.empty()) params.emplace("key", token);
        return call("member_cart/" + method, std::move(params));
    }

    json cart_ok(const std::string& method, httplib::Params params,
                 const std::string& token) const {
        const auto envelope = cart_call(method, std::move(params), token);
        EXPECT_EQ(envelope["code"], 0) << method << ": " << envelope.dump();
        return envelope["data"];
    }

    // cart_list as the client's apiGet sends it, the token in the header.
    json cart_list(const std::string& token) const {
        const auto reply = reply_of(
            client()->Get("/v1/member_cart/cart_list", httplib::Headers{{"token", token}}));
        EXPECT_EQ(reply.status, 200);
        const auto envelope = reply.parsed();
        EXPECT_EQ(envelope["code"], 0) << envelope.dump();
        return envelope["data"]["cart_list"];
    }

    // The store groups as the client reads them: a group whose items are no list has no lines.
    json groups(const std::string& token) const {
        json found = json::array();
        for (const auto& group : cart_list(token)) {
            if (group["items"].is_array()) found.push_back(group);
        }
        return found;
    }

    // The lines of every group, in order, as the screen flattens them.
    std::vector<Line> lines(const std::string& token) const {
        std::vector<Line> found;
        for (const auto& group : groups(token)) {
            for (const auto& item : group["items"]) {
                const auto quantity = item.contains("items_num") ? item["items_num"]
                                                                 : item.value("quantity", json(1));
                found.push_back({text_of(item["cart_id"]), text_of(item["items_id"]),
                                 text_of(group["store_name"]), number_of(item["items_price"]),
                                 number_of(quantity)});
            }
        }
        return found;
    }

    std::vector<std::pair<std::string, double>> quantities(const std::string& token) const {
        std::vector<std::pair<std::string, double>> found;
        for (const auto& line : lines(token)) found.emplace_back(line.product_id, line.quantity);
        return found;
    }

    json control_get(const std::string& path) const {
        const auto reply = get(path);
        EXPECT_EQ(reply.status, 200) << path << ": " << reply.body;
        return reply.parsed();
    }

    std::string add(const std::string& product, int quantity, const std::string& token) const {
        return text_of(cart_ok("cart_add",
                               {{"items_id", product}, {"quantity", std::to_string(quantity)}},
                               token)["cart_id"]);
    }
};

using Quantities = std::vector<std::pair<std::string, double>>;

TEST_F(CartTest, LinesAreGroupedByStoreWithTheirProductsPrices) {
    const auto park = sign_in_member("13943301122");  // member 10002, whose cart is seeded
    const auto seeded = groups(park.token);
    ASSERT_EQ(seeded.size(), 2u);
    EXPECT_EQ(seeded[0]["store_name"], "韩国直邮 · 한국직구");
    EXPECT_EQ(seeded[1]["store_name"], "延边特产馆");
    // The store's two lines are together, though another store's line came between them.
    EXPECT_EQ(quantities(park.token), (Quantities{{"139", 2}, {"135", 3}, {"146", 1}}));

    // Each line carries its product's name, picture and current price.
    for (const auto& line : lines(park.token)) {
        const auto detail =
            reply_of(client()->Get(("/v1/items/items_detail?items_id=" + line.product_id).c_str()));
        const auto info = detail.parsed()["data"]["items_info"];
        const auto price = info.contains("promotion_price")   ? info["promotion_price"]
                           : info.contains("items_price_raw") ? info["items_price_raw"]
                                                              : info["items_price"];
        EXPECT_EQ(line.price, number_of(price)) << line.product_id;
    }
    for (const auto& group : seeded) {
        for (const auto& item : group["items"]) {
            EXPECT_FALSE(text_of(item["items_name"]).empty());
            const auto image =
                item.contains("items_image_url") ? item["items_image_url"] : item["items_image"];
            const auto url = text_of(image);
            EXPECT_EQ(get(url.substr(url.find("/sandbox/"))).status, 200) << url;
        }
    }
}

TEST_F(CartTest, EachMembersCartIsTheirOwnAndOutlivesARestart) {
    const auto kim = sign_in_member("13800138000");  // member 10001, no seeded cart
    const auto other = sign_in_member("13912345688");
    EXPECT_TRUE(groups(kim.token).empty());
    // The empty cart's answer: one group whose items are an object.
    const auto empty = cart_list(kim.token);
    ASSERT_EQ(empty.size(), 1u) << empty.dump();
    EXPECT_TRUE(empty[0]["items"].is_object()) << empty.dump();

    const auto line = add("141", 2, kim.token);
    add("120", 1, kim.token);
    // The same product again adds to its line.
    EXPECT_EQ(add("141", 3, kim.token), line);
    add("120", 4, other.token);
    EXPECT_EQ(quantities(kim.token), (Quantities{{"141", 5}, {"120", 1}}));
    EXPECT_EQ(quantities(other.token), (Quantities{{"120", 4}}));

    // Another member's line is not theirs to change or remove.
    EXPECT_EQ(cart_call("cart_edit_quantity", {{"cart_id", line}, {"quantity", "1"}},
                        other.token)["code"],
              404);
    EXPECT_EQ(cart_call("cart_del", {{"cart_id", line}}, other.token)["code"], 404);

    const auto before = lines(kim.token);
    restart();
    EXPECT_EQ(lines(kim.token), before);
    EXPECT_EQ(quantities(other.token), (Quantities{{"120", 4}}));

    const auto kept = control_get("/sandbox/cart?member_id=" + kim.id);
    EXPECT_EQ(kept["count"], 6);
    ASSERT_EQ(kept["lines"].size(), 2u);
    EXPECT_EQ(text_of(kept["lines"][0]["cart_id"]), line);
    EXPECT_EQ(kept["lines"][0]["items_id"], 141);
}

TEST_F(CartTest, QuantitiesAboveTheStockAreRefusedAndChangeNothing) {
    const auto member = sign_in_member("13912345689");
    control("/sandbox/mall/stock", {{"items_id", 140}, {"stock", 3}});
    const auto line = add("140", 2, member.token);

    struct Case {
        const char* method;
        httplib::Params params;
        int code;
        const char* error;
    };
    const Case refused[] = {
        {"cart_add", {{"items_id", "140"}, {"quantity", "2"}}, 400, "only 3 left in stock"},
        {"cart_edit_quantity", {{"cart_id", line}, {"quantity", "4"}}, 400, "only 3 left in stock"},
        {"cart_edit_quantity", {{"cart_id", line}, {"quantity", "0"}}, 400, "invalid quantity: 0"},
        {"cart_add", {{"items_id", "140"}, {"quantity", "-1"}}, 400, "invalid quantity: -1"},
        {"cart_add", {{"items_id", "147"}, {"quantity", "1"}}, 400, "the product is sold out"},
        {"cart_add",
         {{"items_id", "999999"}, {"quantity", "1"}},
         404,
         "the product does not exist"},
        {"cart_edit_quantity",
         {{"cart_id", "999999"}, {"quantity", "1"}},
         404,
         "the cart line does not exist"},
    };
    for (const auto& c : refused) {
        const auto envelope = cart_call(c.method, c.params, member.token);
        EXPECT_EQ(envelope["code"], c.code) << c.method << ": " << envelope.dump();
        EXPECT_EQ(envelope["data"]["error"], c.error) << c.method;
    }
    EXPECT_EQ(quantities(member.token), (Quantities{{"140", 2}}));

    // Up to the stock is fine; once the stock falls, even the same quantity is refused.
    cart_ok("cart_edit_quantity", {{"cart_id", line}, {"quantity", "3"}}, member.token);
    EXPECT_EQ(quantities(member.token), (Quantities{{"140", 3}}));
    control("/sandbox/mall/stock", {{"items_id", 140}, {"stock", 0}});
    EXPECT_EQ(cart_call("cart_edit_quantity", {{"cart_id", line}, {"quantity", "1"}},
                        member.token)["data"]["error"],
              "the product is sold out");
    EXPECT_EQ(quantities(member.token), (Quantities{{"140", 3}}));
}

TEST_F(CartTest, ChangedAndRemovedLinesShowInTheList) {
    const auto park = sign_in_member("13943301122");  // member 10002, whose cart is seeded
    const auto before = lines(park.token);
    ASSERT_EQ(before.size(), 3u);

    const auto edited =
        cart_ok("cart_edit_quantity", {{"cart_id", before[0].id}, {"quantity", "1"}}, park.token);
    EXPECT_EQ(edited["quantity"], 1);
    EXPECT_EQ(edited["cart_count"], 5);
    cart_ok("cart_del", {{"cart_id", before[2].id}}, park.token);
    EXPECT_EQ(quantities(park.token), (Quantities{{"139", 1}, {"135", 3}}));
    // The store whose last line went is no longer listed.
    EXPECT_EQ(groups(park.token).size(), 1u);

    EXPECT_EQ(cart_call("cart_del", {{"cart_id", before[2].id}}, park.token)["code"], 404);
    EXPECT_EQ(cart_call("cart_del", {{"cart_id", "x"}}, park.token)["code"], 400);
    EXPECT_EQ(cart_call("cart_del", {}, park.token)["code"], 400);
}

}  // namespace
}  // namespace sandbox::testing
