// The pieces of the market area (second-hand listings, members' favourites, reports and blocks
// of sellers), joined into one area by market_area.cpp.
#pragma once

#include <cstdint>

#include "core/control_registry.h"
#include "core/db.h"
#include "core/method_registry.h"

namespace sandbox::market {

void seed_market(Db& db);
// Adds `count` generated listings in both languages, spread over the last weeks before `now_s`;
// answers how many listings the market holds afterwards.
std::int64_t generate_listings(Db& db, int count, std::int64_t now_s);

// used_home/index, used_home/items_list and used_home/items_detail.
void add_used_home_methods(MethodRegistry& registry);
// member_favorites/favorites_check, favorites_add, favorites_del and favorites_list.
void add_favorite_methods(MethodRegistry& registry);
// member_inform/inform_add and member_ugc_block/block_add.
void add_moderation_methods(MethodRegistry& registry);

// /sandbox/market/...
void add_controls(ControlRegistry& registry);

}  // namespace sandbox::market
