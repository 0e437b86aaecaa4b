// Sign-in state shared by the desktop_auth methods and the sandbox's controls (which play the
// SMS gateway and the mobile app).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "db.h"

namespace sandbox {

inline constexpr std::int64_t kSmsCooldownMs = 60'000;
inline constexpr std::int64_t kQrLifetimeMs = 300'000;

struct SentSms {
    std::string phone;
    std::string code;
    std::int64_t sent_at_ms = 0;
};

std::optional<SentSms> last_sms(Db& db, const std::string& phone);

// Both answer an error text when the ticket cannot be changed so.
std::optional<std::string> approve_qr_ticket(Db& db, const std::string& ticket,
                                             std::int64_t member_id, std::int64_t now_ms);
std::optional<std::string> expire_qr_ticket(Db& db, const std::string& ticket);
// The newest ticket that still waits for the phone: what a mobile app would read off the
// screen. Development control only.
std::optional<std::string> newest_pending_qr_ticket(Db& db);

}  // namespace sandbox
