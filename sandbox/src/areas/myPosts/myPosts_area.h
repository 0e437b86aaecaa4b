// The pieces of the member's own posts area (their listings on the market, their board posts
// and their life posts on the neighbourhood board), joined into one area by myPosts_area.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/db.h"
#include "core/method_registry.h"

namespace sandbox::my_posts {

// A listing or post may be bumped again this long after its last publish or bump.
inline constexpr std::int64_t kBumpIntervalS = 4 * 60 * 60;

void seed_my_posts(Db& db);

// member_personal_store/used_list, update_trade_status, bump_items, edit_items_basic and
// delete_items: the member's own listings of the market.
void add_own_listing_methods(MethodRegistry& registry);
// member_community_hub/my_posts, bump_post, edit_post and delete_post: the member's board posts.
void add_board_post_methods(MethodRegistry& registry);
// member_neighborhood_hub/my_life_posts, bump_life, update_life and delete_life: the member's
// posts on the neighbourhood board.
void add_life_post_methods(MethodRegistry& registry);

// The whole-number id in parameter `name`, or the failure to answer with.
struct IdReading {
    std::int64_t id = 0;
    std::optional<MethodResult> failure;
};
IdReading read_id(const Params& params, const char* name);

}  // namespace sandbox::my_posts
