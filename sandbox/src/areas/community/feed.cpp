// neighborhood_hub/section_feed and neighborhood_hub/life_detail: anyone may read the board.
#include <algorithm>

#include "areas/auth/members.h"
#include "areas/community/community_area.h"
#include "areas/community/posts.h"

namespace sandbox::community {

namespace {

using nlohmann::json;

// Answers the board's list and the detail of one post. section_feed checks each parameter before
// it queries, gathers them in a FeedQuery for find_posts and turns the posts found into short
// records; life_detail counts a view and answers the full record. Both pass viewer_id to the
// lookup and share post_record, which a flag switches between the two sizes.
constexpr PagingRule kPaging{.default_size = 20};

// The categories keyed by their id, as the service lists them.
json class_list(Db& db, bool korean) {
    // An object from the start, so a board without categories gives {} and not null. Ids are text
    // both as key and as class_id.
    json classes = json::object();
    auto rows = db.prepare("SELECT id, name_zh, name_ko FROM community_classes ORDER BY id");
    while (rows.step()) {
        const auto id = std::to_string(rows.int64(0));
        classes[id] = {{"class_id", id}, {"class_name", korean ? rows.text(2) : rows.text(1)}};
    }
    return classes;
}

MethodResult section_feed(CallContext& context) {
    const auto& params = context.params;
    // A missing section passes as "life"; only a different value is refused.
    if (const auto section = params.get_trimmed("section"); section && *section != "life") {
        return fail(kBadRequest, "unknown section: " + *section);
    }

    FeedQuery query;
    if (auto error = read_page(params, kPaging, query.page)) return fail(kBadRequest, *error);
    if (const auto class_id = params.get_trimmed("class_id")) {
        query.class_id = whole_number(*class_id);
        if (!query.class_id) return fail(kBadRequest, "invalid class_id: " + *class_id);
    }
    query.keyword = params.get_trimmed("keyword");
    // This filters which posts are found; the language of the category names is decided separately
    // by wants_korean.
    if (const auto lang = params.get_trimmed("content_lang")) {
        if (*lang != "zh" && *lang != "ko") {
            return fail(kBadRequest, "content_lang must be zh or ko: " + *lang);
        }
        query.content_lang = *lang;
    }

    const bool korean = wants_korean(context);
    const auto page = find_posts(context.db, query, viewer_id(context));
    json lists = json::array();
    for (const auto& post : page.posts) {
        lists.push_back(post_record(post, korean, context.origin, /*detail=*/false));
    }
    // class_list joins this below whenever class_id is absent, even if a keyword or content_lang
    // narrows the posts.
    json data{{"lists", lists}};
    // The category row comes with the unfiltered board only.
    if (!query.class_id) data["class_list"] = class_list(context.db, korean);

    // The total comes from find_posts, not from the length of this page's list.
    return ok_page_of(std::move(data), query.page, page.total);
}

MethodResult life_detail(CallContext& context) {
    const auto id_text = context.params.get_trimmed("article_id");
    if (!id_text) return missing_parameter("article_id");
    const auto id = whole_number(*id_text);
    if (!id) return fail(kBadRequest, "invalid article_id: " + *id_text);
    if (!post_exists(context.db, *id)) return fail(kNotFound, "the post does not exist");

    // Runs after the existence check and before the post is read, so the record's views include
    // this visit. The visit also counts for posts answered without article_info, such as id 101
    // (101 % 6 = 5).
    context.db.prepare("UPDATE community_posts SET views = views + 1 WHERE id = ?", *id).run();
    const auto post = find_post(context.db, *id, viewer_id(context));
    // Some posts come without article_info (the client keeps the record it listed, which for
    // this record form already carries the whole text).
    if (*id % 6 == 5) return ok({{"article_id", std::to_string(*id)}});
    // The dereference relies on the post_exists check above.
    return ok({{"article_info",
                post_record(*post, wants_korean(context), context.origin, /*detail=*/true)}});
}

}  // namespace

void add_feed_methods(MethodRegistry& registry) {
    registry.add("neighborhood_hub", "section_feed", Access::kAnyone, section_feed);
    registry.add("neighborhood_hub", "life_detail", Access::kAnyone, life_detail);
}

}  // namespace sandbox::community
