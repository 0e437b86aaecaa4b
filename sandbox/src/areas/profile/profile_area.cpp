// The profile area: each member's counters, and the favourites of one member who keeps
// listings, mall products and liked posts. Seeded after auth (the members), the market, the mall
// and the community, whose listings, products and posts the favourites name, and the orders it
// counts.
#include "areas/profile/profile_area.h"

#include "core/area.h"

namespace sandbox::profile {

namespace {

const AreaRegistration kRegistration{{
    .name = "profile",
    .seeded_after = {"auth", "market", "mall", "community", "memberTools", "orders"},
    // The order counters are counted from the member's orders (the orders area); the balance
    // and the vouchers are read from the member tools.
    .schema = "CREATE TABLE IF NOT EXISTS profile_wallets ("
              "  member_id INTEGER PRIMARY KEY REFERENCES members(id) ON DELETE CASCADE,"
              "  points INTEGER NOT NULL DEFAULT 0,"
              "  friends INTEGER NOT NULL DEFAULT 0);",
    .seed = &seed_profile,
    .add_methods = &add_member_index_methods,
}};

}  // namespace

}  // namespace sandbox::profile
