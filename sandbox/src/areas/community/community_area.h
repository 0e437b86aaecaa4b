// The pieces of the community area (the neighbourhood board: posts, likes, comments), joined
// into one area by community_area.cpp.
#pragma once

#include <cstdint>

#include "core/control_registry.h"
#include "core/db.h"
#include "core/method_registry.h"

namespace sandbox::community {

void seed_board(Db& db);
// Adds `count` generated posts in both languages, spread over the last weeks before `now_s`;
// answers how many posts the board holds afterwards.
std::int64_t generate_posts(Db& db, int count, std::int64_t now_s);

// neighborhood_hub/section_feed and neighborhood_hub/life_detail.
void add_feed_methods(MethodRegistry& registry);
// neighborhood_hub/comment_list and member_neighborhood_hub/add_comment.
void add_comment_methods(MethodRegistry& registry);
// member_neighborhood_hub/toggle_like and liked_list.
void add_like_methods(MethodRegistry& registry);

// /sandbox/community/...
void add_controls(ControlRegistry& registry);

}  // namespace sandbox::community
