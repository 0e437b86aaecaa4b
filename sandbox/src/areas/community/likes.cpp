// member_neighborhood_hub/toggle_like: a member sets (liked 1) or clears (liked 0) their like of
// a post. Setting the state it already has changes nothing.
#include "areas/auth/members.h"
#include "areas/community/community_area.h"
#include "areas/community/posts.h"

namespace sandbox::community {

namespace {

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
}

}  // namespace sandbox::community
