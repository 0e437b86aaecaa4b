// Relations between members, kept once from each side: "accepted" (friends), "pending" (a
// request this member sent), "requested" (a request this member received), "blocked" (this
// member blocked the other). No row is "none".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "areas/memberTools/refusal.h"
#include "core/db.h"

namespace sandbox::member_tools {

// The member's relation to the other, "none" without one.
std::string relation_of(Db& db, std::int64_t member_id, std::int64_t other_id);

// What one member does towards another; both sides' rows follow. A request to a member who
// asked first accepts theirs. Refused when the step does not apply (no such member, nothing
// to accept or remove, a request to a member who blocked the sender, ...).
enum class FriendStep { kRequest, kAccept, kBlock, kRemove };
std::optional<Refusal> take_friend_step(Db& db, std::int64_t member_id, std::int64_t other_id,
                                        FriendStep step, const std::string& source,
                                        std::int64_t unix_seconds);

// The member's accepted friends.
std::int64_t friend_count_of(Db& db, std::int64_t member_id);

}  // namespace sandbox::member_tools
