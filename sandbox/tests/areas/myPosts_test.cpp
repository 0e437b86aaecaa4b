// The member's own posts: listings, board posts and life posts in the service's forms, and
// bumps, edits, status changes and deletes that the market and the board then show; only the
// member's own rows can be changed.
#include <set>
#include <string>

#include "sandbox_fixture.h"

namespace sandbox::testing {
namespace {

const std::string kSeller = "13800138000";  // member 10001
const std::string kOther = "13943301122";   // member 10002

// Unlike the shared first_of, a 0 counts here: the first of `names` whose text is not empty.
json first_with_text(const json& record, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (record.contains(name) && !text_of(record[name]).empty()) return record[name];
    }
    return nullptr;
}

// The order of the names matters: the common id is only a last resort, used when the row has no id
// of its own.
std::string listing_id(const json& record) {
    return text_of(first_with_text(record, {"items_id", "id", "items_commonid"}));
}
// `theme_id` comes first, so a row carrying both a theme id and an article id is known by its
// theme id. Ids from the two hubs can then be compared with one function.
std::string post_id(const json& record) {
    return text_of(first_with_text(record, {"theme_id", "article_id", "post_id", "id"}));
}

// Takes arrays and objects alike, since iterating an object visits its values. There is no type
// check: null gives an empty list, but a plain value would come back as a single record.
std::vector<json> records_of(const json& list) {
    std::vector<json> records;
    for (const auto& record : list) records.push_back(record);
    return records;
}

class MyPostsTest : public SandboxTest {
  protected:
    // The key is left out of the body altogether when empty, rather than sent as an empty string.
    // Refusals still arrive with status 200, so callers check `code`.
    json post_json(const std::string& method, const json& params, const std::string& key) const {
        json body{{"ra", 1}, {"params", params}};
        if (!key.empty()) body["key"] = key;
        const auto reply = post_json_text("/v1/" + method, body.dump());
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.parsed();
    }

    std::vector<json> own_listings(const std::string& key) const {
        const auto data = call_ok("member_personal_store/used_list", {{"key", key}});
        // This list is keyed like an object rather than sent as an array. The check is not fatal,
        // so the records are still read and later checks still report.
        EXPECT_TRUE(data["items_list"].is_object());
        return records_of(data["items_list"]);
    }

    // Asks for up to 100 rows so that the tests can compare list sizes before and after a delete
    // without paging getting in the way.
    std::vector<json> list_of(const std::string& method, const std::string& key) const {
        return records_of(call_ok(method, {{"key", key}, {"limit", "100"}})["items_list"]);
    }

    // Null means that the member doesn't own the listing or no longer has it. The tests compare
    // against that directly.
    json own_listing(const std::string& key, const std::string& id) const {
        for (const auto& record : own_listings(key)) {
            if (listing_id(record) == id) return record;
        }
        return nullptr;
    }

    // A listing of the member's on sale, with its common id as given.
    json listing_on_sale(const std::string& key) const {
        // Returns the first match in list order, with its fields untouched, so callers have to
        // read it through first_with_text. When nothing is on sale the failure is recorded and
        // null is returned.
        for (const auto& record : own_listings(key)) {
            if (text_of(first_with_text(record, {"personal_trade_status", "trade_status"})) ==
                "available")
                return record;
        }
        ADD_FAILURE() << "no listing on sale";
        return nullptr;
    }

    // With the latest first, a listing just bumped has to be at index 0. That makes this the check
    // that a bump reached the market.
    json market_first() const {
        return call_ok("used_home/items_list", {{"sort", "latest"}})["items_list"][0];
    }

    json board_first() const {
        return call_ok("neighborhood_hub/section_feed", {{"section", "life"}})["lists"][0];
    }

