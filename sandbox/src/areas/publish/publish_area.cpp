// The publishing area: the places of the region that listings, posts and addresses name, the
// tree of listing categories below the market's categories, the photos members upload, and the
// listings and board posts they publish (kept by the market and community areas). Seeded after
// the market, whose categories are the roots of the tree, and the community, whose board takes
// the posts.
#include "areas/publish/publish_area.h"

#include "core/area.h"

namespace sandbox::publish {

namespace {

void add_methods(MethodRegistry& registry) {
    add_region_methods(registry);
    add_personal_store_methods(registry);
    add_neighborhood_hub_methods(registry);
}

const AreaRegistration kRegistration{{
    .name = "publish",
    .seeded_after = {"auth", "market", "community"},
    // parent_id: 7 (the province) for the prefecture, 129 (the prefecture) for its cities, a
    // city's id for its districts. position orders places of one parent.
    .schema = "CREATE TABLE IF NOT EXISTS regions ("
              "  id INTEGER PRIMARY KEY,"
              "  parent_id INTEGER NOT NULL,"
              "  name_zh TEXT NOT NULL,"
              "  name_ko TEXT NOT NULL,"
              "  position INTEGER NOT NULL);"
              // Levels below the market's categories: parent_id is a market category's id for
              // the second level, a category of this table below that.
              "CREATE TABLE IF NOT EXISTS publish_categories ("
              "  id INTEGER PRIMARY KEY,"
              "  parent_id INTEGER NOT NULL,"
              "  name_zh TEXT NOT NULL,"
              "  name_ko TEXT NOT NULL);"
              "CREATE INDEX IF NOT EXISTS publish_categories_by_parent"
              "  ON publish_categories (parent_id, id);"
              // A member's uploaded photo, served under /sandbox/files/uploads/{name}.
              "CREATE TABLE IF NOT EXISTS publish_uploads ("
              "  name TEXT PRIMARY KEY,"
              "  member_id INTEGER NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
              "  kind TEXT NOT NULL,"  // used or life
              "  created_at INTEGER NOT NULL);",
    .seed = &seed_publish,
    .add_methods = &add_methods,
}};

}  // namespace

}  // namespace sandbox::publish
