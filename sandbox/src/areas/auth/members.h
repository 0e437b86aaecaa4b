// Members and their sessions: what every area's methods need to know who is calling. Other
// areas include this header and are seeded after "auth" when their rows name members.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

#include "core/db.h"
#include "core/method_registry.h"

namespace sandbox {

struct Member {
    std::int64_t id = 0;
    std::string username;
    std::string truename;
    std::string mobile;
    std::string avatar;
};

std::optional<Member> find_member(Db& db, std::int64_t id);
std::optional<Member> find_member_by_mobile(Db& db, const std::string& mobile);
Member register_member(Db& db, const std::string& mobile, std::int64_t now_ms);

// A fresh random token for the member; only its digest is stored.
std::string open_session(Db& db, std::int64_t member_id, const std::string& client,
                         std::int64_t now_ms);
std::optional<std::int64_t> member_for_token(Db& db, const std::string& token);
// Closes a member's account: every session and sign-in ticket goes, and the row keeps only its
// id (what other members' records refer to) under an anonymous name and no phone number, so
// the number signs in as a new member afterwards.
void close_member_account(Db& db, std::int64_t member_id);

// The member whose session token came with the call, or the failure (code 401) a visitor is
// answered with. The registry asks it before every member method (Access::kMember).
std::variant<std::int64_t, MethodResult> identify_member(CallContext& context);
// The calling member's id when a valid token came with the call; 0 for a visitor. For methods
// that anyone may call, so a bad token is read as a visitor.
std::int64_t viewer_id(CallContext& context);

// A path served by this sandbox ("/sandbox/...") made absolute; other texts unchanged.
std::string public_url(const std::string& origin, const std::string& path);

// The sign-in answer: key, userid, username, truename, usermobile, useravatar.
nlohmann::json session_answer(const Member& member, const std::string& token,
                              const std::string& origin, bool userid_as_text);

}  // namespace sandbox
