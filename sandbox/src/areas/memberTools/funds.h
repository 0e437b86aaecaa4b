// The members' balances, their ledger and recharge cards. The profile's summary reads the
// balance through this header.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "areas/memberTools/refusal.h"
#include "core/db.h"

namespace sandbox::member_tools {

// The member's available balance in fen; 0 for a member who never had one.
std::int64_t balance_of(Db& db, std::int64_t member_id);

// Changes the balance by `amount` fen (negative for a spending) and writes the ledger row.
void book_funds(Db& db, std::int64_t member_id, const std::string& type, std::int64_t amount,
                const std::string& description, std::int64_t unix_seconds);

// A new card worth `amount` fen that can be redeemed once; answers its number.
std::string issue_recharge_card(Db& db, std::int64_t amount, std::int64_t unix_seconds);

// Redeems the card for the member: its value goes to the balance. Refused when there is no such
// card or it was used already.
std::optional<Refusal> redeem_recharge_card(Db& db, std::int64_t member_id,
                                            const std::string& number, std::int64_t unix_seconds);

}  // namespace sandbox::member_tools
