// The message centre and member chat: the seeded categories and their paging, marking read,
// conversations seen from each side, preparing a trade chat, sending and pulling, closed trades,
// message limits, the active conversation and messages posted by the other side through the
// control; and the count of /v1 calls the benchmarks read.
#include <set>
#include <string>
#include <vector>

#include "sandbox_fixture.h"

namespace sandbox::testing {
namespace {

// The digits in each name are the member id behind the phone: the key that sign_in gives for
// 13800138000 acts as member 10001 in the checks below.
constexpr const char* kPhone10001 = "13800138000";
constexpr const char* kPhone10002 = "13943301122";
constexpr const char* kPhone10006 = "13500001111";

// As the client reads "the first of" several fields.
std::string first_of(const json& record, std::initializer_list<const char*> names) {
    // The names are tried in the order given, so a caller puts the preferred spelling first. A
    // record that is not an object, such as the empty list in a support entry's item, gives an
    // empty text.
    for (const char* name : names) {
        if (!record.is_object() || !record.contains(name)) continue;
        const auto& value = record[name];
        // Null, false, 0 and an empty text count as not set, so {"id": 0, "conversation_key": "k"}
        // gives "k". The text "0" is set and is returned.
        if (value.is_null() || value == false || value == 0 || value == "") continue;
        return text_of(value);
    }
    return "";
}

// Ids and counts come as numbers or as text, so both go through text_of first: "3" and 3 give 3.
// An empty text gives 0, while text that does not begin with a number makes std::stoll throw and
// ends the test.
long long number_of(const json& value) {
    const auto text = text_of(value);
    return text.empty() ? 0 : std::stoll(text);
}

// The helpers build on two request shapes, get_as and post_as, which return the whole envelope.
// data_of unwraps an envelope that must have succeeded; tests of refusals read the envelope's code
// instead. The helpers use EXPECT, so a failed check is recorded and the test goes on.
class ChatTest : public SandboxTest {
  protected:
    // apiGet: the token in the header, the parameters in the query.
    json get_as(const std::string& method, const std::string& key,
                const httplib::Params& query = {}) const {
        httplib::Headers headers;
        // An empty key sends no token header at all, instead of a header with an empty value.
        if (!key.empty()) headers.emplace("token", key);
        const auto reply = reply_of(client()->Get(("/v1/" + method).c_str(), query, headers));
        // The HTTP status is 200 even for a refused call, because the refusal is in the envelope's
        // code. A case that expects code 400 therefore still passes this check.
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.parsed();
    }

    // apiPostJson: {ra, params, key}.
    json post_as(const std::string& method, const std::string& key, const json& params) const {
        json body{{"ra", 1}, {"params", params}};
        // Here the key travels inside the body, beside the parameters, not in a header as in
        // get_as.
        if (!key.empty()) body["key"] = key;
        const auto reply = post_json_text("/v1/" + method, body.dump());
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.parsed();
    }

    // Use this just for calls that must succeed. The default of -1 makes an envelope without a
    // code fail as well, and missing data comes back as null, so a later read of a field may fail
    // too.
    json data_of(const json& envelope) const {
        EXPECT_EQ(envelope.value("code", -1), 0) << envelope.dump();
        return envelope.value("data", json());
    }

    // Returns the categories by name. Each call asks the server again, so a test must call it anew
    // after a change to see the new counts.
    json summary(const std::string& key) const {
        return data_of(get_as("member_message_center/summary", key))["categories"];
    }

    // Adds up the categories' counts through number_of, since some are text and some numbers.
    long long total_unread(const std::string& key) const {
        long long total = 0;
        // The categories are kept in a variable because items() refers to the object it is called
        // on; called on the temporary, the loop would read a destroyed value.
        const auto categories = summary(key);
        for (const auto& [name, category] : categories.items()) {
            total += number_of(category["count"]);
        }
        return total;
    }

    // Returns the envelope and not its data, because hasmore stands beside data and the refused
    // types are recognised by the code. With 30 entries to a page, 45 entries make one page of 30
    // and one of 15.
    json items(const std::string& key, const std::string& type, int page) const {
        return get_as("member_message_center/items", key,
                      {{"type", type}, {"page", std::to_string(page)}, {"page_size", "30"}});
    }

