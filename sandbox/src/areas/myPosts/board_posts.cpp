// member_community_hub/my_posts, bump_post, edit_post and delete_post: the member's board posts,
// and among them the life posts that the hub lists with them (answered under article_id, and
// acted on through the neighbourhood hub's methods).
#include <algorithm>
#include <nlohmann/json.hpp>

#include "areas/myPosts/myPosts_area.h"
#include "areas/myPosts/post_edits.h"
#include "core/call_values.h"

namespace sandbox::my_posts {

namespace {

using nlohmann::json;

// Serves both as the limit when none is given and as the cap on a larger one.
constexpr std::int64_t kMaxListed = 100;

// Two forms: numbers as numbers with the plain names and flags, or numbers as text under the
// theme names without a can_bump (a board post may then be bumped).
json board_record(const Statement& row) {
    const auto id = row.int64(0);
    const auto published_at = row.int64(4);
    const auto bumped_at = row.int64(5);
    // A post never bumped has bumped_at 0, so its publish time wins: published at 5000 and bumped
    // at 0 gives 5000. This is the same value the list is ordered by.
    const auto sort_time = std::max(published_at, bumped_at);
    if (id % 2 == 1) {
        return {{"theme_id", id},         {"title", row.text(1)},
                {"content", row.text(2)}, {"location", row.text(3)},
                {"sort_time", sort_time}, {"next_bump_time", next_bump_after(bumped_at)},
                {"can_bump", 1},          {"can_edit", 1},
                {"can_delete", 1}};
    }
    return {{"theme_id", std::to_string(id)},
            {"theme_name", row.text(1)},
            {"body", row.text(2)},
            {"place", row.text(3)},
            {"cafe_name", "邻里社区"},
            {"sort_time", std::to_string(sort_time)},
            {"next_bump_time", std::to_string(next_bump_after(bumped_at))}};
}

// Columns are read by position from the second SELECT in my_posts. The id goes out as article_id
// because the neighbourhood hub's methods look for it under that name when the member bumps, edits
// or deletes the post.
json hub_life_record(const Statement& row) {
    return {{"article_id", row.int64(0)},
            {"title", row.text(1)},
            {"desc", row.text(2)},
            {"place", row.text(3)},
            {"class_id", row.int64(4)},
            {"article_publish_time", row.int64(5)},
            {"next_bump_time", next_bump_after(row.int64(6))},
            {"can_bump", "1"}};
}

// Lists the board posts first and fills what is left of the limit with life posts. With a limit of
// 10 and 8 board posts, at most 2 life posts follow. Each group is newest first, but the two are
// not merged by time.
MethodResult my_posts(CallContext& context) {
    std::int64_t limit = 0;
    if (auto error = read_whole_number(context.params, "limit", kMaxListed, 1, limit)) {
        return fail(kBadRequest, *error);
    }
    // A limit above the cap is lowered to it, not refused: 500 lists at most 100.
    limit = std::min(limit, kMaxListed);
    json items = json::array();
    auto board = context.db.prepare(
        "SELECT id, title, body, place, published_at, bumped_at FROM my_posts_board"
        " WHERE member_id = ? ORDER BY max(published_at, bumped_at) DESC, id DESC LIMIT ?",
        context.member_id, limit);
    while (board.step()) items.push_back(board_record(board));
    // The LEFT JOIN keeps posts that have no row in my_posts_life_bumps, and coalesce gives them
    // 0, the same mark for "never bumped" that board posts use.
    auto life = context.db.prepare(
        "SELECT p.id, p.title, p.body, p.place, p.class_id, p.published_at,"
        " coalesce(b.bumped_at, 0) FROM my_posts_hub_life h"
        " JOIN community_posts p ON p.id = h.post_id"
        " LEFT JOIN my_posts_life_bumps b ON b.post_id = p.id"
        " WHERE p.member_id = ? ORDER BY p.published_at DESC, p.id DESC",
        context.member_id);
    // The query has no LIMIT of its own, so this condition is what stops it once the board posts
    // and life posts together reach the limit.
    while (life.step() && static_cast<std::int64_t>(items.size()) < limit) {
        items.push_back(hub_life_record(life));
    }
    return ok({{"items_list", items}});
}

// The member's board post named by theme_id: its id and last bump, or the failure.
struct OwnPost {
    std::int64_t id = 0;
    std::int64_t bumped_at = 0;
    // When this is set, the other two fields hold only their zeros, so callers look here first.
    std::optional<MethodResult> failure;
};

// Tells a missing or malformed id, an unknown post and another member's post apart, in that order.
// The UPDATE and DELETE statements below filter by id alone, so each handler must call this before
// it writes.
OwnPost read_own_post(CallContext& context) {
    const auto id = read_id(context.params, "theme_id");
    if (id.failure) return {.failure = id.failure};
    auto row =
        context.db.prepare("SELECT member_id, bumped_at FROM my_posts_board WHERE id = ?", id.id);
    if (!row.step()) return {.failure = fail(kNotFound, "the post does not exist")};
    if (row.int64(0) != context.member_id) {
        return {.failure = fail(kForbidden, "the post is not the member's")};
    }
    return {id.id, row.int64(1), std::nullopt};
}

// Moves the post up by setting bumped_at, which the list's sort time takes into account;
// published_at keeps the original time.
MethodResult bump_post(CallContext& context) {
    const auto own = read_own_post(context);
    if (own.failure) return *own.failure;
    const auto now = context.now_ms / 1000;
    const auto next = next_bump_after(own.bumped_at);
    // A bump exactly at `next` is allowed, and the refusal names that time in Unix seconds.
    if (now < next) return fail(kTooManyRequests, "bump again from " + std::to_string(next));
    context.db.prepare("UPDATE my_posts_board SET bumped_at = ? WHERE id = ?", now, own.id).run();
    return ok({{"theme_id", own.id}, {"next_bump_time", next_bump_after(now)}});
}

// Replaces title, body and place together. Ownership is settled before the new texts are read, so
// a stranger's post is refused whatever the texts are. Neither time changes, so the post keeps its
// place in the list.
MethodResult edit_post(CallContext& context) {
    const auto own = read_own_post(context);
    if (own.failure) return *own.failure;
    const auto edit = read_post_edit(context);
    if (edit.failure) return *edit.failure;
    context.db
        .prepare("UPDATE my_posts_board SET title = ?, body = ?, place = ? WHERE id = ?",
                 edit.title, edit.body, edit.place, own.id)
        .run();
    return ok({{"theme_id", own.id}});
}

// Removes the row itself, so deleting the same post twice answers kNotFound the second time.
MethodResult delete_post(CallContext& context) {
    const auto own = read_own_post(context);
    if (own.failure) return *own.failure;
    context.db.prepare("DELETE FROM my_posts_board WHERE id = ?", own.id).run();
    return ok({{"theme_id", own.id}});
}

}  // namespace

// These are the methods for board posts; the life posts that my_posts mixes in are handled by the
// member_neighborhood_hub methods.
void add_board_post_methods(MethodRegistry& registry) {
    registry.add("member_community_hub", "my_posts", Access::kMember, my_posts);
    registry.add("member_community_hub", "bump_post", Access::kMember, bump_post);
    registry.add("member_community_hub", "edit_post", Access::kMember, edit_post);
    registry.add("member_community_hub", "delete_post", Access::kMember, delete_post);
}

}  // namespace sandbox::my_posts
