// Voucher offers (templates) and the vouchers members hold. The profile's summary counts the
// usable ones through this header.
#pragma once

#include <cstdint>

#include "core/db.h"

namespace sandbox::member_tools {

// The state of a held voucher, as voucher_state names it.
enum VoucherState : std::int64_t { kUnused = 1, kUsed = 2, kExpired = 3 };

// The member's vouchers that can still be used.
std::int64_t usable_vouchers_of(Db& db, std::int64_t member_id);

}  // namespace sandbox::member_tools
