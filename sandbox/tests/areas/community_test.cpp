// The community area: the board's feed with categories, search and paging, a post's detail and
// comments, likes and comments of members kept across a restart, and the answers to visitors
// and to bad parameters.
#include <algorithm>
#include <functional>
#include <limits>
#include <set>

#include "sandbox_fixture.h"

namespace sandbox::testing {
namespace {

// "As a number": numbers given as text read as numbers.
long long number_of(const json& value) {
    // The kinds are tried in turn, and whatever fits none of them, such as null, a list or an
    // empty text, counts as 0. A number with a fraction is cut to its whole part. Text goes to
    // std::stoll, which reads leading digits ("12" gives 12) and throws on text such as "abc",
    // ending the test that asked.
    if (value.is_number()) return value.get<long long>();
    // The JSON library does not class a boolean as a number, so true and false need a branch of
    // their own.
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    // std::stoll throws on an empty text, so that case is kept away from it and falls through to
    // 0.
    if (value.is_string() && !value.get<std::string>().empty()) {
        return std::stoll(value.get<std::string>());
    }
    return 0;
}

// The feed mixes records with short and with prefixed field names, so this and the next readers
// hand over both names of a field. Checks written with them hold for either form.
std::string post_id(const json& post) { return text_of(first_of(post, {"id", "article_id"})); }
std::string title_of(const json& post) {
    return text_of(first_of(post, {"title", "article_title"}));
}
long long likes_of(const json& post) {
    return number_of(first_of(post, {"like_count", "article_like_count"}));
}
// Going through number_of lets true, 1 and "1" all count as liked, and false, 0 and "" as not
// liked.
bool liked_of(const json& post) { return number_of(first_of(post, {"liked", "viewer_liked"})) > 0; }

// A list given as an array or as an object keyed by id.
std::vector<json> records_of(const json& list) {
    std::vector<json> records;
    // Looping over a JSON object gives its values, not its keys, so both shapes end as the same
    // plain list. A null or a single value gives an empty list.
    if (list.is_array() || list.is_object()) {
        for (const auto& record : list) records.push_back(record);
    }
    return records;
}

// Looking at single bytes is enough, because UTF-8 continuation bytes lie in 80 to BF and cannot
// be taken for these lead bytes. The character U+AC00, for example, is EA B0 80 and matches on its
// first byte. The loop variable must be unsigned: where plain char is signed, bytes from 80 up are
// negative and would never match.
bool has_hangul(const std::string& text) {
    // U+AC00..U+D7AF in UTF-8: lead bytes EA to ED.
    for (unsigned char c : text) {
        if (c >= 0xEA && c <= 0xED) return true;
    }
    return false;
}

// The range does not overlap the one in has_hangul, so a title in both scripts answers true to
// both functions. U+4E2D, for example, is E4 B8 AD and counts here only.
bool has_ideograph(const std::string& text) {
    // U+4E00..U+9FFF in UTF-8: lead bytes E4 to E9.
    for (unsigned char c : text) {
        if (c >= 0xE4 && c <= 0xE9) return true;
    }
    return false;
}

// Requests for the tests of the board. get_call and post_json return the envelope with only the
// HTTP status checked, so a test can also look at refusals; comments and detail expect code 0
// besides. These checks are EXPECT and not ASSERT, since ASSERT cannot be used in a function that
// returns a value, so a test goes on after one fails.
class CommunityTest : public SandboxTest {
  protected:
    // The whole envelope of a GET, as the client's apiGet and apiGetPage send it.
    json get_call(const std::string& method, const httplib::Params& query) const {
        const auto reply =
            reply_of(client()->Get(("/v1/" + method).c_str(), query, httplib::Headers{}));
        // The status is 200 for refusals too: the outcome of a call travels in the envelope's
        // code, which is the caller's to check.
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.parsed();
    }

    // The whole envelope of a JSON post, as the client's apiPostJson sends it.
    json post_json(const std::string& method, const json& params, const std::string& key) const {
        json body{{"ra", 1}, {"params", params}};
        // A visitor's call has no key field at all, rather than an empty one.
        if (!key.empty()) body["key"] = key;
        const auto reply = post_json_text("/v1/" + method, body.dump());
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.parsed();
    }

