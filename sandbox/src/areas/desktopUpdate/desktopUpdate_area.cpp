// The desktopUpdate area: the desktop application's update manifest and its signed packages,
// as the publisher's service serves them. Nothing is published until a test or a developer
// publishes a version that scripts/make-update-package has built.
#include "areas/desktopUpdate/desktopUpdate_area.h"

#include "core/area.h"

namespace sandbox::desktop_update {

namespace {

const AreaRegistration kRegistration{{
    .name = "desktopUpdate",
    .seeded_after = {},
    // At most one release is offered at a time (id is always 1). notes null: the manifest has
    // none. form: "" for the package as built, else the broken form served in its place.
    .schema = "CREATE TABLE IF NOT EXISTS desktop_update_release ("
              "  id INTEGER PRIMARY KEY CHECK (id = 1),"
              "  version TEXT NOT NULL,"
              "  notes TEXT,"
              "  form TEXT NOT NULL DEFAULT '');",
    .add_controls = &add_controls,
    .add_routes = &add_routes,
    .options = {{"updates", "DIR",
                 "desktop update packages as scripts/make-update-package writes them, one\n"
                 "                  directory per version (default: updates/ in the data "
                 "directory)"}},
}};

}  // namespace

}  // namespace sandbox::desktop_update
