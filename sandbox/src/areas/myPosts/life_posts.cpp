// member_neighborhood_hub/my_life_posts, bump_life, update_life and delete_life: the member's
// posts on the neighbourhood board, straight on the board's rows; a bump publishes the post anew,
// so the board shows it first.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "areas/auth/members.h"
#include "areas/community/posts.h"
#include "areas/myPosts/myPosts_area.h"
#include "areas/myPosts/post_edits.h"
#include "core/call_values.h"

namespace sandbox::my_posts {

namespace {

using nlohmann::json;

constexpr std::int64_t kMaxListed = 100;

// Three forms by id: plain names with the identity; text numbers under the alternative names;
// and a form that says its source type.
json life_record(const Statement& row, const std::string& origin) {
    const auto id = row.int64(0);
    // With exceptions switched off, malformed JSON yields a discarded value, which is not an
    // array. Such a post is listed without a cover and does not break the whole list.
    const auto images = json::parse(row.text(5), nullptr, false);
    std::string cover;
    // Only the first image serves as the cover. The emptiness check has to come before images[0],
    // which must not be read on an empty array.
    if (images.is_array() && !images.empty() && images[0].is_string()) {
        cover = public_url(origin, "/sandbox/files/" + images[0].get<std::string>());
    }
    const auto next = next_bump_after(row.int64(7));
    json record;
    // Post 12 takes the first form, 13 the second and 14 the last, where the id is called post_id.
    // The columns are read by position from the SELECT in my_life_posts, so the two must change
    // together.
    switch (id % 3) {
        case 0:
            record = {{"article_id", id},
                      {"title", row.text(1)},
                      {"content", row.text(2)},
                      {"location", row.text(3)},
                      {"class_id", row.int64(4)},
                      {"article_publish_time", row.int64(6)},
                      {"identity", "local_life"},
                      {"next_bump_time", next},
                      {"can_bump", 1}};
            // A post without a usable image leaves the key out instead of sending an empty
            // address. The key differs by form: cover, thumb or cover_url.
            if (!cover.empty()) record["cover"] = cover;
            break;
        case 1:
            record = {{"article_id", std::to_string(id)},
                      {"title", row.text(1)},
                      {"description", row.text(2)},
                      {"location_text", row.text(3)},
                      {"article_class_id", std::to_string(row.int64(4))},
                      {"created_at", std::to_string(row.int64(6))},
                      {"next_bump_time", std::to_string(next)},
                      {"can_bump", "1"},
                      {"can_edit", "1"},
                      {"can_delete", "1"}};
            if (!cover.empty()) record["thumb"] = cover;
            break;
        default:
            record = {{"post_id", id},
                      {"source_type", "life"},
                      {"title", row.text(1)},
                      {"body", row.text(2)},
                      {"place", row.text(3)},
                      {"class_id", row.int64(4)},
                      {"sort_time", row.int64(6)},
                      {"next_bump_time", next},
                      {"can_bump", 1}};
            if (!cover.empty()) record["cover_url"] = cover;
            break;
    }
    return record;
}

// items_list as an object keyed by id.
MethodResult my_life_posts(CallContext& context) {
    std::int64_t limit = 0;
    if (auto error = read_whole_number(context.params, "limit", kMaxListed, 1, limit)) {
        return fail(kBadRequest, *error);
    }
    // Larger limits are cut to the cap, while a value the reader rejects has already been answered
    // above.
    limit = std::min(limit, kMaxListed);
    // Starting from an object makes an empty list come out as {} and not null. nlohmann::json
    // sorts object keys as text, so "10" stands before "9"; the query's order decides which posts
    // fit within the limit, and a reader wanting newest first goes by the time in each record.
    json items = json::object();
    // Posts named in my_posts_hub_life are left out because my_posts lists those, so a post
    // appears in one of the two lists and not in both.
    auto rows = context.db.prepare(
        "SELECT p.id, p.title, p.body, p.place, p.class_id, p.images, p.published_at,"
        " coalesce(b.bumped_at, 0) FROM community_posts p"
        " LEFT JOIN my_posts_life_bumps b ON b.post_id = p.id"
        " WHERE p.member_id = ? AND p.id NOT IN (SELECT post_id FROM my_posts_hub_life)"
        " ORDER BY p.published_at DESC, p.id DESC LIMIT ?",
        context.member_id, limit);
    while (rows.step()) items[std::to_string(rows.int64(0))] = life_record(rows, context.origin);
    return ok({{"items_list", items}});
}

// The member's life post named by article_id: its id and last bump, or the failure.
struct OwnPost {
    std::int64_t id = 0;
    // 0 for a post without a row in my_posts_life_bumps.
    std::int64_t bumped_at = 0;
    std::optional<MethodResult> failure;
};

// Finds the post and its last bump and checks that it is the member's. The writes below filter by
// id alone, so every handler that changes a post goes through here first. Posts the community hub
// lists are accepted too, since the query does not look at my_posts_hub_life.
OwnPost read_own_post(CallContext& context) {
    const auto id = read_id(context.params, "article_id");
    if (id.failure) return {.failure = id.failure};
    auto row = context.db.prepare(
        "SELECT p.member_id, coalesce(b.bumped_at, 0) FROM community_posts p"
        " LEFT JOIN my_posts_life_bumps b ON b.post_id = p.id WHERE p.id = ?",
        id.id);
    if (!row.step()) return {.failure = fail(kNotFound, "the post does not exist")};
    // A board post may have no member at all. The null check refuses it explicitly, so the outcome
    // does not depend on what a null column reads as.
    if (row.is_null(0) || row.int64(0) != context.member_id) {
        return {.failure = fail(kForbidden, "the post is not the member's")};
    }
    return {id.id, row.int64(1), std::nullopt};
}

// A bump is written in two places with the same `now`: the post's publish time, which moves it up
// the board, and my_posts_life_bumps, which the next waiting time is worked out from.
MethodResult bump_life(CallContext& context) {
    const auto own = read_own_post(context);
    if (own.failure) return *own.failure;
    const auto now = context.now_ms / 1000;
    const auto next = next_bump_after(own.bumped_at);
    // The wait is measured from the last bump, not from published_at, so a new post without a bump
    // is judged by a last bump of 0.
    if (now < next) return fail(kTooManyRequests, "bump again from " + std::to_string(next));
    // Overwrites the earlier publish time, which is not kept elsewhere here.
    context.db.prepare("UPDATE community_posts SET published_at = ? WHERE id = ?", now, own.id)
        .run();
    // post_id is the primary key, so a post has at most one bump row: the first bump inserts it
    // and later ones replace its time.
    context.db
        .prepare(
            "INSERT INTO my_posts_life_bumps (post_id, bumped_at) VALUES (?, ?)"
            " ON CONFLICT (post_id) DO UPDATE SET bumped_at = excluded.bumped_at",
            own.id, now)
        .run();
    return ok({{"article_id", own.id}, {"next_bump_time", next_bump_after(now)}});
}

// Replaces the texts and, if asked, the class. All input is checked before the single UPDATE, so a
// refused edit leaves the post as it was.
MethodResult update_life(CallContext& context) {
    const auto own = read_own_post(context);
    if (own.failure) return *own.failure;
    const auto edit = read_post_edit(context);
    if (edit.failure) return *edit.failure;
    std::int64_t class_id = 0;
    // A class_id that is absent or "0" leaves class_id at 0, which the UPDATE takes as "keep the
    // present class".
    if (const auto text = context.params.get_trimmed("class_id"); text && *text != "0") {
        const auto id = whole_number(*text);
        // The test for a number comes first, because *id may not be read when the text was not a
        // number.
        if (!id || !community::class_exists(context.db, *id)) {
            return fail(kBadRequest, "unknown class_id: " + *text);
        }
        class_id = *id;
    }
    // class_id is passed twice, once for each placeholder in the CASE: 0 keeps the column's value,
    // 7 stores 7. The publish time stays, so an edit does not move the post up.
    context.db
        .prepare(
            "UPDATE community_posts SET title = ?, body = ?, place = ?,"
            " class_id = CASE WHEN ? = 0 THEN class_id ELSE ? END WHERE id = ?",
            edit.title, edit.body, edit.place, class_id, class_id, own.id)
        .run();
    return ok({{"article_id", own.id}});
}

// Only the post is deleted here. The rows in my_posts_life_bumps and my_posts_hub_life refer to it
// with ON DELETE CASCADE, so their removal depends on foreign keys being enforced.
MethodResult delete_life(CallContext& context) {
    const auto own = read_own_post(context);
    if (own.failure) return *own.failure;
    context.db.prepare("DELETE FROM community_posts WHERE id = ?", own.id).run();
    return ok({{"article_id", own.id}});
}

}  // namespace

void add_life_post_methods(MethodRegistry& registry) {
    registry.add("member_neighborhood_hub", "my_life_posts", Access::kMember, my_life_posts);
    registry.add("member_neighborhood_hub", "bump_life", Access::kMember, bump_life);
    registry.add("member_neighborhood_hub", "update_life", Access::kMember, update_life);
    registry.add("member_neighborhood_hub", "delete_life", Access::kMember, delete_life);
}

}  // namespace sandbox::my_posts