    // The query is taken by value, so the additions stay out of the caller's copy. httplib::Params
    // can hold one name several times and emplace does not replace, so a caller that passed its
    // own section, locale or lang would send two of them. The code is left to the caller.
    json feed(httplib::Params query) const {
        query.emplace("section", "life");
        query.emplace("locale", "zh-Hans");
        query.emplace("lang", "zh-Hans");
        return get_call("neighborhood_hub/section_feed", query);
    }

    // With 50 to a page, the 51st comment of a post is the first of page 2.
    json comments(const std::string& id, int page = 1) const {
        const auto envelope =
            get_call("neighborhood_hub/comment_list", {{"target_type", "life"},
                                                       {"target_id", id},
                                                       {"curpage", std::to_string(page)},
                                                       {"limit", "50"}});
        EXPECT_EQ(envelope["code"], 0) << envelope.dump();
        return envelope;
    }

    // The comment records of an answer, wherever the answer puts them.
    static std::vector<json> comment_records(const json& data) {
        // Takes the envelope's data and steps one level further down only if that holds an object
        // named data of its own. Both branches refer to existing values, so nothing is copied.
        const json& inner = data.contains("data") && data["data"].is_object() ? data["data"] : data;
        // The first name present decides, even if its list is empty; the later names are then not
        // looked at.
        for (const char* name : {"comment_list", "comments", "list"}) {
            if (inner.contains(name)) return records_of(inner[name]);
        }
        // An answer with none of the names reads as no comments, so callers notice it through the
        // sizes they expect.
        return {};
    }

    // Without a key the post is read as a visitor, with one as that member; the likes test
    // compares the two. Only article_info is returned, so posts whose detail comes without it have
    // to be read through get_call.
    json detail(const std::string& id, const std::string& key = "") const {
        httplib::Params query{{"article_id", id}, {"locale", "ko"}, {"lang", "ko"}};
        if (!key.empty()) query.emplace("key", key);
        const auto envelope = get_call("neighborhood_hub/life_detail", query);
        EXPECT_EQ(envelope["code"], 0) << envelope.dump();
        return envelope["data"]["article_info"];
    }

