// The profile area: the member's counters in both field forms, and the favourites list with its
// removal: listings and mall products that share ids, liked posts under all three type fields.
#include <set>
#include <utility>

#include "sandbox_fixture.h"

namespace sandbox::testing {
namespace {

// The two seeded accounts answer in different shapes. This one's counters come as text under the
// alternative field names, the other's as numbers under the main ones, so a test picks its account
// by the shape it wants to see.
constexpr const char* kFavoritesPhone = "13500001111";  // member 10006
constexpr const char* kSeededPhone = "13800138000";     // member 10001

using Favorite = std::pair<std::string, std::string>;  // target type, target id

// The helpers turn the server's varying field names and value types into plain pairs of strings,
// so the tests can compare whole lists. They report failures with EXPECT because they return
// values, which rules out ASSERT, so a test goes on after a failed call.
class ProfileTest : public SandboxTest {
  protected:
    // The sign-in token travels as the ordinary parameter "key". The envelope is returned
    // unchecked, which lets a test expect a refusal such as 404 for an unknown favourite.
    json member_call(const std::string& method, httplib::Params params,
                     const std::string& token) const {
        params.emplace("key", token);
        return call(method, std::move(params));
    }

    // Here the token goes into the JSON body, beside the parameters and not among them. A refused
    // call still has to answer HTTP 200, with the refusal in the envelope's code.
    json post_json(const std::string& method, const json& params, const std::string& key) const {
        json body{{"ra", 1}, {"params", params}, {"key", key}};
        const auto reply = post_json_text("/v1/" + method, body.dump());
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.parsed();
    }

    json summary(const std::string& token) const {
        const auto envelope = member_call("member_index/index", {{"lite", "1"}}, token);
        EXPECT_EQ(envelope["code"], 0) << envelope.dump();
        return envelope["data"]["member_info"];
    }

    // The favourite products of one page, as the client keys them.
    std::multiset<Favorite> products(const std::string& token, int page = 1, int limit = 20,
                                     bool* has_more = nullptr) const {
        // The page number is sent under both "curpage" and "page".
        const auto envelope = member_call("member_favorites/favorites_list",
                                          {{"curpage", std::to_string(page)},
                                           {"page", std::to_string(page)},
                                           {"limit", std::to_string(limit)},
                                           {"scope", "all"}},
                                          token);
        EXPECT_EQ(envelope["code"], 0) << envelope.dump();
        // An envelope without "hasmore" counts as the last page.
        if (has_more) *has_more = envelope.value("hasmore", false);
        // A multiset ignores the order of the list but keeps repeats, so a favourite listed twice
        // would fail the comparison.
        std::multiset<Favorite> found;
        for (const auto& record : envelope["data"]["favorites_list"]) {
            // Only the scope "used" marks a listing; another or a missing scope is taken as a mall
            // product.
            const auto type = record.value("favorite_scope", "") == "used" ? "used" : "product";
            found.emplace(type, text_of(first_of(record, {"items_id", "fav_id"})));
        }
        return found;
    }

