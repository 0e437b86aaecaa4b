// The settings area: what a member sets up on their account screens. Seeded after auth, whose
// members it belongs to, and the market, whose blocks of sellers and reports of listings it lists
// and releases.
#include "areas/settings/settings_area.h"

#include "core/area.h"

namespace sandbox::settings {

namespace {

void add_methods(MethodRegistry& registry) {
    add_notification_methods(registry);
    add_block_methods(registry);
    add_report_methods(registry);
    add_feedback_methods(registry);
    add_deletion_methods(registry);
}

const AreaRegistration kRegistration{{
    .name = "settings",
    .seeded_after = {"auth", "market", "addresses"},
    // A member without a row has never saved; a column left NULL was never given.
    .schema = "CREATE TABLE IF NOT EXISTS notification_settings ("
              "  member_id INTEGER PRIMARY KEY REFERENCES members(id) ON DELETE CASCADE,"
              "  receive_message INTEGER,"
              "  push_chat INTEGER,"
              "  push_system INTEGER,"
              "  push_interaction INTEGER,"
              "  push_activity INTEGER,"
              "  push_mall INTEGER,"
              "  push_community INTEGER,"
              "  saved_at INTEGER NOT NULL);"
              // How the service handled a market report; a report without a row is being handled.
              "CREATE TABLE IF NOT EXISTS report_handling ("
              "  report_id INTEGER PRIMARY KEY REFERENCES market_reports(id) ON DELETE CASCADE,"
              "  state INTEGER NOT NULL,"
              "  reply TEXT NOT NULL DEFAULT '',"
              "  handled_at INTEGER NOT NULL);"
              "CREATE TABLE IF NOT EXISTS member_feedback ("
              "  id INTEGER PRIMARY KEY,"
              "  member_id INTEGER NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
              "  feedback TEXT NOT NULL,"
              "  created_at INTEGER NOT NULL);"
              // Each completed deletion by member and the digest of the nonce it was asked with;
              // the status check confirms exactly these pairs.
              "CREATE TABLE IF NOT EXISTS account_deletions ("
              "  member_id INTEGER NOT NULL,"
              "  nonce_hash TEXT NOT NULL,"
              "  deleted_at INTEGER NOT NULL,"
              "  PRIMARY KEY (member_id, nonce_hash));"
              // Steers set by controls for the next call (see Steer).
              "CREATE TABLE IF NOT EXISTS settings_steers ("
              "  steer INTEGER PRIMARY KEY,"
              "  delay_ms INTEGER NOT NULL DEFAULT 0);",
    .seed = &seed_settings,
    .add_methods = &add_methods,
    .add_controls = &add_controls,
    .add_routes = &add_document_routes,
}};

}  // namespace

void set_steer(Db& db, Steer steer, std::int64_t delay_ms) {
    db.prepare("INSERT OR REPLACE INTO settings_steers (steer, delay_ms) VALUES (?, ?)",
               static_cast<int>(steer), delay_ms)
        .run();
}

std::optional<std::int64_t> take_steer(Db& db, Steer steer) {
    auto row =
        db.prepare("SELECT delay_ms FROM settings_steers WHERE steer = ?", static_cast<int>(steer));
    if (!row.step()) return std::nullopt;
    const auto delay = row.int64(0);
    db.prepare("DELETE FROM settings_steers WHERE steer = ?", static_cast<int>(steer)).run();
    return delay;
}

}  // namespace sandbox::settings
