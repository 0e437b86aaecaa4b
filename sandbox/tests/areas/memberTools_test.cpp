// The member tools: the balance ledger in day groups over two pages, a recharge card used once
// with the balance following on the profile, the points ledger and rules, voucher offers
// received within their limits, and friends searched, added, renamed, removed and blocked,
// with the controls that issue a card and act for the other side of a friendship. Records are
// read the way the client reads them, whatever field names they come under.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "sandbox_fixture.h"

namespace sandbox::testing {
namespace {

constexpr const char* kSeededPhone = "13800138000";  // member 10001
constexpr const char* kOtherPhone = "13500001111";   // member 10006

// A number as the client reads an amount: thousands commas dropped.
double amount_of(const json& value) {
    // Numbers pass straight through. Text loses its commas first, because std::stod stops at the
    // first character it can't use: "12,345.60" would read as 12, but reads as 12345.6 once the
    // comma is gone. Empty text gives 0, as std::stod throws on it.
    if (value.is_number()) return value.get<double>();
    std::string text = text_of(value);
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    return text.empty() ? 0 : std::stod(text);
}

// An array or an object of records, as a list.
std::vector<json> records_of(const json& list) {
    // Iterating a JSON object visits its values, so both shapes give the same list, in the order
    // the container keeps. The type check matters for other values: null gives nothing either way,
    // but a plain string or number would iterate once and come back as if it were a record.
    std::vector<json> records;
    if (list.is_array() || list.is_object()) {
        for (const auto& record : list) records.push_back(record);
    }
    return records;
}

std::string lower(std::string text) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // and bytes of Chinese or Korean text can be negative in a plain char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// One ledger entry after the client's reading. The value is a magnitude and the direction lives in
// `positive`, so a spending of 35.5 is {35.5, false} and not -35.5.
struct LedgerRow {
    std::string type;
    double value = 0;
    bool positive = false;
    // Compares the doubles exactly. This works because the rows are parsed from decimal text or
    // JSON numbers and never summed, so 66.6 on both sides is the same double.
    bool operator==(const LedgerRow&) const = default;
};

// Lets a failed EXPECT_EQ print rows as "order_pay -35.5" rather than as raw bytes. It has to stay
// in the same namespace as LedgerRow for the test library to find it.
std::ostream& operator<<(std::ostream& out, const LedgerRow& row) {
    return out << row.type << (row.positive ? " +" : " -") << row.value;
}

// Each call helper sends the token in a different place: in a header, in a form beside a query, in
// a form alone, or in a JSON body. The readers below build on them and turn replies into plain
// values that can be compared whole.
class MemberToolsTest : public SandboxTest {
  protected:
    // apiGet and apiGetPage: the query, the token in the header.
    json get_call(const std::string& method, const httplib::Params& query,
                  const std::string& token) const {
        const auto path = httplib::append_query_params("/v1/" + method, query);
        const auto reply = reply_of(client()->Get(path, httplib::Headers{{"token", token}}));
        // A refused call still arrives with HTTP status 200 and carries its refusal in the
        // envelope's `code`. The status check therefore holds for calls that a test expects to
        // fail, and the tests look at `code` themselves.
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.parsed();
    }

    // apiPostFormPage: the parameters in the query and in the form alike.
    json form_page_call(const std::string& method, httplib::Params params,
                        const std::string& token) const {
        // The path is built before `ra` and `key` are added, so those two travel in the form only.
        // Moving this line below them would put the token in the query as well.
        const auto path = httplib::append_query_params("/v1/" + method, params);
        params.emplace("ra", "1");
        params.emplace("key", token);
        const auto reply = reply_of(client()->Post(path, params));
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.parsed();
    }

    // apiPostForm with the token as `key`.
    json form_call(const std::string& method, httplib::Params params,
                   const std::string& token) const {
        // Params is a multimap: emplace adds a second `key` rather than replacing one, so callers
        // leave it out of their own parameters.
        params.emplace("key", token);
        return call(method, std::move(params));
    }

    // apiPostJson.
    json json_call(const std::string& method, const json& params, const std::string& token) const {
        // The method's own arguments are nested under `params`, while `ra` and the token sit
        // beside them at the top level.
        const json body{{"ra", 1}, {"params", params}, {"key", token}};
        const auto reply = post_json_text("/v1/" + method, body.dump());
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.parsed();
    }