    // The same place in every form an edit sends: ids, separate names, and full texts in Chinese
    // and Korean. The service shows it in short as "延吉 公园区", without the province and the
    // prefecture, and the edit tests look for exactly that.
    static json place_fields() {
        // Yanji, district 公园区.
        return {{"area_id", 45061},
                {"city_id", 1674},
                {"province_id", 7},
                {"province", "吉林"},
                {"city", "延边"},
                {"area", "延吉"},
                {"area_info", "吉林 延边 延吉 公园区"},
                {"address", "吉林 延边 延吉 公园区"},
                {"addressinfo", "吉林 延边 延吉 公园区"},
                {"location", "지린성 연변 연길 공원구"},
                {"region_text", "지린성 연변 연길 공원구"},
                {"fullAddress", "지린성 연변 연길 공원구"}};
    }
};

TEST_F(MyPostsTest, ListsTheMembersOwnPostsInEveryForm) {
    const auto key = sign_in(kSeller);
    const auto listings = own_listings(key);
    std::set<std::string> statuses;
    bool alternative = false;
    for (const auto& record : listings) {
        // Collected over all rows and compared as a whole: each of the five statuses has to occur
        // at least once, and no other may.
        statuses.insert(
            text_of(first_with_text(record, {"personal_trade_status", "trade_status"})));
        EXPECT_FALSE(text_of(first_with_text(record, {"items_body", "body"})).empty())
            << record.dump();
        EXPECT_FALSE(
            text_of(first_with_text(record, {"sort_time", "personal_bump_time", "items_addtime"}))
                .empty());
        // True once some row uses the second set of field names, which proves that the listings
        // really come in more than one form.
        alternative = alternative || (record.contains("title") && record.contains("trade_status"));
    }
    EXPECT_EQ(statuses,
              (std::set<std::string>{"available", "reserved", "paused", "sold", "completed"}));
    EXPECT_TRUE(alternative);

    const auto posts = list_of("member_community_hub/my_posts", key);
    std::set<std::string> names;
    for (const auto& record : posts) {
        // Gathers the names used by all the posts together, since no single row has to carry every
        // one of them.
        for (const auto& [name, value] : record.items()) names.insert(name);
    }
    for (const char* name : {"theme_id", "theme_name", "title", "article_id"}) {
        EXPECT_TRUE(names.contains(name)) << name;
    }
    // Fatal, because posts.back() is used below and the list must not be empty there.
    ASSERT_EQ(posts.size(), 3u);  // two board posts and the life post the hub lists with them

    const auto life =
        call_ok("member_neighborhood_hub/my_life_posts", {{"key", key}, {"limit", "100"}});
    EXPECT_TRUE(life["items_list"].is_object());
    for (const auto& record : records_of(life["items_list"])) {
        // The last row of the first list is a life post shown among the board posts. It must not
        // be in the life hub's own list as well, or the member would see it twice.
        EXPECT_NE(post_id(record), post_id(posts.back())) << "listed by both hubs";
    }

    // Another member sees only their own.
    const auto other = sign_in(kOther);
    EXPECT_EQ(list_of("member_community_hub/my_posts", other).size(), 1u);
    for (const auto& record : own_listings(other)) {
        EXPECT_EQ(own_listing(key, listing_id(record)), nullptr);
    }
}

TEST_F(MyPostsTest, ListingChangesShowOnTheMarket) {
    const auto key = sign_in(kSeller);
    const auto listing = listing_on_sale(key);
    const auto id = listing_id(listing);
    // Kept apart from the row's own id, because the calls below send both.
    const auto common = text_of(first_with_text(listing, {"items_commonid", "common_id"}));

    EXPECT_EQ(call_ok("member_personal_store/bump_items",
                      {{"key", key}, {"items_commonid", common}, {"items_id", id}})
                  .is_object(),
              true);
    EXPECT_EQ(text_of(market_first()["items_id"]), id);
    // Not again within four hours.
    EXPECT_EQ(call("member_personal_store/bump_items",
                   {{"key", key}, {"items_commonid", common}, {"items_id", id}})["code"],
              429);

    // Pausing comes after the bump checks, which need the listing on sale. The detail page still
    // opens for a paused listing and shows the new status.
    call_ok(
        "member_personal_store/update_trade_status",
        {{"key", key}, {"items_commonid", common}, {"items_id", id}, {"trade_status", "paused"}});
    const auto detail = call_ok("used_home/items_detail", {{"items_id", id}});
    EXPECT_EQ(detail["items_info"]["personal_trade_status"], "paused");
    EXPECT_EQ(call("member_personal_store/update_trade_status",
                   {{"key", key}, {"items_id", id}, {"trade_status", "gone"}})["code"],
              400);
    // The listing was bumped moments ago, yet the answer is 400 and not 429, so this refusal is
    // not about the waiting time.
    EXPECT_EQ(call("member_personal_store/bump_items",
                   {{"key", key}, {"items_commonid", ""}, {"items_id", id}})["code"],
              400);

    const auto edited = post_json(
        "member_personal_store/edit_items_basic",
        [&] {
            // Built inside a lambda because update() changes the object in place and returns
            // nothing, so it can't be chained within the call's arguments.
            auto params = place_fields();
            params.update({{"items_commonid", common},
                           {"items_id", id},
                           {"title", "改过的标题"},
                           {"body", "改过的正文"},
                           {"price", 25.5}});
            return params;
        }(),
        key);
    EXPECT_EQ(edited["code"], 0) << edited.dump();
    const auto info = call_ok("used_home/items_detail", {{"items_id", id}})["items_info"];
    EXPECT_EQ(info["items_name"], "改过的标题");
    EXPECT_EQ(info["personal_region_text"], "延吉 公园区");
    // The form of the price depends on the listing's id: an id divisible by 3, such as 9, shows
    // "25.5", while 10 shows "25.50". The id therefore has to be numeric.
    EXPECT_EQ(text_of(info["items_price"]), std::stoll(id) % 3 == 0 ? "25.5" : "25.50");

    EXPECT_EQ(post_json("member_personal_store/delete_items",
                        {{"items_commonid", common}, {"items_id", id}}, key)["code"],
              0);
    // A deleted listing has to be gone for everyone, so both the public detail page and the
    // member's own list are checked.
    EXPECT_NE(call("used_home/items_detail", {{"items_id", id}})["code"], 0);
    EXPECT_EQ(own_listing(key, id), nullptr);
}

TEST_F(MyPostsTest, RefusesWhatIsNotTheMembersOrNotWellFormed) {
    const auto seller = sign_in(kSeller);
    const auto listing = listing_on_sale(seller);
    const auto id = listing_id(listing);
    const auto other = sign_in(kOther);
    // The item id alone is enough to find the listing, so the refusal is about who owns it and not
    // about a missing field.
    EXPECT_EQ(call("member_personal_store/bump_items", {{"key", other}, {"items_id", id}})["code"],
              403);
    EXPECT_EQ(post_json("member_personal_store/delete_items", {{"items_id", id}}, other)["code"],
              403);
    // The owner is right, but the common id doesn't belong to this listing. The pair has to match.
    EXPECT_EQ(call("member_personal_store/bump_items",
                   {{"key", seller}, {"items_commonid", "1"}, {"items_id", id}})["code"],
              400);
    auto params = place_fields();
    params.update({{"items_id", id}, {"title", "x"}, {"body", "y"}, {"price", -1}});
    EXPECT_EQ(post_json("member_personal_store/edit_items_basic", params, seller)["code"], 400);
    // The price is put right before the area is spoiled, so that the second refusal can only come
    // from the unknown area.
    params["price"] = 1;
    params["area_id"] = 999999;
    EXPECT_EQ(post_json("member_personal_store/edit_items_basic", params, seller)["code"], 400);

    const auto posts = list_of("member_community_hub/my_posts", seller);
    // The front row is a board post and the back row is the life post, so each hub's delete is
    // tried on a post of its own kind by someone who didn't write it.
    EXPECT_EQ(post_json("member_community_hub/delete_post", {{"theme_id", post_id(posts.front())}},
                        other)["code"],
              403);
    EXPECT_EQ(post_json("member_neighborhood_hub/delete_life",
                        {{"article_id", post_id(posts.back())}}, other)["code"],
              403);
}

TEST_F(MyPostsTest, PostChangesShowOnTheBoardAndTheHub) {
    const auto key = sign_in(kSeller);
    const auto life = list_of("member_neighborhood_hub/my_life_posts", key);
    // Fatal, because back() on an empty list is undefined.
    ASSERT_FALSE(life.empty());
    const auto article = post_id(life.back());

    EXPECT_EQ(
        post_json("member_neighborhood_hub/bump_life", {{"article_id", article}}, key)["code"], 0);
    // The life post is checked on the public board and not in the member's own list. A second bump
    // straight after it has to wait and gives 429.
    EXPECT_EQ(text_of(first_with_text(board_first(), {"id", "article_id"})), article);
    EXPECT_EQ(
        post_json("member_neighborhood_hub/bump_life", {{"article_id", article}}, key)["code"],
        429);

    auto params = place_fields();
    params.update(
        {{"article_id", article}, {"class_id", 0}, {"title", "新标题"}, {"body", "新正文"}});
    EXPECT_EQ(post_json("member_neighborhood_hub/update_life", params, key)["code"], 0);
    // The post is still first after the edit, so the new title and place can be read from the top
    // of the board. This depends on the bump above.
    const auto first = board_first();
    EXPECT_EQ(text_of(first_with_text(first, {"title", "article_title"})), "新标题");
    EXPECT_EQ(text_of(first_with_text(first, {"place", "location", "area_info"})), "延吉 公园区");

    EXPECT_EQ(
        post_json("member_neighborhood_hub/delete_life", {{"article_id", article}}, key)["code"],
        0);
    // Another post has taken the top place, and the member's list is exactly one shorter than
    // before.
    EXPECT_NE(text_of(first_with_text(board_first(), {"id", "article_id"})), article);
    EXPECT_EQ(list_of("member_neighborhood_hub/my_life_posts", key).size(), life.size() - 1);

    const auto theme = post_id(list_of("member_community_hub/my_posts", key).front());
    EXPECT_EQ(post_json("member_community_hub/bump_post", {{"theme_id", theme}}, key)["code"], 0);
    EXPECT_EQ(post_json("member_community_hub/bump_post", {{"theme_id", theme}}, key)["code"], 429);
    params = place_fields();
    params.update({{"theme_id", theme}, {"title", "改名"}, {"body", "内容"}});
    EXPECT_EQ(post_json("member_community_hub/edit_post", params, key)["code"], 0);
    // Read again after the edit. The bumped post is at the front, so its id is checked first and
    // then its new title. The size of this list is also what the final delete is measured against.
    const auto posts = list_of("member_community_hub/my_posts", key);
    const auto edited = posts.front();
    EXPECT_EQ(post_id(edited), theme);
    EXPECT_EQ(text_of(first_with_text(edited, {"title", "theme_name"})), "改名");
    // Converted through text because the field may come as a number or a string. It is above zero
    // here because the post has just been bumped.
    EXPECT_GT(std::stoll(text_of(edited["next_bump_time"])), 0);
    EXPECT_EQ(post_json("member_community_hub/delete_post", {{"theme_id", theme}}, key)["code"], 0);
    EXPECT_EQ(list_of("member_community_hub/my_posts", key).size(), posts.size() - 1);
}

}  // namespace
}  // namespace sandbox::testing