    // Keeps the server's order and the type word exactly as given, since the caller sends that
    // word back to toggle_like.
    std::vector<Favorite> liked(const std::string& token) const {
        const auto envelope =
            member_call("member_neighborhood_hub/liked_list",
                        {{"curpage", "1"}, {"page", "1"}, {"limit", "20"}}, token);
        EXPECT_EQ(envelope["code"], 0) << envelope.dump();
        std::vector<Favorite> found;
        for (const auto& record : envelope["data"]["lists"]) {
            found.emplace_back(
                text_of(first_of(record, {"target_type", "source_type", "identity"})),
                text_of(first_of(record, {"target_id", "id", "post_id"})));
        }
        return found;
    }
};

TEST_F(ProfileTest, TheSummaryComesUnderEitherFieldNamesWithNumbersAsText) {
    const auto alternative = summary(sign_in(kFavoritesPhone));
    // The first wallet field is present but empty while the second holds the amount, so a reader
    // has to go by content and not by presence.
    EXPECT_EQ(alternative["available_predeposit"], "");
    EXPECT_EQ(alternative["predeposit"], "12,345.60");
    EXPECT_EQ(alternative["point"], "1,050");
    EXPECT_EQ(alternative["voucher_count"], "3");
    EXPECT_EQ(alternative["favorites_goods"], "9");  // three listings, three products, three posts
    EXPECT_EQ(alternative["friends_count"], "1,024");
    EXPECT_EQ(alternative["order_nopay_count"], "2");
    EXPECT_EQ(alternative["order_nosend_count"], "1");
    EXPECT_EQ(alternative["order_noreceipt_count"], "3");
    EXPECT_EQ(alternative["order_noeval_count"], "5");

    const auto main = summary(sign_in(kSeededPhone));
    // This account gives real numbers, so the comparison is with 88.5 and not with a text.
    EXPECT_EQ(main["available_predeposit"], 88.5);
    EXPECT_EQ(main["member_points"], 120);
    // The order counters are those of the member's seeded orders.
    EXPECT_EQ(main["order_nopay_count"], 7);
    EXPECT_EQ(main["order_noship_count"], 6);
    EXPECT_EQ(main["order_noreceipt_count"], 5);
    EXPECT_EQ(main["order_noeval_count"], 6);

    // A member without a wallet yet reads zeros.
    const auto fresh = summary(sign_in("13912345688"));
    // The expected value is JSON null and not 0: neither wallet field yields an amount for this
    // account.
    EXPECT_EQ(first_of(fresh, {"available_predeposit", "predeposit"}), nullptr);

    // Sent without a key. Only success is ruled out, so the exact refusal code is left open.
    const auto visitor = call("member_index/index", {{"lite", "1"}});
    EXPECT_NE(visitor["code"], 0);
}

TEST_F(ProfileTest, ListingsAndMallProductsWithTheSameIdAreTwoFavouritesRemovedTogether) {
    const auto token = sign_in(kFavoritesPhone);
    // Ids 12 and 15 occur under both kinds, so six favourites share four ids. Keyed by id alone
    // they would collapse.
    const std::multiset<Favorite> seeded{{"used", "12"},    {"used", "15"},    {"used", "40"},
                                         {"product", "12"}, {"product", "15"}, {"product", "7"}};
    EXPECT_EQ(products(token), seeded);

    bool has_more = false;
    // Six favourites at four a page: the first page reports more and the second ends the list.
    // Joined, they must equal the seeded set, which shows that no favourite is repeated or lost at
    // the page break.
    auto paged = products(token, 1, 4, &has_more);
    EXPECT_TRUE(has_more);
    const auto rest = products(token, 2, 4, &has_more);
    EXPECT_FALSE(has_more);
    paged.insert(rest.begin(), rest.end());
    EXPECT_EQ(paged, seeded);

    // No kind in the call: both favourites under id 12 go, the listing's count with it.
    const auto removed = member_call("member_favorites/favorites_del",
                                     {{"fav_id", "12"}, {"items_id", "12"}}, token);
    EXPECT_EQ(removed["code"], 0) << removed.dump();
    // Both pairs with id 12 are gone, which leaves four of the six.
    EXPECT_EQ(products(token),
              (std::multiset<Favorite>{
                  {"used", "15"}, {"used", "40"}, {"product", "15"}, {"product", "7"}}));
    // Only the product under id 7 is kept; the listing with that id is no favourite.
    EXPECT_EQ(member_call("member_favorites/favorites_del", {{"fav_id", "7"}}, token)["code"], 0);
    // Three are left now: listings 15 and 40 and product 15. The unknown id below is answered with
    // 404 and must not change that number.
    EXPECT_EQ(products(token).count({"product", "7"}), 0u);
    EXPECT_EQ(member_call("member_favorites/favorites_del", {{"fav_id", "999999"}}, token)["code"],
              404);

    // The same token is used after the restart, so the sign-in has to outlive it as well as the
    // removals.
    restart();
    EXPECT_EQ(products(token).size(), 3u);
    // Another member's favourites are their own.
    EXPECT_TRUE(products(sign_in(kSeededPhone)).empty());
}

TEST_F(ProfileTest, EveryTypeTheLikedListGivesIsTakenByToggleLike) {
    const auto token = sign_in(kFavoritesPhone);
    const auto seeded = liked(token);
    // Compared as a vector, so the order 5, 4, 3 is part of the expectation, and so is the
    // differing type word of the first post.
    EXPECT_EQ(seeded, (std::vector<Favorite>{{"local_life", "5"}, {"life", "4"}, {"life", "3"}}));

    // A type outside the accepted ones is refused. This comes before the loop, which then still
    // finds the three likes in place.
    EXPECT_EQ(
        post_json("member_neighborhood_hub/toggle_like",
                  {{"target_type", "market"}, {"target_id", "3"}, {"liked", 0}}, token)["code"],
        400);
    // The pairs go back just as the list gave them, ids as text, with "liked" 0 to take the like
    // away.
    for (const auto& [type, id] : seeded) {
        const auto envelope =
            post_json("member_neighborhood_hub/toggle_like",
                      {{"target_type", type}, {"target_id", id}, {"liked", 0}}, token);
        EXPECT_EQ(envelope["code"], 0) << type << " " << id << ": " << envelope.dump();
        EXPECT_EQ(envelope["data"]["liked"], 0);
    }
    EXPECT_TRUE(liked(token).empty());
    // The counter includes liked posts although the favourites list does not show them: 9 less the
    // three posts is 6.
    EXPECT_EQ(summary(token)["favorites_goods"], "6");
}

}  // namespace
}  // namespace sandbox::testing
