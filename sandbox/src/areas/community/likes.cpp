// member_neighborhood_hub/toggle_like: a member sets (liked 1) or clears (liked 0) their like of
// a post. Setting the state it already has changes nothing. member_neighborhood_hub/liked_list:
// the posts the member likes, newest like first, naming each post's type under one of three
// fields; toggle_like takes every type the list gives out.
#include <ctime>

#include "areas/auth/members.h"
#include "areas/community/community_area.h"
#include "areas/community/posts.h"

namespace sandbox::community {

namespace {

using nlohmann::json;

constexpr PagingRule kLikedPaging{.default_size = 20, .max_size = 50};

// The day of the like as the service writes it, in the region's time (UTC+8).
std::string day_text(std::int64_t unix_seconds) {
    const std::time_t local = static_cast<std::time_t>(unix_seconds + 8 * 3600);
    std::tm parts{};
    gmtime_r(&local, &parts);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

// Three record forms, picked by the post's id: the type under target_type, source_type or
// identity ("local_life"), the id under target_id, post_id or id, the picture as a cover, a
// cover_url or the first of a list of image records.
json liked_record(const Post& post, std::int64_t liked_at, const std::string& origin) {
    const auto image = post.images.empty()
                           ? std::string()
                           : public_url(origin, "/sandbox/files/" + post.images.front());
    switch (post.id % 3) {
        case 0:
            return {{"target_type", "life"}, {"target_id", std::to_string(post.id)},
                    {"title", post.title},   {"place", post.place},
                    {"cover", image},        {"favorite_time_text", day_text(liked_at)}};
        case 1:
            return {{"source_type", "life"}, {"post_id", post.id},
                    {"name", post.title},    {"member_name", post.author},
                    {"cover_url", image},    {"updated_at_text", day_text(post.published_at)}};
        default: {
            json images = json::array();
            if (!image.empty()) images.push_back({{"url", image}});
            return {{"identity", "local_life"}, {"id", post.id},
                    {"title", post.title},      {"category_name", post.class_zh},
                    {"images", images},         {"favorite_time_text", day_text(liked_at)}};
        }
    }
}

MethodResult liked_list(CallContext& context) {
    PageRequest page;
    if (auto error = read_page(context.params, kLikedPaging, page))
        return fail(kBadRequest, *error);

    auto count = context.db.prepare("SELECT count(*) FROM community_likes WHERE member_id = ?",
                                    context.member_id);
    count.step();
    const auto total = count.int64(0);

    auto rows = context.db.prepare(
        "SELECT post_id, created_at FROM community_likes WHERE member_id = ?"
        " ORDER BY created_at DESC, post_id DESC LIMIT ? OFFSET ?",
        context.member_id, page.size, page.offset());
    json lists = json::array();
    while (rows.step()) {
        if (const auto post = find_post(context.db, rows.int64(0), context.member_id))
            lists.push_back(liked_record(*post, rows.int64(1), context.origin));
    }
    return ok_page_of({{"lists", lists}}, page, total);
}

MethodResult toggle_like(CallContext& context) {
    const auto target = read_target(context);
    if (target.failure) return *target.failure;

    const auto liked = context.params.get_trimmed("liked");
    if (!liked) return missing_parameter("liked");
    if (*liked != "0" && *liked != "1") return fail(kBadRequest, "liked must be 0 or 1");

    if (*liked == "1") {
        context.db
            .prepare(
                "INSERT OR IGNORE INTO community_likes (post_id, member_id, created_at)"
                " VALUES (?, ?, ?)",
                target.post_id, context.member_id, context.now_ms / 1000)
            .run();
    } else {
        context.db
            .prepare("DELETE FROM community_likes WHERE post_id = ? AND member_id = ?",
                     target.post_id, context.member_id)
            .run();
    }
    const auto post = find_post(context.db, target.post_id, context.member_id);
    return ok({{"liked", post->liked ? 1 : 0}, {"like_count", post->likes}});
}

}  // namespace

void add_like_methods(MethodRegistry& registry) {
    registry.add("member_neighborhood_hub", "toggle_like", Access::kMember, toggle_like);
    registry.add("member_neighborhood_hub", "liked_list", Access::kMember, liked_list);
}

}  // namespace sandbox::community