    // The only post the keyword finds.
    json post_found_by(const std::string& keyword) const {
        // The list is copied on purpose: the envelope returned by feed is a temporary that is gone
        // after this statement, and a reference into it would dangle.
        const auto posts = feed({{"keyword", keyword}})["data"]["lists"];
        EXPECT_EQ(posts.size(), 1u) << keyword;
        // An empty result gives null instead of reading a first element that is not there.
        return posts.empty() ? json() : posts[0];
    }
};

TEST_F(CommunityTest, PagesOfThirtyCoverTheWholeBoardOnce) {
    // The reply's total counts the whole board, not just the 520 new posts. If it is absent the
    // default 0 fails the next check.
    const auto added = control("/sandbox/community/generate", {{"count", 520}});
    const long long total = added.value("total", 0LL);
    // 620 less the 520 generated means at least 100 posts were there before.
    ASSERT_GE(total, 620);
    // Division rounded up: 620 posts give 649 / 30 = 21 pages, while 600 give 629 / 30 = 20 with
    // no empty page after them.
    const long long pages = (total + 29) / 30;

    // These two live outside the page loop, so a repeated post or a break in the order is also
    // noticed where one page meets the next.
    std::set<std::string> seen;
    long long previous_time = std::numeric_limits<long long>::max();
    for (long long page = 1; page <= pages; ++page) {
        const auto envelope = feed({{"curpage", std::to_string(page)}, {"limit", "30"}});
        ASSERT_EQ(envelope["code"], 0) << envelope.dump();
        EXPECT_EQ(envelope["page_total"], pages) << "page " << page;
        EXPECT_EQ(envelope["hasmore"], page < pages) << "page " << page;
        const auto& posts = envelope["data"]["lists"];
        // The last page holds the remainder: 620 posts on 21 pages leave 620 - 600 = 20. When the
        // total is a multiple of 30 the formula gives a full 30, not 0.
        EXPECT_EQ(posts.size(), page < pages ? 30u : static_cast<size_t>(total - 30 * (pages - 1)))
            << "page " << page;
        for (const auto& post : posts) {
            EXPECT_TRUE(seen.insert(post_id(post)).second) << "listed twice: " << post.dump();
            const auto time =
                number_of(first_of(post, {"sort_time", "created_at", "article_publish_time"}));
            // Equal times are allowed, so posts of the same moment may stand in either order.
            EXPECT_LE(time, previous_time) << "not newest first: " << post.dump();
            previous_time = time;
        }
    }
    // Since no id came twice, an equal count means that no post was left out.
    EXPECT_EQ(static_cast<long long>(seen.size()), total);

    // A page past the end is an empty answer and not an error, unlike page 0.
    const auto beyond = feed({{"curpage", std::to_string(pages + 1)}, {"limit", "30"}});
    EXPECT_TRUE(beyond["data"]["lists"].empty());
    EXPECT_EQ(beyond["hasmore"], false);
}

TEST_F(CommunityTest, CategoriesSearchAndLanguageNarrowTheFeed) {
    // The unfiltered feed is the measure for the filters below: with the same limit of 100, each
    // must list fewer posts than this.
    const auto all = feed({{"limit", "100"}});
    const auto& classes = all["data"]["class_list"];
    ASSERT_TRUE(classes.is_object()) << all.dump();
    // The eight of the seeded posts and the class of posts published from the desktop.
    EXPECT_EQ(classes.size(), 9u);
    EXPECT_EQ(classes["3"]["class_name"], "宠物");
    EXPECT_EQ(classes["22"]["class_name"], "邻里生活");

    // One filter and the condition that each listed post must meet. Only the last row sets some to
    // false, because its keyword must find nothing.
    struct Case {
        const char* name;
        httplib::Params query;
        std::function<bool(const json&)> holds;
        bool some = true;  // the filter finds something
    };
    // Most rows check the field they filter on. The keyword that names a category is different: it
    // is Korean, while class 3 is listed above under a Chinese name, and it must bring only posts
    // of class 3 whatever their titles say. So a search has to match category names as well as
    // titles.
    const Case cases[] = {
        {"category",
         {{"class_id", "3"}},
         [](const json& post) { return text_of(post["class_id"]) == "3"; }},
        {"keyword in titles",
         {{"keyword", "冷面馆"}},
         [](const json& post) { return title_of(post).find("冷面馆") != std::string::npos; }},
        {"keyword naming a category",
         {{"keyword", "반려동물"}},
         [](const json& post) { return text_of(post["class_id"]) == "3"; }},
        {"category and keyword",
         {{"class_id", "6"}, {"keyword", "钥匙"}},
         [](const json& post) {
             // Both halves are required, since a category and a keyword given together must narrow
             // the feed together.
             return text_of(post["class_id"]) == "6" &&
                    title_of(post).find("钥匙") != std::string::npos;
         }},
        {"Korean posts",
         {{"content_lang", "ko"}},
         [](const json& post) { return has_hangul(title_of(post)); }},
        {"Chinese posts",
         {{"content_lang", "zh"}},
         [](const json& post) { return has_ideograph(title_of(post)); }},
        {"nothing found", {{"keyword", "zzz-nowhere"}}, [](const json&) { return false; }, false},
    };
    for (const auto& c : cases) {
        // The table is const, so the limit goes into a copy. feed adds its own parameters to yet
        // another copy, which keeps the later questions about class_id and content_lang to what
        // the row asked for.
        auto query = c.query;
        query.emplace("limit", "100");
        const auto envelope = feed(query);
        ASSERT_EQ(envelope["code"], 0) << c.name << envelope.dump();
        const auto& posts = envelope["data"]["lists"];
        EXPECT_EQ(!posts.empty(), c.some) << c.name;
        // Catches a filter that is ignored, even if the posts it lists happen to meet the
        // condition.
        EXPECT_LT(posts.size(), all["data"]["lists"].size()) << c.name;
        for (const auto& post : posts) EXPECT_TRUE(c.holds(post)) << c.name << ": " << post.dump();
        // A filtered category answer leaves the category row out.
        EXPECT_EQ(envelope["data"].contains("class_list"), !query.contains("class_id")) << c.name;
        // Posts written in both scripts are listed for either language.
        if (query.contains("content_lang")) {
            // The row's own condition would also pass if each post were filed under a single
            // language. This asks for at least one title in both scripts in either answer.
            EXPECT_TRUE(std::any_of(posts.begin(), posts.end(), [](const json& post) {
                return has_hangul(title_of(post)) && has_ideograph(title_of(post));
            })) << c.name;
        }
        if (!c.some) {
            // An empty result has 0 pages, not one empty page.
            EXPECT_EQ(envelope["page_total"], 0);
            EXPECT_EQ(envelope["hasmore"], false);
        }
    }
}

TEST_F(CommunityTest, FeedMixesTheRecordFormsAndServesItsPictures) {
    const auto posts = feed({{"limit", "100"}})["data"]["lists"];
    // Collects each form once, however many posts use it, and the count at the end shows whether
    // all six turned up.
    std::set<std::string> forms;
    std::string picture;
    for (const auto& post : posts) {
        if (post.contains("article_title")) forms.insert("article_title");
        if (post.contains("title")) forms.insert("title");
        // value() with a null default keeps absent fields harmless: null is neither text nor a
        // list, so the form is simply not noted.
        if (post.value("article_like_count", json()).is_string()) forms.insert("count as text");
        if (post.value("images", json()).is_array() && !post["images"].empty()) {
            forms.insert("images as URLs");
            // Overwritten by each such post, so the last one supplies the picture fetched below.
            picture = post["images"][0];
        }
        if (post.value("image_list", json()).is_array()) forms.insert("images as records");
        // An empty text stands in the field but names no picture, so it does not count as a form.
        if (post.value("article_images", json()).is_string() && post["article_images"] != "") {
            forms.insert("image as text");
        }
    }
    EXPECT_EQ(forms.size(), 6u) << json(forms).dump();

    ASSERT_FALSE(picture.empty());
    // The record holds a full address, while get takes a path on the sandbox, so the part before
    // the files folder is cut off.
    const auto path = picture.substr(picture.find("/sandbox/files/"));
    const auto image = get(path);
    EXPECT_EQ(image.status, 200);
    EXPECT_EQ(image.content_type, "image/png");
    // The eight bytes that open every PNG file.
    EXPECT_EQ(image.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // A PNG ends with the chunk name IEND and a four-byte checksum, so the name begins eight bytes
    // before the end. Finding it there shows that the picture arrived to its last byte.
    EXPECT_EQ(image.body.substr(image.body.size() - 8, 4), "IEND");
}

TEST_F(CommunityTest, SomeDetailsComeWithoutArticleInfo) {
    // Only posts whose listed record already holds the whole text (ids 5, 11, ...).
    for (const auto& [id, has_info] : {std::pair{"4", true}, std::pair{"5", false},
                                       std::pair{"8", true}, std::pair{"11", false}}) {
        // Asked through get_call because detail() would reach for article_info, which is exactly
        // what two of these answers leave out.
        const auto envelope = get_call("neighborhood_hub/life_detail", {{"article_id", id}});
        ASSERT_EQ(envelope["code"], 0) << id << " " << envelope.dump();
        EXPECT_EQ(envelope["data"].contains("article_info"), has_info) << id;
    }
}

TEST_F(CommunityTest, DetailAndCommentsOfALongThread) {
    const auto post = post_found_by("邻里群");
    const auto id = post_id(post);
    const auto info = detail(id);
    EXPECT_EQ(post_id(info), id);
    // The feed and the detail may name their fields differently, but both must give the same post.
    EXPECT_EQ(title_of(info), title_of(post));
    const auto body = text_of(first_of(info, {"body", "content", "article_content"}));
    // The tag is part of the search text, so a body stripped of its markup or escaped would fail.
    EXPECT_NE(body.find("<p>群主电话 13904437788"), std::string::npos) << body;

    const auto first = comments(id, 1);
    const auto second = comments(id, 2);
    EXPECT_EQ(first["hasmore"], true);
    // Two pages of 50 mean that the thread has between 51 and 100 comments.
    EXPECT_EQ(first["page_total"], 2);
    EXPECT_EQ(second["hasmore"], false);
    const auto page_one = comment_records(first["data"]);
    const auto page_two = comment_records(second["data"]);
    EXPECT_EQ(page_one.size(), 50u);
    // The count shown with the post must equal what the pages really list: with 12 comments on the
    // second page it would have to be 62.
    EXPECT_EQ(
        page_one.size() + page_two.size(),
        static_cast<size_t>(number_of(first_of(info, {"comment_count", "article_comment_count"}))));
    std::set<std::string> ids;
    for (const auto& comment : page_one) {
        ids.insert(text_of(first_of(comment, {"comment_id", "reply_id", "id"})));
        EXPECT_NE(text_of(first_of(comment, {"content", "comment_content", "reply_content"})), "")
            << comment.dump();
        EXPECT_NE(text_of(first_of(comment, {"display_time", "created_at_text"})), "");
    }
    for (const auto& comment : page_two) {
        // Page one's ids are already in the set, so a comment that shows up again on page two
        // fails to go in.
        EXPECT_TRUE(ids.insert(text_of(first_of(comment, {"comment_id", "reply_id", "id"}))).second)
            << "on both pages: " << comment.dump();
    }
}

TEST_F(CommunityTest, MemberLikesAndCommentsSurviveARestart) {
    const auto token = sign_in("13912345601");
    ASSERT_FALSE(token.empty());
    const auto post = post_found_by("快递单号");
    const auto id = post_id(post);
    // Taken before anything is liked, so the later checks rest on the difference and not on a
    // fixed number of likes.
    const auto likes = likes_of(detail(id));
    // The calls below send the id as a number, though records are read with it as text.
    const auto target = std::stoll(id);

    for (int twice = 0; twice < 2; ++twice) {  // liking again changes nothing
        const auto envelope =
            post_json("member_neighborhood_hub/toggle_like",
                      {{"target_type", "life"}, {"target_id", target}, {"liked", 1}}, token);
        EXPECT_EQ(envelope["code"], 0) << envelope.dump();
    }
    EXPECT_TRUE(liked_of(detail(id, token)));
    EXPECT_FALSE(liked_of(detail(id)));  // a visitor has not liked it
    // One more and not two: the second call found the like already set.
    EXPECT_EQ(likes_of(detail(id)), likes + 1);

    // Several thousand characters of mixed text and markup, kept as written.
    std::string long_comment = "  <p>第一段 &amp; 첫 문단</p>\n";
    while (long_comment.size() < 9000) long_comment += "延吉 연길 13904431234 长评论 긴 댓글. ";
    // The text begins with two spaces, ends with one and contains tags, an entity and a line
    // break, so trimming or escaping anywhere on the way would change it. Its length is counted in
    // bytes, at least 9000; the Chinese and Korean characters take three each.
    const auto added = post_json("member_neighborhood_hub/add_comment",
                                 {{"target_type", "life"},
                                  {"target_id", target},
                                  {"content", long_comment},
                                  {"parent_id", 0},
                                  {"root_id", 0}},
                                 token);
    ASSERT_EQ(added["code"], 0) << added.dump();

    restart();

    // The token from before the restart is used again, so the sign-in has to outlast it as well as
    // the like.
    EXPECT_TRUE(liked_of(detail(id, token)));
    EXPECT_EQ(likes_of(detail(id)), likes + 1);
    // Only the first page of 50 is read, so the new comment has to be on it.
    const auto listed = comment_records(comments(id)["data"]);
    const auto found = std::find_if(listed.begin(), listed.end(), [&](const json& comment) {
        return text_of(first_of(comment, {"content", "comment_content", "reply_content"})) ==
               long_comment;
    });
    // ASSERT stops the test here, because the next check reads through found and the end of the
    // list cannot be read.
    ASSERT_NE(found, listed.end()) << "the long comment is not listed whole";
    // The member's name ends in the last four digits of the number signed in with, 5601.
    EXPECT_EQ(text_of(first_of(*found, {"nickname", "member_truename", "member_name"})),
              "用户5601");

    const auto unliked =
        post_json("member_neighborhood_hub/toggle_like",
                  {{"target_type", "life"}, {"target_id", target}, {"liked", 0}}, token);
    EXPECT_EQ(unliked["code"], 0) << unliked.dump();
    EXPECT_FALSE(liked_of(detail(id, token)));
    // Taking the like back returns the count to where it began, so neither the repeated like nor
    // the restart left anything behind.
    EXPECT_EQ(likes_of(detail(id)), likes);
}

TEST_F(CommunityTest, BadParametersAreAnsweredWithAnError) {
    // The table mixes open methods with member methods. All are called with this token, so the
    // member rows test their parameters and not a missing sign-in.
    const auto token = sign_in("13912345602");
    struct Case {
        const char* name;
        std::string method;
        json params;
        int code;
        const char* error;
    };
    const json life{{"target_type", "life"}};
    // A missing, malformed or unsupported parameter gives 400, and a well-formed id that no post
    // has gives 404. A comment of nothing but blanks counts as missing, although blanks around
    // real text are kept. The message names the parameter and, where a value was sent but not
    // understood, often repeats it.
    const Case cases[] = {
        {"detail without id", "neighborhood_hub/life_detail", json::object(), 400,
         "missing parameter: article_id"},
        {"detail of an unknown post",
         "neighborhood_hub/life_detail",
         {{"article_id", 999999}},
         404,
         "the post does not exist"},
        {"detail of a non-number",
         "neighborhood_hub/life_detail",
         {{"article_id", "abc"}},
         400,
         "invalid article_id: abc"},
        {"comments without id", "neighborhood_hub/comment_list", life, 400,
         "missing parameter: target_id"},
        {"comments of an unknown post",
         "neighborhood_hub/comment_list",
         {{"target_type", "life"}, {"target_id", 999999}},
         404,
         "the post does not exist"},
        {"comments of another kind",
         "neighborhood_hub/comment_list",
         {{"target_type", "goods"}, {"target_id", 1}},
         400,
         "unsupported target_type: goods"},
        {"like of an unknown post",
         "member_neighborhood_hub/toggle_like",
         {{"target_type", "life"}, {"target_id", 999999}, {"liked", 1}},
         404,
         "the post does not exist"},
        {"like without a state",
         "member_neighborhood_hub/toggle_like",
         {{"target_type", "life"}, {"target_id", 1}},
         400,
         "missing parameter: liked"},
        {"like of another state",
         "member_neighborhood_hub/toggle_like",
         {{"target_type", "life"}, {"target_id", 1}, {"liked", 2}},
         400,
         "liked must be 0 or 1"},
        {"comment without id",
         "member_neighborhood_hub/add_comment",
         {{"target_type", "life"}, {"content", "好"}},
         400,
         "missing parameter: target_id"},
        {"blank comment",
         "member_neighborhood_hub/add_comment",
         {{"target_type", "life"}, {"target_id", 1}, {"content", "  \n "}},
         400,
         "missing parameter: content"},
        {"feed page 0",
         "neighborhood_hub/section_feed",
         {{"curpage", 0}},
         400,
         "invalid curpage: 0"},
        {"feed of a category that is not a number",
         "neighborhood_hub/section_feed",
         {{"class_id", "pets"}},
         400,
         "invalid class_id: pets"},
        {"feed of another section",
         "neighborhood_hub/section_feed",
         {{"section", "news"}},
         400,
         "unknown section: news"},
    };
    for (const auto& c : cases) {
        // The methods that the other tests read by GET take their parameters from a JSON post
        // here. post_json still expects HTTP status 200, so the codes 400 and 404 arrive inside an
        // ordinary answer.
        const auto envelope = post_json(c.method, c.params, token);
        EXPECT_EQ(envelope["code"], c.code) << c.name << ": " << envelope.dump();
        // If the answer has no error text, the default "" differs from every expected message and
        // the check fails instead of throwing.
        EXPECT_EQ(envelope["data"].value("error", ""), c.error) << c.name;
    }
}

}  // namespace
}  // namespace sandbox::testing
