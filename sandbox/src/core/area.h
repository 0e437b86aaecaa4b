// A feature area of the sandbox (auth, market, cart, ...) brings its tables and seed rows, its
// /v1 methods and its /sandbox/ controls from its own files, and registers itself with one
// AreaRegistration at namespace scope:
//
//     const AreaRegistration kRegistration{{
//         .name = "cart", .seeded_after = {"auth", "mall"}, .schema = ..., ...}};
//
// An area's own options (Area::options) come from the command line as --NAME VALUE and reach its
// controls and routes as AreaSettings.
//
// An area that answers outside /v1 and /sandbox/ (the desktop update manifest and packages)
// adds its own HTTP routes with add_routes. Nothing central lists the areas. The sandbox is built
// as an OBJECT library, so every area's registration object is linked into the program and into the
// tests alike.
#pragma once

#include <httplib.h>

#include <string>
#include <vector>

#include "core/control_registry.h"
#include "core/db.h"
#include "core/method_registry.h"
#include "core/state.h"

namespace sandbox {

// An option of one area, given on the command line as --NAME VALUE.
struct AreaOption {
    std::string name;        // "updates" for --updates
    std::string value_name;  // "DIR", for the usage text
    std::string help;
};

struct Area {
    std::string name;
    // Areas whose seed rows this area's seed refers to; they are seeded first.
    std::vector<std::string> seeded_after;
    // CREATE TABLE IF NOT EXISTS ... for every table of the area.
    StaticSql schema = "";
    // Seed rows, written once into a new data file; may be null.
    void (*seed)(Db& db) = nullptr;
    // The area's /v1 methods; may be null.
    void (*add_methods)(MethodRegistry& registry) = nullptr;
    // The area's /sandbox/ controls; may be null.
    void (*add_controls)(ControlRegistry& registry) = nullptr;
    // Routes of the area's own outside /v1 and /sandbox/, added on every start; may be null.
    // Handlers hold state.db_mutex while they touch the database.
    void (*add_routes)(httplib::Server& server, SandboxState& state) = nullptr;
    // The area's options; their values are in SandboxState::settings and
    // ControlRequest::settings.
    std::vector<AreaOption> options = {};
};

class AreaRegistration {
  public:
    explicit AreaRegistration(Area area);
};

// The areas given, each after the areas it is seeded after, otherwise by name, so the order
// never depends on the order of linking. Throws std::logic_error for a missing area named in
// seeded_after, a cycle or a name used twice.
std::vector<const Area*> order_areas(std::vector<const Area*> areas);
// Every registered area, in that order.
std::vector<const Area*> ordered_areas();

}  // namespace sandbox
