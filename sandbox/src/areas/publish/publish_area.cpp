// The publishing area: the tree of listing categories below the market's categories, the photos
// members upload, and the listings and board posts they publish (kept by the market and
// community areas) under a place of the region. Seeded after the market, whose categories are
// the roots of the tree, the community, whose board takes the posts, and the regions.
#include "areas/publish/publish_area.h"

#include "areas/publish/uploads.h"
#include "core/area.h"

namespace sandbox::publish {

namespace {

void add_methods(MethodRegistry& registry) {
    add_personal_store_methods(registry);
    add_neighborhood_hub_methods(registry);
}

const AreaRegistration kRegistration{{
    .name = "publish",
    .seeded_after = {"auth", "market", "community", "regions"},
    // Levels below the market's categories: parent_id is a market category's id for
    // the second level, a category of this table below that.
    .schema = "CREATE TABLE IF NOT EXISTS publish_categories ("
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
              "  created_at INTEGER NOT NULL);"
              // Uploads still to be answered without a name (a test's control).
              "CREATE TABLE IF NOT EXISTS publish_nameless_uploads ("
              "  id INTEGER PRIMARY KEY CHECK (id = 1),"
              "  remaining INTEGER NOT NULL);",
    .seed = &seed_publish,
    .add_methods = &add_methods,
    .add_controls = &add_upload_controls,
}};

}  // namespace

}  // namespace sandbox::publish
