// The auth area: members, their sessions, and sign-in by SMS code or by QR ticket
// (desktop_auth). Seeded members; no seed rows for sign-in state.
#include "areas/auth/auth_area.h"

#include "areas/auth/members.h"
#include "core/area.h"

namespace sandbox::auth {

namespace {

void add_methods(MethodRegistry& registry) {
    // Sessions are this area's: it tells every member method who calls.
    registry.set_member_lookup(identify_member);
    add_sms_methods(registry);
    add_qr_methods(registry);
}

const AreaRegistration kRegistration{{
    .name = "auth",
    .seeded_after = {},
    .schema = "CREATE TABLE IF NOT EXISTS members ("
              "  id INTEGER PRIMARY KEY,"
              "  username TEXT NOT NULL,"
              "  truename TEXT NOT NULL DEFAULT '',"
              "  mobile TEXT NOT NULL UNIQUE,"
              "  avatar TEXT NOT NULL DEFAULT '',"
              "  created_at INTEGER NOT NULL);"
              // Tokens and poll secrets are kept as SHA-256 digests only.
              "CREATE TABLE IF NOT EXISTS sessions ("
              "  token_hash TEXT PRIMARY KEY,"
              "  member_id INTEGER NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
              "  client TEXT NOT NULL DEFAULT '',"
              "  created_at INTEGER NOT NULL);"
              // The last code sent to each number; a new code replaces it.
              "CREATE TABLE IF NOT EXISTS sms_outbox ("
              "  phone TEXT PRIMARY KEY,"
              "  code TEXT NOT NULL,"
              "  sent_at INTEGER NOT NULL,"
              "  used INTEGER NOT NULL DEFAULT 0,"
              "  wrong_tries INTEGER NOT NULL DEFAULT 0);"
              "CREATE TABLE IF NOT EXISTS qr_tickets ("
              "  ticket TEXT PRIMARY KEY,"
              "  secret_hash TEXT NOT NULL,"
              "  client TEXT NOT NULL DEFAULT '',"
              "  status TEXT NOT NULL,"  // pending, approved, consumed, expired, cancelled
              "  member_id INTEGER REFERENCES members(id) ON DELETE CASCADE,"
              "  created_at INTEGER NOT NULL,"
              "  expires_at INTEGER NOT NULL);",
    .seed = &seed_members,
    .add_methods = &add_methods,
    .add_controls = &add_controls,
}};

}  // namespace

}  // namespace sandbox::auth