    // The result is copied out of a temporary envelope, so it outlives the reply. A key missing
    // from an object on the way reads as null rather than failing here.
    json summary(const std::string& token) const {
        return form_call("member_index/index", {}, token)["data"]["member_info"];
    }

    // One page of the balance ledger as the client reads its rows.
    std::vector<LedgerRow> balance_page(const std::string& token, int page, bool& has_more) const {
        // A row passes through three steps: the page's groups are opened, each group's records are
        // read under whichever names they use, and type and sign are worked out. Rows keep the
        // order in which groups and records arrive, which the tests rely on.
        const auto envelope =
            get_call("member_fund/predepositlog", {{"curpage", std::to_string(page)}}, token);
        EXPECT_EQ(envelope["code"], 0) << envelope.dump();
        // The flag sits beside `data` in the envelope, not inside it. When it is absent the page
        // counts as the last one.
        has_more = envelope.value("hasmore", false);
        std::vector<LedgerRow> rows;
        for (const auto& group : records_of(envelope["data"])) {
            EXPECT_FALSE(text_of(group["date"]).empty());
            for (const auto& record : records_of(group["list"])) {
                const auto sent_type = text_of(first_of(record, {"lg_type", "type"}));
                const auto amount = amount_of(first_of(
                    record, {"lg_av_amount", "available_amount", "pdr_amount", "pdc_amount"}));
                const auto plus = first_of(record, {"plus"});
                // These types can come with an unsigned amount, so a positive number alone doesn't
                // prove that money came in. A cash_apply sent as 50 still has to read as spending.
                const bool spending_type = sent_type == "cash_apply" || sent_type == "cash_pay" ||
                                           sent_type == "order_pay" || sent_type == "order_freeze";
                // An explicit plus wins over everything. Otherwise an amount above zero counts as
                // income unless the type is a spending one. A type outside that list, such as
                // order_comb_pay, reads as spending only when its amount is not above zero: -66.6
                // becomes 66.6 with `positive` false. A `plus` of false does not overrule a
                // positive refund.
                const bool positive =
                    plus == true || text_of(plus) == "1" || (amount > 0 && !spending_type);
                // The sign is dropped because `positive` already holds it. Types are lowered so
                // that differences in case don't matter, and a row without a type becomes "other".
                rows.push_back(
                    {sent_type.empty() ? "other" : lower(sent_type), std::abs(amount), positive});
            }
        }
        return rows;
    }

    // Reads the profile summary and not the ledger, so a test can check that the two agree after a
    // recharge.
    double balance_of(const std::string& token) const {
        return amount_of(first_of(summary(token), {"available_predeposit", "predeposit"}));
    }

    // The friends (or search results) as {member id: relation}.
    std::map<std::string, std::string> relations(const json& list) const {
        // A map makes comparisons independent of the order in which the server lists members. If
        // an id came twice, the later record would win. A record without a relation, such as a
        // stranger in search results, reads as "none".
        std::map<std::string, std::string> found;
        for (const auto& record : records_of(list)) {
            const auto relation = text_of(first_of(record, {"friend_status", "friendStatus"}));
            found[text_of(first_of(record, {"member_id", "id"}))] =
                relation.empty() ? "none" : lower(relation);
        }
        return found;
    }

    // Absence from this map means "not a friend" only while the whole list fits within the 80
    // asked for. Blocked members are left out unless they are asked for.
    std::map<std::string, std::string> friends(const std::string& token,
                                               bool include_blocked = false) const {
        const auto envelope =
            get_call("member_friend/list",
                     {{"include_blocked", include_blocked ? "1" : "0"}, {"limit", "80"}}, token);
        EXPECT_EQ(envelope["code"], 0) << envelope.dump();
        return relations(envelope["data"]["friend_list"]);
    }

    // Gives each match with its relation to the caller, so one comparison checks both who was
    // found and how they stand. At most 30 matches are asked for.
    std::map<std::string, std::string> search(const std::string& keyword,
                                              const std::string& token) const {
        const auto envelope =
            get_call("member_friend/search", {{"keyword", keyword}, {"limit", "30"}}, token);
        EXPECT_EQ(envelope["code"], 0) << envelope.dump();
        return relations(envelope["data"]["member_list"]);
    }

