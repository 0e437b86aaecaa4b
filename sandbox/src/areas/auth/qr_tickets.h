// QR sign-in tickets, shared by the desktop_auth methods and the controls that play the mobile
// app.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/db.h"

namespace sandbox::auth {

inline constexpr std::int64_t kQrLifetimeMs = 300'000;

// Both answer an error text when the ticket cannot be changed so.
std::optional<std::string> approve_qr_ticket(Db& db, const std::string& ticket,
                                             std::int64_t member_id, std::int64_t now_ms);
std::optional<std::string> expire_qr_ticket(Db& db, const std::string& ticket);
// The newest ticket that still waits for the phone: what a mobile app would read off the
// screen.
std::optional<std::string> newest_pending_qr_ticket(Db& db);

}  // namespace sandbox::auth
