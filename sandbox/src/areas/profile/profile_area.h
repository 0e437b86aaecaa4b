// The pieces of the profile area (the member's counters and the favourites seeded for a
// member), joined into one area by profile_area.cpp.
#pragma once

#include <cstdint>

#include "core/db.h"
#include "core/method_registry.h"

namespace sandbox::profile {

// The member whose favourites the seed fills: listings and mall products that share ids, and
// liked posts of all three record forms.
constexpr std::int64_t kFavoritesMember = 10006;

void seed_profile(Db& db);

// member_index/index.
void add_member_index_methods(MethodRegistry& registry);

}  // namespace sandbox::profile
