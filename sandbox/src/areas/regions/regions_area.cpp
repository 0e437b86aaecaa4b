// The regions area: the places of the region that listings, posts and addresses name, with
// their names in both languages, and area/flea_region_tree, which lists them.
#include "areas/regions/regions.h"
#include "core/area.h"

namespace sandbox::regions {

namespace {

void add_methods(MethodRegistry& registry) { add_region_methods(registry); }

const AreaRegistration kRegistration{{
    .name = "regions",
    .seeded_after = {},
    // parent_id: 7 (the province) for the prefecture, 129 (the prefecture) for its cities, a
    // city's id for its districts. position orders places of one parent.
    .schema = "CREATE TABLE IF NOT EXISTS regions ("
              "  id INTEGER PRIMARY KEY,"
              "  parent_id INTEGER NOT NULL,"
              "  name_zh TEXT NOT NULL,"
              "  name_ko TEXT NOT NULL,"
              "  position INTEGER NOT NULL);",
    .seed = &seed_regions,
    .add_methods = &add_methods,
}};

}  // namespace

}  // namespace sandbox::regions
