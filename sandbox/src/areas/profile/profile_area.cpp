// The profile area: each member's counters, and the favourites of one member who keeps
// listings, mall products and liked posts. Seeded after auth (the members), the market, the mall
// and the community, whose listings, products and posts the favourites name.
#include "areas/profile/profile_area.h"

#include "core/area.h"

namespace sandbox::profile {

namespace {

const AreaRegistration kRegistration{{
    .name = "profile",
    .seeded_after = {"auth", "market", "mall", "community", "memberTools"},
    // The order counts are those of the member's mall orders in each state. The balance and
    // the vouchers are read from the member tools.
    .schema = "CREATE TABLE IF NOT EXISTS profile_wallets ("
              "  member_id INTEGER PRIMARY KEY REFERENCES members(id) ON DELETE CASCADE,"
              "  points INTEGER NOT NULL DEFAULT 0,"
              "  friends INTEGER NOT NULL DEFAULT 0,"
              "  pending_payment INTEGER NOT NULL DEFAULT 0,"
              "  pending_shipment INTEGER NOT NULL DEFAULT 0,"
              "  pending_receipt INTEGER NOT NULL DEFAULT 0,"
              "  pending_review INTEGER NOT NULL DEFAULT 0);",
    .seed = &seed_profile,
    .add_methods = &add_member_index_methods,
}};

}  // namespace

}  // namespace sandbox::profile