    // Blocked members are not searched here. An empty result is also what a cleared alias looks
    // like, so a member who isn't listed raises a failure as well, to tell the two cases apart.
    std::string alias_of(const std::string& member_id, const std::string& token) const {
        const auto envelope = get_call("member_friend/list", {{"include_blocked", "0"}}, token);
        for (const auto& record : records_of(envelope["data"]["friend_list"])) {
            if (text_of(first_of(record, {"member_id", "id"})) == member_id) {
                return text_of(first_of(record, {"friend_alias", "friendAlias"}));
            }
        }
        ADD_FAILURE() << member_id << " is not listed";
        return "";
    }
};

TEST_F(MemberToolsTest, TheBalanceLedgerComesInDayGroupsOverTwoPagesInEveryForm) {
    const auto token = sign_in(kSeededPhone);
    bool has_more = false;
    auto rows = balance_page(token, 1, has_more);
    // The seeded history has 15 entries: a full first page of 10 and 5 on the second, after which
    // nothing more is announced.
    EXPECT_EQ(rows.size(), 10u);
    EXPECT_TRUE(has_more);
    // The second page lists its groups as an object.
    const auto rest = balance_page(token, 2, has_more);
    EXPECT_FALSE(has_more);
    rows.insert(rows.end(), rest.begin(), rest.end());

    // Whatever form each row takes, the client reads the seeded history newest first.
    const std::vector<LedgerRow> expected{
        {"recharge", 100, true},         {"order_pay", 35.5, false}, {"order_freeze", 12, false},
        {"order_cancel", 12, true},      {"refund", 28, true},       {"cash_apply", 50, false},
        {"cash_del", 50, true},          {"cash_apply", 200, false}, {"cash_pay", 200, false},
        {"order_comb_pay", 66.6, false}, {"gift", 5, true},          {"other", 1.2, true},
        {"order_pay", 1280.5, false},    {"recharge", 2000, true},   {"recharge", 500, true},
    };
    // Comparing the joined list checks order as well as content, so an entry repeated or lost at
    // the page boundary would fail here too.
    EXPECT_EQ(rows, expected);

    // Another member's ledger is their own.
    EXPECT_EQ(balance_page(sign_in(kOtherPhone), 1, has_more).size(), 2u);
}

TEST_F(MemberToolsTest, ARechargeCardIsUsedOnceAndTheProfileBalanceFollows) {
    const auto token = sign_in(kSeededPhone);
    EXPECT_DOUBLE_EQ(balance_of(token), 88.5);

    // The control takes the amount in hundredths: 2550 is worth 25.50. That takes the balance from
    // 88.5 to 114 and appears in the ledger as a recharge of 25.5.
    const auto card = control("/sandbox/funds/recharge-card", {{"amount", 2550}});
    const auto number = card.value("number", "");
    // Stops the test at once, because every later step needs a real card number.
    ASSERT_FALSE(number.empty()) << card.dump();
    EXPECT_EQ(form_call("member_fund/rechargecard_add", {{"rc_sn", number}}, token)["code"], 0);
    EXPECT_DOUBLE_EQ(balance_of(token), 114);
    bool has_more = false;
    // The ledger is newest first, so the card just used has to be the front row.
    EXPECT_EQ(balance_page(token, 1, has_more).front(), (LedgerRow{"recharge", 25.5, true}));

    // Used once, the card is refused to anyone; unknown and missing numbers are refused too.
    const auto other = sign_in(kOtherPhone);
    // Four refusals: the same member again, another member with the used card, a number never
    // issued, and one of blanks only. Any code other than 0 is accepted, since the test doesn't
    // fix which refusal is given.
    for (const auto& [who, rc_sn] : std::vector<std::pair<std::string, std::string>>{
             {token, number}, {other, number}, {token, "0000000000000000"}, {token, "  "}}) {
        EXPECT_NE(form_call("member_fund/rechargecard_add", {{"rc_sn", rc_sn}}, who)["code"], 0)
            << rc_sn;
    }
    EXPECT_DOUBLE_EQ(balance_of(token), 114);
    // The text form of the summary follows as well.
    EXPECT_EQ(summary(other)["predeposit"], "12,345.60");

    // The balance and the card's used state must survive a restart, and so must the sign-in, as
    // the old token is used again.
    restart();
    EXPECT_DOUBLE_EQ(balance_of(token), 114);
    EXPECT_NE(form_call("member_fund/rechargecard_add", {{"rc_sn", number}}, token)["code"], 0);

    // Unlike the member calls, the control reports a bad request through the HTTP status itself,
    // so the reply is checked directly.
    const auto reply = post_json_text("/sandbox/funds/recharge-card", R"({"amount": 0})");
    EXPECT_EQ(reply.status, 400) << reply.body;
}

TEST_F(MemberToolsTest, ThePointsLedgerPagesAndTheRulesReadAsNumbers) {
    const auto token = sign_in(kSeededPhone);
    std::vector<std::pair<std::string, double>> rows;
    std::vector<bool> has_more;
    // Both pages are gathered into one list before comparing, so the 13 expected entries check the
    // order across the page boundary too.
    for (int page : {1, 2}) {
        const auto envelope =
            get_call("member_points/pointslog", {{"curpage", std::to_string(page)}}, token);
        // Without a good reply there is no log to read, so the test stops here rather than going
        // on to the next page.
        ASSERT_EQ(envelope["code"], 0) << envelope.dump();
        has_more.push_back(envelope.value("hasmore", false));
        for (const auto& record : records_of(envelope["data"]["log_list"])) {
            const auto stage = text_of(first_of(record, {"pl_stage", "stage"}));
            // Points keep their sign, unlike rows of the balance ledger: an order paid with points
            // is -20. A row without a stage becomes "other".
            rows.emplace_back(stage.empty() ? "other" : stage,
                              amount_of(first_of(record, {"pl_points", "points", "value"})));
            EXPECT_FALSE(
                text_of(first_of(record, {"pl_addtime_text", "add_time_text", "created_at"}))
                    .empty());
        }
    }
    EXPECT_EQ(has_more, (std::vector<bool>{true, false}));
    const std::vector<std::pair<std::string, double>> expected{
        {"login", 5},  {"signin", 2},   {"order", 35},  {"pointorder", -20}, {"comments", 10},
        {"app", -50},  {"system", 100}, {"other", 0},   {"bonus", 8},        {"login", 5},
        {"signin", 2}, {"order", 16},   {"regist", 20},
    };
    EXPECT_EQ(rows, expected);

    const auto rules = form_call("member_points/points_rule", {}, token)["data"]["rules"];
    std::vector<double> numbers;
    for (const char* name : {"points_isuse", "points_reg", "points_login", "points_comments",
                             "points_orderrate", "points_ordermax"}) {
        // The rules may come as numbers or as text, and amount_of evens them out: a limit written
        // "1,000" reads as 1000.
        numbers.push_back(amount_of(rules[name]));
    }
    EXPECT_EQ(numbers, (std::vector<double>{1, 20, 5, 10, 1, 1000}));
}

TEST_F(MemberToolsTest, AnOfferIsReceivedWithinItsLimitsAndTheHeldVouchersFollow) {
    const auto token = sign_in(kSeededPhone);
    // Asks for state 1 only, so vouchers already used stay out of the result. A multiset is used
    // because an offer may allow more than one per member, and two vouchers with the same title
    // must count as two.
    const auto held = [&](const std::string& member) {
        const auto envelope = form_page_call("member_voucher/voucher_list",
                                             {{"curpage", "1"}, {"voucher_state", "1"}}, member);
        EXPECT_EQ(envelope["code"], 0) << envelope.dump();
        std::multiset<std::string> titles;
        for (const auto& record : records_of(envelope["data"]["voucher_list"])) {
            // Without a state the client reads "1".
            const auto state = text_of(first_of(record, {"voucher_state"}));
            EXPECT_TRUE(state.empty() || state == "1") << record.dump();
            titles.insert(text_of(first_of(record, {"voucher_title", "voucher_t_title"})));
        }
        return titles;
    };
    // {offer id: can_receive and the reason when not}
    const auto offers = [&](const std::string& member) {
        // The two flags are read separately so that a test can check they go together: an offer
        // that can't be received has to give a reason, and one that can has to give none.
        const auto envelope =
            form_page_call("member_voucher/template_list", {{"curpage", "1"}}, member);
        EXPECT_EQ(envelope["code"], 0) << envelope.dump();
        std::map<std::string, std::pair<bool, bool>> found;
        for (const auto& record : records_of(envelope["data"]["template_list"])) {
            found[text_of(first_of(record, {"voucher_t_id", "id"}))] = {
                amount_of(record["can_receive"]) == 1,
                !text_of(first_of(record, {"receive_message"})).empty()};
        }
        return found;
    };
    // Acts for the first member only and returns just the envelope's code, 0 on success.
    const auto receive = [&](const std::string& tid) {
        return form_call("member_voucher/voucher_freeex", {{"tid", tid}}, token)["code"];
    };

    EXPECT_EQ(held(token),
              (std::multiset<std::string>{"新人满减券 신규 가입 쿠폰", "全场通用券 전 상품 쿠폰"}));
    // The ended offer 5 is not shown; 4 is given out; 1 and 3 are held already; 2 allows two
    // per member and 10001 has used one.
    using Offers = std::map<std::string, std::pair<bool, bool>>;
    EXPECT_EQ(offers(token), (Offers{{"1", {false, true}},
                                     {"2", {true, false}},
                                     {"3", {false, true}},
                                     {"4", {false, true}}}));
    // The profile's count matches the two vouchers held, so the one already used from offer 2 is
    // not part of it.
    EXPECT_EQ(amount_of(first_of(summary(token), {"voucher", "voucher_count"})), 2);

    // One voucher of offer 2 was used before and this is the second, which reaches the limit of
    // two. The offer then turns to not receivable with a reason, and the profile count goes from 2
    // to 3.
    EXPECT_EQ(receive("2"), 0);
    EXPECT_EQ(held(token).count("冬季暖饮券 겨울 음료 쿠폰"), 1u);
    EXPECT_EQ(offers(token)["2"], (std::pair<bool, bool>{false, true}));
    EXPECT_EQ(amount_of(first_of(summary(token), {"voucher", "voucher_count"})), 3);
    // The limit reached, the stock gone and the offer ended all give 400, while an offer that
    // doesn't exist gives 404. Offer 2 is refused only because of the successful receipt above, so
    // this loop has to come after it.
    for (const auto& [tid, code] : std::vector<std::pair<std::string, int>>{
             {"2", 400}, {"4", 400}, {"5", 400}, {"999", 404}}) {
        EXPECT_EQ(receive(tid), code) << tid;
    }

    // A member who holds none can receive every offer that is not given out.
    const auto other = sign_in("13943301122");  // member 10002
    EXPECT_TRUE(held(other).empty());
    EXPECT_EQ(offers(other), (Offers{{"1", {true, false}},
                                     {"2", {true, false}},
                                     {"3", {true, false}},
                                     {"4", {false, true}}}));
}

TEST_F(MemberToolsTest, FriendsAreSearchedAddedRenamedRemovedAndBlocked) {
    const auto token = sign_in(kSeededPhone);
    using Relations = std::map<std::string, std::string>;
    // "pending" is a request the caller sent and "requested" is one the caller received. Both
    // appear in the ordinary list, while the blocked member shows up only when asked for.
    EXPECT_EQ(friends(token), (Relations{{"10002", "accepted"},
                                         {"10003", "accepted"},
                                         {"10004", "accepted"},
                                         {"10005", "accepted"},
                                         {"10006", "requested"},
                                         {"10201", "pending"}}));
    EXPECT_EQ(friends(token, true).at("10200"), "blocked");
    EXPECT_EQ(alias_of("10002", token), "朴社长 박 사장");

    // By user name (never the caller, meishan_jin), real name or number.
    EXPECT_EQ(search("JIN", token), (Relations{{"10202", "none"}}));
    EXPECT_EQ(search("17700000003", token), (Relations{{"10202", "none"}}));
    EXPECT_EQ(search("赵英男", token), (Relations{{"10006", "requested"}}));

    const auto act = [&](const std::string& method, const json& params) {
        return json_call("member_friend/" + method, params, token)["code"];
    };
    const json added{{"member_id", "10202"}, {"source_type", "desktop_friend_manage"}};
    // Adding a stranger only sends a request, so the relation becomes "pending" and not
    // "accepted".
    EXPECT_EQ(act("add", added), 0);
    EXPECT_EQ(search("jin_hana", token), (Relations{{"10202", "pending"}}));
    // Adding a member who asked first makes friends of both.
    EXPECT_EQ(act("add", {{"member_id", "10006"}, {"source_type", "desktop_friend_manage"}}), 0);
    EXPECT_EQ(friends(token).at("10006"), "accepted");
    EXPECT_EQ(friends(sign_in(kOtherPhone)).at("10001"), "accepted");

    // Blanks around the alias are trimmed before it is kept, and an empty alias clears it rather
    // than being refused.
    EXPECT_EQ(act("alias", {{"member_id", "10003"}, {"alias", " 老同学 "}}), 0);
    EXPECT_EQ(alias_of("10003", token), "老同学");
    EXPECT_EQ(act("alias", {{"member_id", "10003"}, {"alias", ""}}), 0);
    EXPECT_EQ(alias_of("10003", token), "");

    EXPECT_EQ(act("delete", {{"member_id", "10004"}}), 0);
    EXPECT_EQ(act("block", {{"member_id", "10005"}}), 0);
    // Read once after both changes, so the two checks look at the same list. Deleted and blocked
    // friends both leave it, but only the blocked one returns when blocked members are included.
    auto now = friends(token);
    EXPECT_FALSE(now.contains("10004"));
    EXPECT_FALSE(now.contains("10005"));
    EXPECT_EQ(friends(token, true).at("10005"), "blocked");
    // The other sides: the removed friend lost 10001 too; the blocked one cannot find 10001.
    EXPECT_FALSE(friends(sign_in("13904431234")).contains("10001"));
    const auto blocked = sign_in("18643378899");
    EXPECT_TRUE(search("meishan", blocked).empty());
    // The blocked side gets 403 when it tries to add, while the side that did the blocking gets
    // 400 in the table below.
    EXPECT_EQ(json_call("member_friend/add", {{"member_id", "10001"}}, blocked)["code"], 403);

    // The rows depend on the steps above and on their own order. 10004 gives 404 because it was
    // deleted earlier. The first delete of 10202 succeeds because a request was sent, and the
    // second finds nothing left to withdraw.
    for (const auto& [method, params, code] : std::vector<std::tuple<std::string, json, int>>{
             {"add", {{"member_id", "10005"}}, 400},  // blocked by the caller
             {"add", {{"member_id", "10001"}}, 400},  // the caller
             {"add", {{"member_id", "99999"}}, 404},
             {"add", json::object(), 400},
             {"alias", {{"member_id", "10004"}, {"alias", "x"}}, 404},  // no longer a friend
             {"alias", {{"member_id", "10002"}, {"alias", std::string(21, 'x')}}, 400},
             {"delete", {{"member_id", "10202"}}, 0},  // withdraws the request
             {"delete", {{"member_id", "10202"}}, 404},
         }) {
        EXPECT_EQ(act(method, params), code) << method << " " << params.dump();
    }
    EXPECT_EQ(json_call("member_friend/search", json::object(), token)["code"], 400);
}

TEST_F(MemberToolsTest, TheOtherSideOfAFriendshipIsSteeredByTheControl) {
    const auto token = sign_in(kSeededPhone);
    // The first member is the one who acts and the second is the one acted upon. The raw reply is
    // returned because the control answers errors with HTTP statuses.
    const auto steer = [&](std::int64_t member, std::int64_t other, const std::string& step) {
        return post_json_text(
            "/sandbox/friends/relation",
            json{{"member_id", member}, {"other_id", other}, {"step", step}}.dump());
    };
    // 10201 accepts 10001's request.
    const auto accepted = steer(10201, 10001, "accept");
    ASSERT_EQ(accepted.status, 200) << accepted.body;
    EXPECT_EQ(accepted.parsed(),
              (json{{"member_relation", "accepted"}, {"other_relation", "accepted"}}));
    EXPECT_EQ(friends(token).at("10201"), "accepted");

    // 10202 asks 10001, then removes 10002's friendship from the other side.
    EXPECT_EQ(steer(10202, 10001, "request").status, 200);
    EXPECT_EQ(friends(token).at("10202"), "requested");
    EXPECT_EQ(steer(10002, 10001, "remove").status, 200);
    EXPECT_FALSE(friends(token).contains("10002"));

    // 10003 is already a friend, so there is no open request and the step conflicts with the
    // present state. An unknown step gives 400 and an unknown member 404.
    EXPECT_EQ(steer(10003, 10001, "accept").status, 409);  // nothing to accept
    EXPECT_EQ(steer(10003, 10001, "befriend").status, 400);
    EXPECT_EQ(steer(10003, 99999, "request").status, 404);
}

}  // namespace
}  // namespace sandbox::testing
