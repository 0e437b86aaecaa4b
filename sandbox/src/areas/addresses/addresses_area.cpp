// The address book area: members' delivery addresses inside the region, at most one of them
// the default. Seeded after auth (whose members keep some) and regions (whose places they name).
#include "areas/addresses/addresses_area.h"

#include "core/area.h"

namespace sandbox::addresses {

namespace {

const AreaRegistration kRegistration{{
    .name = "addresses",
    .seeded_after = {"auth", "regions"},
    // area_id: the district, or the city when it has none; area_info: the region path as the
    // member's client wrote it.
    .schema = "CREATE TABLE IF NOT EXISTS member_addresses ("
              "  id INTEGER PRIMARY KEY,"
              "  member_id INTEGER NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
              "  true_name TEXT NOT NULL,"
              "  mob_phone TEXT NOT NULL DEFAULT '',"
              "  tel_phone TEXT NOT NULL DEFAULT '',"
              "  area_id INTEGER NOT NULL,"
              "  city_id INTEGER NOT NULL,"
              "  area_info TEXT NOT NULL,"
              "  address TEXT NOT NULL,"
              "  zipcode TEXT NOT NULL DEFAULT '',"
              "  is_default INTEGER NOT NULL DEFAULT 0,"
              "  created_at INTEGER NOT NULL);"
              "CREATE INDEX IF NOT EXISTS member_addresses_by_member"
              "  ON member_addresses (member_id, id);"
              // The database itself holds the rule: one default address per member at most.
              "CREATE UNIQUE INDEX IF NOT EXISTS member_addresses_one_default"
              "  ON member_addresses (member_id) WHERE is_default = 1;",
    .seed = &seed_addresses,
    .add_methods = &add_address_methods,
}};

}  // namespace

}  // namespace sandbox::addresses
