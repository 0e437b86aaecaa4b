// SMS sign-in state, shared by the desktop_auth methods and the controls that play the SMS
// gateway. A code is good for a while and for a few wrong tries, as the live service's are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/db.h"

namespace sandbox::auth {

inline constexpr std::int64_t kSmsCooldownMs = 60'000;
inline constexpr std::int64_t kSmsCodeLifetimeMs = 300'000;
// The wrong try that reaches this count spends the code; a new one must be requested.
inline constexpr int kSmsMaxWrongTries = 5;

struct SentSms {
    std::string phone;
    std::string code;
    std::int64_t sent_at_ms = 0;
};

std::optional<SentSms> last_sms(Db& db, const std::string& phone);

// Moves the last code sent to the number `ms` into the past, as if that time had gone by;
// false when no code was sent to it.
bool age_last_sms(Db& db, const std::string& phone, std::int64_t ms);

}  // namespace sandbox::auth