    // The limit of 60 is well above the five seeded conversations, so nothing is cut off. The
    // order of the answer is kept, and the tests rely on the latest conversation being at index 0.
    std::vector<json> conversations(const std::string& key) const {
        const auto data =
            data_of(get_as("member_message_center/chat_conversations", key, {{"limit", "60"}}));
        return data["items"].get<std::vector<json>>();
    }

    // Asks for messages with an id above `since`; 0 asks from the beginning, with the larger
    // limit. A pull also marks what it returns as read, so unread counts must be checked before it
    // if they are to show the earlier state. The conversation is copied, which leaves the caller's
    // json as it was.
    json pull(const std::string& key, const json& conversation, long long since) const {
        auto params = conversation;
        params["since_m_id"] = since;
        params["limit"] = since > 0 ? 100 : 160;
        return post_as("member_chat/pull_support_messages", key, params);
    }

    // Returns the envelope, so that a caller can either unwrap it or check a refusal. The text is
    // passed on untouched, with its blanks, since trimming and limits are the server's part.
    json send(const std::string& key, const json& conversation, const std::string& text) const {
        auto params = conversation;
        params["message"] = text;
        return post_as("member_chat/send_support_message", key, params);
    }

    // Reduces messages to their texts, in the order received, under whichever of the two field
    // names a message uses. One comparison then covers number, order and wording.
    static std::vector<std::string> contents(const json& messages) {
        std::vector<std::string> list;
        for (const auto& message : messages)
            list.push_back(first_of(message, {"message", "t_msg"}));
        return list;
    }
};

TEST_F(ChatTest, CategoriesCountPageAndMarkRead) {
    const auto key = sign_in(kPhone10001);
    auto categories = summary(key);
    // Counts as seeded; some come as text. Interaction holds 2 notifications and 4 chat messages.
    EXPECT_EQ(categories["system"]["count"], "3");
    EXPECT_EQ(categories["interaction"]["count"], 6);
    EXPECT_EQ(categories["activity"]["count"], 1);
    EXPECT_EQ(categories["mall"]["count"], "2");
    EXPECT_EQ(categories["community"]["count"], 0);
    // 3 system, 6 interaction, 1 activity, 2 mall and 0 community make 12.
    EXPECT_EQ(total_unread(key), 12);
    EXPECT_EQ(categories["system"]["preview"], "系统维护通知");
    EXPECT_FALSE(text_of(categories["system"]["display_time"]).empty());
    EXPECT_EQ(total_unread(sign_in(kPhone10002)), 5);

    // 45 system notifications: a full page, then the rest; no entry twice.
    const auto first = items(key, "system", 1);
    const auto second = items(key, "system", 2);
    EXPECT_EQ(first["data"]["items"].size(), 30u);
    EXPECT_EQ(first["hasmore"], true);
    EXPECT_EQ(second["data"]["items"].size(), 15u);
    EXPECT_EQ(second["hasmore"], false);
    std::set<std::string> ids;
    int unread = 0;
    // Both pages go through one loop and share the id set and the unread counter, so the checks
    // after it are about the 45 entries together. The pointers avoid copying the pages.
    for (const auto* page : {&first, &second}) {
        for (const auto& entry : (*page)["data"]["items"]) {
            // insert reports false for an id already in the set, so an entry that turns up on both
            // pages, or twice on one, fails here.
            EXPECT_TRUE(ids.insert(first_of(entry, {"id", "conversation_key"})).second);
            EXPECT_FALSE(first_of(entry, {"title", "member_name"}).empty()) << entry.dump();
            EXPECT_FALSE(text_of(entry["display_time"]).empty());
            // The unread mark comes as a boolean or as a number, so both forms are accepted.
            if (entry["unread"] == true || entry["unread"] == 1) ++unread;
        }
    }
    EXPECT_EQ(ids.size(), 45u);
    // The marks on the entries must agree with the category's count, which was "3" in the summary.
    EXPECT_EQ(unread, 3);

    // Pictures as `image` or `cover`; the withdrawn notice comes last, with nothing to show.
    const auto mall = data_of(items(key, "mall", 1))["items"];
    // rfind with position 0 looks for the text at the very start, so a result of 0 means that the
    // address begins with it.
    EXPECT_EQ(first_of(mall[0], {"image", "cover"}).rfind("https://localhost:", 0), 0u);
    const auto activity = data_of(items(key, "activity", 1))["items"];
    // ASSERT stops the test here if the list is shorter, because reading index 5 of a constant
    // json array past its end is undefined.
    ASSERT_EQ(activity.size(), 6u);
    EXPECT_EQ(first_of(activity[5], {"title", "member_name"}), "");
    EXPECT_EQ(first_of(activity[5], {"preview", "note", "last_message"}), "");

    // Marking a category read clears its count and its entries' marks, and no other category.
    EXPECT_EQ(data_of(call("member_message_center/mark_read",
                           {{"key", key}, {"type", "system"}}))["marked"],
              3);
    // The summary is fetched again, since the copy taken at the start still holds the counts from
    // before the marking.
    categories = summary(key);
    EXPECT_EQ(categories["system"]["count"], "0");
    EXPECT_EQ(categories["mall"]["count"], "2");
    for (const auto& entry : data_of(items(key, "system", 1))["items"]) {
        EXPECT_TRUE(entry["unread"] == false || entry["unread"] == 0) << entry.dump();
    }
    // Interaction takes the chat messages along: every conversation is read afterwards.
    call("member_message_center/mark_read", {{"key", key}, {"type", "interaction"}});
    EXPECT_EQ(summary(key)["interaction"]["count"], 0);
    for (const auto& conversation : conversations(key)) {
        EXPECT_EQ(number_of(conversation["unread_count"]), 0) << conversation.dump();
    }
    // Of the 12 at the start, 3 system and 6 interaction entries are read now; the 2 of the mall
    // and the 1 activity remain.
    EXPECT_EQ(total_unread(key), 3);

    // Type names are matched exactly: an empty type, a name that is no category and a category in
    // capitals are refused, both for listing and for marking.
    for (const auto& type : {std::string(), std::string("chat"), std::string("SYSTEM")}) {
        EXPECT_EQ(items(key, type, 1)["code"], 400) << type;
        EXPECT_EQ(call("member_message_center/mark_read", {{"key", key}, {"type", type}})["code"],
                  400)
            << type;
    }
}

// The seeded list is compared entry by entry, in order, for member 10001, and then the two shared
// conversations are read as member 10002. The other member's id, the title and the unread count
// depend on who asks, while the conversation key is the same for both.
TEST_F(ChatTest, ConversationsAreSeenFromEachSide) {
    const auto key = sign_in(kPhone10001);
    const auto list = conversations(key);
    struct Expected {
        const char* key;
        const char* member_id;
        const char* item_id;  // empty: no listing
        const char* status;
        long long unread;
    };
    // The latest message first.
    const Expected expected[] = {
        {"item-20-10001-10002", "10002", "20", "reserved", 1},
        {"item-10-10001-10002", "10002", "10", "available", 2},
        {"support-10001", "10000", "", "", 1},
        {"item-95-10001-10006", "10006", "95", "sold", 0},
        {"item-8-10001-20009", "20009", "8", "completed", 0},
    };
    // The sizes must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(list.size(), std::size(expected));
    for (std::size_t k = 0; k < list.size(); ++k) {
        const auto& entry = list[k];
        const auto& want = expected[k];
        // The support entry has a list in place of a listing. An empty object stands in for it, so
        // its fields read as empty and match the empty texts expected for support.
        const auto item = entry["item"].is_object() ? entry["item"] : json::object();
        EXPECT_EQ(first_of(entry, {"conversation_key", "support_conversation_key"}), want.key);
        EXPECT_EQ(text_of(entry["member_id"]), want.member_id);
        EXPECT_EQ(first_of(item, {"items_id", "itemsId"}), want.item_id);
        // The state of the trade may be under either name, so the five entries are checked through
        // the same call.
        EXPECT_EQ(first_of(item, {"status", "trade_status"}), want.status);
        EXPECT_EQ(number_of(entry["unread_count"]), want.unread) << entry.dump();
        EXPECT_FALSE(first_of(entry, {"title", "member_name"}).empty()) << entry.dump();
        EXPECT_FALSE(first_of(entry, {"preview", "note", "last_message"}).empty());
        // An empty item_id starts with the terminating zero, so this skips the listing checks for
        // support.
        if (*want.item_id) {
            EXPECT_EQ(first_of(item, {"sale_scene", "saleScene"}), "personal_used");
            EXPECT_FALSE(first_of(item, {"title", "items_name"}).empty());
        }
    }
    // Support: its own key name, no listing (an empty list), its name for the locale.
    EXPECT_TRUE(list[2]["item"].is_array());
    EXPECT_EQ(list[2]["title"], "客服中心");
    EXPECT_EQ(first_of(list[3], {"title", "member_name"}), "延吉 연길 赵英男");
    // A resident who sells on the market without being a member here.
    EXPECT_EQ(first_of(list[4], {"title", "member_name"}), "老金家电");
    const auto korean =
        data_of(get_as("member_message_center/chat_conversations", key,
                       {{"limit", "60"}, {"locale", "ko"}, {"lang", "ko"}}))["items"];
    // The locale changes the name and not the order, so support is at index 2 here as well.
    EXPECT_EQ(korean[2]["title"], "고객센터");

    // 10002 sees the two conversations with 10001, from the other side.
    const auto other = conversations(sign_in(kPhone10002));
    ASSERT_EQ(other.size(), 2u);
    EXPECT_EQ(other[0]["conversation_key"], "item-20-10001-10002");
    EXPECT_EQ(other[1]["conversation_key"], "item-10-10001-10002");
    for (const auto& entry : other) {
        EXPECT_EQ(text_of(entry["member_id"]), "10001");
        EXPECT_EQ(first_of(entry, {"title", "member_name"}), "金美善");
        // Unread is counted separately for each side: the same two conversations show 1 and 2 for
        // member 10001 and 0 here.
        EXPECT_EQ(number_of(entry["unread_count"]), 0);
    }
    // The limit holds.
    EXPECT_EQ(
        data_of(get_as("member_message_center/chat_conversations", key, {{"limit", "2"}}))["items"]
            .size(),
        2u);
}

// The cases run in order against one server state: "a new one" starts the conversation on listing
// 55, and "the same again" must then find it and give the same key, although it sends the id as
// text and leaves out the other fields.
TEST_F(ChatTest, PrepareTradeChatFindsOrStartsTheConversation) {
    const auto key = sign_in(kPhone10001);
    struct Case {
        const char* what;
        json params;
        // This is the code in the envelope; post_as still expects HTTP 200 for the refused cases.
        int code;
        const char* conversation;  // the key answered, for code 0
        const char* seller;
    };
    const Case cases[] = {
        {"an existing conversation",
         {{"items_id", 10}, {"items_commonid", 500010}},
         0,
         "item-10-10001-10002",
         "10002"},
        {"a new one",
         {{"items_id", 55}, {"items_commonid", 0}, {"sale_scene", "personal_used"}},
         0,
         "item-55-10001-10006",
         "10006"},
        {"the same again", {{"items_id", "55"}}, 0, "item-55-10001-10006", "10006"},
        {"a resident's listing", {{"items_id", 8}}, 0, "item-8-10001-20009", "20009"},
        {"one's own listing", {{"items_id", 20}}, 400, "", ""},
        {"no listing", {{"items_commonid", 500010}}, 400, "", ""},
        {"a listing that does not exist", {{"items_id", 99999}}, 404, "", ""},
        {"another scene", {{"items_id", 10}, {"sale_scene", "mall"}}, 400, "", ""},
    };
    for (const auto& c : cases) {
        const auto envelope = post_as("member_chat/prepare_trade_chat", key, c.params);
        ASSERT_EQ(envelope["code"], c.code) << c.what << ": " << envelope.dump();
        // A refusal is checked by its code alone, as it has no conversation or seller to compare.
        if (c.code != 0) continue;
        const auto& data = envelope["data"];
        // In the keys used here the smaller member id comes first, whoever sells. Listing 10 is
        // sold by 10002 and gives item-10-10001-10002; listing 20 is 10001's own and still has
        // 10001 in front.
        EXPECT_EQ(first_of(data, {"conversation_key", "support_conversation_key"}), c.conversation)
            << c.what;
        EXPECT_EQ(text_of(data["seller_member_id"]), c.seller) << c.what;
        // The listing id is sent as 55 in one case and as "55" in another, so both sides are
        // compared as text.
        EXPECT_EQ(text_of(data["items_id"]), text_of(c.params["items_id"])) << c.what;
        EXPECT_FALSE(text_of(data["seller_member_name"]).empty()) << c.what;
    }
    // A prepared conversation without messages is no entry of the list yet.
    EXPECT_EQ(conversations(key).size(), 5u);
}

// The steps depend on one another: the first pull gives the last id, the message sent gets a
// higher one, and the later pulls of both sides start from these ids. The unread counts follow the
// same order, so moving a pull changes the numbers after it.
TEST_F(ChatTest, SendThenPullNewerOnly) {
    const auto buyer = sign_in(kPhone10001);
    const auto seller = sign_in(kPhone10002);
    const json shoes{{"peer_member_id", 10002},
                     {"conversation_key", "item-10-10001-10002"},
                     {"items_id", 10},
                     {"items_commonid", 500010},
                     {"sale_scene", "personal_used"}};

    auto pulled = data_of(pull(buyer, shoes, 0));
    // A copy of its own, because `pulled` is assigned again further down.
    const auto messages = pulled["messages"];
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(contents(messages),
              (std::vector<std::string>{"안녕하세요, 등산화 아직 있나요?",
                                        "네, 아직 있어요. 내일 오후에 직거래 가능해요.", "사진"}));
    EXPECT_EQ(text_of(messages[0]["is_self"]), "1");
    EXPECT_EQ(text_of(messages[1]["is_self"]), "0");
    EXPECT_EQ(messages[1]["from_name"], "박성호");
    EXPECT_EQ(messages[2]["message_type"], "image");
    const auto media = messages[2]["media"].is_object() ? messages[2]["media"] : json::object();
    EXPECT_EQ(first_of(media, {"url", "raw_url"}).rfind("https://localhost:", 0), 0u);
    // The highest id of the seeded messages. The pulls after sending start from it, so that they
    // return the new message and none of the three old ones.
    const auto last = number_of(pulled["last_m_id"]);
    EXPECT_EQ(last, number_of(json(first_of(messages[2], {"m_id", "id"}))));
    EXPECT_GT(number_of(messages[0]["add_time"]), 0);
    // Pulling read them: 2 fewer unread in the interaction category.
    EXPECT_EQ(summary(buyer)["interaction"]["count"], 4);

    // The same conversation named by the peer and the listing alone, without its key.
    const json by_pair{{"peer_member_id", 10002}, {"items_id", 10}};
    // The blanks around the text are deliberate: the pull below must return it without them.
    const auto sent = data_of(send(buyer, by_pair, "  好的，明天下午见。  "));
    EXPECT_EQ(text_of(sent["sent"]), "1");
    EXPECT_EQ(sent["conversation_key"], "item-10-10001-10002");
    const auto id = number_of(sent["m_id"]);
    EXPECT_GT(id, last);

    pulled = data_of(pull(buyer, shoes, last));
    // `since` itself is excluded: starting from the last seeded id gives the new message alone,
    // though there are four by now.
    ASSERT_EQ(pulled["messages"].size(), 1u);
    EXPECT_EQ(contents(pulled["messages"]), std::vector<std::string>{"好的，明天下午见。"});
    EXPECT_EQ(text_of(pulled["messages"][0]["is_self"]), "1");
    EXPECT_EQ(number_of(pulled["last_m_id"]), id);
    pulled = data_of(pull(buyer, shoes, id));
    EXPECT_TRUE(pulled["messages"].empty());
    // With nothing newer, last_m_id stays at the id that was asked from, so a client that stores
    // the answer keeps its place and does not start again from 0.
    EXPECT_EQ(number_of(pulled["last_m_id"]), id);

    // The seller sees it as the other side's, unread until pulled.
    EXPECT_EQ(summary(seller)["interaction"]["count"], 2);
    // The seller names the buyer as the peer, so the same conversation is found from the other
    // end. Pulling the one new message takes the count from 2 to 1.
    const auto theirs = data_of(pull(seller, {{"peer_member_id", 10001}, {"items_id", 10}}, last));
    ASSERT_EQ(theirs["messages"].size(), 1u);
    EXPECT_EQ(text_of(theirs["messages"][0]["is_self"]), "0");
    EXPECT_EQ(theirs["messages"][0]["from_name"], "金美善");
    EXPECT_EQ(summary(seller)["interaction"]["count"], 1);

    // The limit caps a pull; the rest follows.
    const auto capped = data_of(
        post_as("member_chat/pull_support_messages", buyer,
                {{"peer_member_id", 10002}, {"items_id", 10}, {"since_m_id", 0}, {"limit", 2}}));
    // The conversation holds four messages here, three seeded and one sent, so a limit of 2 does
    // cut the answer.
    EXPECT_EQ(capped["messages"].size(), 2u);

    // A new conversation: nothing to pull before the first message, which starts it.
    const json fresh{{"peer_member_id", 10006}, {"items_id", 55}};
    pulled = data_of(pull(buyer, fresh, 0));
    EXPECT_TRUE(pulled["messages"].empty());
    // A conversation without messages answers with 0, the same value a first pull sends as its
    // start.
    EXPECT_EQ(number_of(pulled["last_m_id"]), 0);
    EXPECT_EQ(data_of(send(buyer, fresh, "你好"))["conversation_key"], "item-55-10001-10006");
    EXPECT_EQ(conversations(buyer)[0]["conversation_key"], "item-55-10001-10006");

    // Support, under its own key name.
    const auto to_support = data_of(send(buyer, {{"peer_member_id", 10000}}, "谢谢"));
    EXPECT_EQ(to_support["support_conversation_key"], "support-10001");
    EXPECT_EQ(conversations(buyer)[0]["support_conversation_key"], "support-10001");

    // Conversations the caller is no side of, or cannot have.
    struct Refused {
        const char* what;
        json params;
        int code;
    };
    const Refused refused[] = {
        {"someone else's key", {{"conversation_key", "item-95-10001-10006"}}, 404},
        {"an unknown key", {{"conversation_key", "nothing-here"}}, 404},
        {"no peer", {{"items_id", 10}}, 400},
        {"oneself", {{"peer_member_id", 10002}}, 400},
        {"a listing neither sells", {{"peer_member_id", 10001}, {"items_id", 55}}, 400},
        {"an unknown member", {{"peer_member_id", 55555}}, 404},
    };
    // Pulling and sending must refuse with the same code. A key belonging to others gets the same
    // 404 as a key that does not exist.
    for (const auto& r : refused) {
        EXPECT_EQ(pull(seller, r.params, 0)["code"], r.code) << r.what;
        EXPECT_EQ(send(seller, r.params, "hi")["code"], r.code) << r.what;
    }
}

TEST_F(ChatTest, ClosedTradesAndMessageLimits) {
    const auto key = sign_in(kPhone10001);
    // Sold (95) and completed (8): answered, but not sent; what was said stays readable.
    for (const json& closed : {json{{"peer_member_id", 10006}, {"items_id", 95}},
                               json{{"peer_member_id", 20009}, {"items_id", 8}}}) {
        // data_of requires code 0, so a closed trade is answered as a success in which `sent` is 0
        // and no message id is given. A client must look at `sent`, not at the code.
        const auto answer = data_of(send(key, closed, "还能再便宜点吗？"));
        EXPECT_EQ(text_of(answer["sent"]), "0") << closed.dump();
        EXPECT_EQ(text_of(answer["m_id"]), "0") << closed.dump();
        EXPECT_FALSE(data_of(pull(key, closed, 0))["messages"].empty());
    }
    const auto control = post_json_text(
        "/sandbox/chat/messages",
        json{{"member_id", 10001}, {"peer_member_id", 10006}, {"items_id", 95}, {"message", "hi"}}
            .dump());
    // The control reports a closed trade by its HTTP status, unlike the client call above, which
    // answers with code 0.
    EXPECT_EQ(control.status, 409) << control.body;

    const json support{{"peer_member_id", 10000}};
    std::string longest;
    // The character takes three bytes in UTF-8, so this text has 2000 characters and 6000 bytes.
    // That it is accepted shows the limit counts characters; one more letter makes 2001 and is
    // refused.
    for (int k = 0; k < 2000; ++k) longest += "字";
    struct Case {
        const char* what;
        std::string text;
        int code;
    };
    const Case cases[] = {
        {"empty", "", 400},
        {"blank", " \n\t ", 400},
        {"2000 characters", longest, 0},
        {"2001 characters", longest + "a", 400},
    };
    for (const auto& c : cases) {
        // The texts go to support, which has no listing, so no closed trade can affect the result.
        EXPECT_EQ(send(key, support, c.text)["code"], c.code) << c.what;
    }
    // The same call with no message field at all is refused like an empty message.
    EXPECT_EQ(post_as("member_chat/send_support_message", key, support)["code"], 400);
}

// The mark is set through the client's call and read back through the control. Flag 1 marks a
// conversation and replaces the one marked before; flag 0 clears the mark only if it is on the
// conversation named.
TEST_F(ChatTest, ActiveConversationIsRemembered) {
    const auto key = sign_in(kPhone10001);
    // Asks the server on each use, so each check sees the state after the call before it.
    auto active = [&] { return get("/sandbox/chat/active?member_id=10001").parsed(); };
    EXPECT_TRUE(active()["conversation_key"].is_null());

    const json shoes{
        {"peer_member_id", 10002}, {"conversation_key", "item-10-10001-10002"}, {"items_id", 10}};
    const json support{{"peer_member_id", 10000}, {"conversation_key", "support-10001"}};
    // The conversation is taken by value, so the flag is added to a copy. `shoes` stays without
    // the field, which the check of a missing flag below needs.
    auto set = [&](json conversation, int flag) {
        conversation["active"] = flag;
        return post_as("member_chat/active_conversation", key, conversation);
    };
    EXPECT_EQ(set(shoes, 1)["code"], 0);
    // The whole object is compared, so an additional field in the answer would fail too. The outer
    // parentheses keep the commas inside the braces from being taken as separate macro arguments.
    EXPECT_EQ(active(), (json{{"conversation_key", "item-10-10001-10002"},
                              {"peer_member_id", 10002},
                              {"items_id", 10}}));
    // Leaving another conversation leaves this one marked; opening one replaces it.
    EXPECT_EQ(set(support, 0)["code"], 0);
    EXPECT_EQ(active()["conversation_key"], "item-10-10001-10002");
    EXPECT_EQ(set(support, 1)["code"], 0);
    EXPECT_EQ(active()["peer_member_id"], 10000);
    EXPECT_EQ(set(support, 0)["code"], 0);
    EXPECT_TRUE(active()["conversation_key"].is_null());

    // The flag is required and must be 0 or 1: leaving it out and sending 2 are both refused.
    EXPECT_EQ(post_as("member_chat/active_conversation", key, shoes)["code"], 400);
    EXPECT_EQ(set(shoes, 2)["code"], 400);
    // The control needs a member id and refuses by HTTP status, not by an envelope code.
    EXPECT_EQ(get("/sandbox/chat/active").status, 400);
}

// In the control's body, member_id is the member who receives the message and the peer is its
// author. The message is therefore read back with the receiver's key and must not be marked as the
// receiver's own.
TEST_F(ChatTest, ControlPostsForTheOtherSide) {
    const auto key = sign_in(kPhone10001);
    // By peer and listing: a new conversation with the seller of listing 55.
    auto posted = control("/sandbox/chat/messages", {{"member_id", 10001},
                                                     {"peer_member_id", 10006},
                                                     {"items_id", 55},
                                                     {"message", "还在，可以来看。"}});
    EXPECT_EQ(posted["conversation_key"], "item-55-10001-10006");
    const auto pulled = data_of(pull(key, {{"peer_member_id", 10006}, {"items_id", 55}}, 0));
    ASSERT_EQ(pulled["messages"].size(), 1u);
    EXPECT_EQ(contents(pulled["messages"]), std::vector<std::string>{"还在，可以来看。"});
    EXPECT_EQ(text_of(pulled["messages"][0]["is_self"]), "0");
    EXPECT_EQ(number_of(pulled["last_m_id"]), posted["m_id"].get<long long>());

    // By key alone, and from support: unread in the list until pulled.
    posted = control("/sandbox/chat/messages", {{"member_id", 10001},
                                                {"conversation_key", "support-10001"},
                                                {"message", "还有其他问题吗？"}});
    // The message just posted makes support the latest conversation, so it moves from index 2 of
    // the seeded list to index 0.
    const auto first = conversations(key)[0];
    EXPECT_EQ(first["support_conversation_key"], "support-10001");
    // One unread message was seeded and one has just been posted.
    EXPECT_EQ(number_of(first["unread_count"]), 2);
    EXPECT_EQ(first["preview"], "还有其他问题吗？");
    // A pull returns ids above `since`, so one less than the posted id brings back the posted
    // message and leaves out the older support messages.
    const auto since = posted["m_id"].get<long long>() - 1;
    const auto support = data_of(pull(key, {{"peer_member_id", 10000}}, since));
    ASSERT_EQ(support["messages"].size(), 1u);
    EXPECT_EQ(support["messages"][0]["from_name"], "客服中心");

    struct Case {
        const char* what;
        json body;
        int status;
    };
    const Case cases[] = {
        {"no member", {{"peer_member_id", 10002}, {"message", "x"}}, 400},
        {"no message", {{"member_id", 10001}, {"peer_member_id", 10002}}, 400},
        {"no conversation", {{"member_id", 10001}, {"message", "x"}}, 400},
        {"someone else's key",
         {{"member_id", 10002}, {"conversation_key", "support-10001"}, {"message", "x"}},
         404},
    };
    // The control's refusals are HTTP statuses, so the raw reply is checked here and no envelope
    // is read.
    for (const auto& c : cases) {
        EXPECT_EQ(post_json_text("/sandbox/chat/messages", c.body.dump()).status, c.status)
            << c.what;
    }
}

// The reset comes first so that earlier calls do not count. The requests to the control, including
// the reading of the counter, are not part of the total.
TEST_F(SandboxTest, CountsV1CallsUntilReset) {
    EXPECT_EQ(post_json_text("/sandbox/calls/reset", "").status, 200);
    call("desktop_auth/create", {{"client", "macos"}});
    call("desktop_auth/create", {{"client", "macos"}});
    get("/v1/member_message_center/summary");
    get("/v1/no_such/method");
    auto counted = get("/sandbox/calls").parsed();
    // Two creates, one summary and one unknown method make 4. The unknown method is in the total
    // but has no entry under methods, whose counts add up to 3. The summary counts although it was
    // sent without a token.
    EXPECT_EQ(counted["total"], 4);
    EXPECT_EQ(counted["methods"],
              (json{{"desktop_auth/create", 2}, {"member_message_center/summary", 1}}));
    EXPECT_EQ(post_json_text("/sandbox/calls/reset", "").status, 200);
    counted = get("/sandbox/calls").parsed();
    // After a reset the methods are an empty object, not a list or null.
    EXPECT_EQ(counted, (json{{"total", 0}, {"methods", json::object()}}));
}

}  // namespace
}  // namespace sandbox::testing
