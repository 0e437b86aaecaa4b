// Sign-in state: member sessions, the SMS outbox and QR sign-in tickets. No seed rows.
#include "seed/seed.h"

namespace sandbox {

const SeedArea& auth_area() {
    static const SeedArea area{
        "auth",
        // Tokens and poll secrets are kept as SHA-256 digests only.
        "CREATE TABLE IF NOT EXISTS sessions ("
        "  token_hash TEXT PRIMARY KEY,"
        "  member_id INTEGER NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
        "  client TEXT NOT NULL DEFAULT '',"
        "  created_at INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS sms_outbox ("
        "  phone TEXT PRIMARY KEY,"
        "  code TEXT NOT NULL,"
        "  sent_at INTEGER NOT NULL,"
        "  used INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE IF NOT EXISTS qr_tickets ("
        "  ticket TEXT PRIMARY KEY,"
        "  secret_hash TEXT NOT NULL,"
        "  client TEXT NOT NULL DEFAULT '',"
        "  status TEXT NOT NULL,"  // pending, approved, consumed, expired, cancelled
        "  member_id INTEGER REFERENCES members(id) ON DELETE CASCADE,"
        "  created_at INTEGER NOT NULL,"
        "  expires_at INTEGER NOT NULL);",
        nullptr};
    return area;
}

}  // namespace sandbox
