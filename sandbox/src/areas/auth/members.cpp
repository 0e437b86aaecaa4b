/*
 * Keeps the members and sessions tables and turns the token of a call into a member. Opening a
 * session stores the digest of a random token; a later call's token is hashed the same way and
 * looked up by that digest. The strict check for member methods and the lenient one for open
 * methods both rest on this lookup and differ in how they answer a missing or unknown token. The
 * sign-in answer is built here too, so that the ways of signing in share one form.
 */
#include "areas/auth/members.h"

#include "core/crypto.h"

namespace sandbox {

namespace {

// Reads by position, so the SELECT lists of both finders must keep this order: id, username,
// truename, mobile, avatar.
Member member_from_row(const Statement& row) {
    return Member{row.int64(0), row.text(1), row.text(2), row.text(3), row.text(4)};
}

}  // namespace

std::optional<Member> find_member(Db& db, std::int64_t id) {
    auto row =
        db.prepare("SELECT id, username, truename, mobile, avatar FROM members WHERE id = ?", id);
    if (!row.step()) return std::nullopt;
    return member_from_row(row);
}

std::optional<Member> find_member_by_mobile(Db& db, const std::string& mobile) {
    auto row = db.prepare(
        "SELECT id, username, truename, mobile, avatar FROM members WHERE mobile = ?", mobile);
    if (!row.step()) return std::nullopt;
    return member_from_row(row);
}

// The number needs at least four characters, as the last four go into the name: 13800138000
// becomes 用户8000. It must not belong to a member yet, because the mobile column is UNIQUE.
Member register_member(Db& db, const std::string& mobile, std::int64_t now_ms) {
    // New members pick their names later; until then the user name is built from the number.
    const std::string username = "用户" + mobile.substr(mobile.size() - 4);
    db.prepare(
          "INSERT INTO members (username, truename, mobile, avatar, created_at) "
          "VALUES (?, '', ?, '', ?)",
          username, mobile, now_ms)
        .run();
    return Member{db.last_insert_id(), username, "", mobile, ""};
}

std::string open_session(Db& db, std::int64_t member_id, const std::string& client,
                         std::int64_t now_ms) {
    std::string token = random_hex(32);
    db.prepare(
          "INSERT INTO sessions (token_hash, member_id, client, created_at) VALUES (?, ?, ?, ?)",
          sha256_hex(token), member_id, client, now_ms)
        .run();
    // The one moment the plain token is at hand; the table cannot give it back.
    return token;
}

std::optional<std::int64_t> member_for_token(Db& db, const std::string& token) {
    if (token.empty()) return std::nullopt;
    auto row = db.prepare("SELECT member_id FROM sessions WHERE token_hash = ?", sha256_hex(token));
    if (!row.step()) return std::nullopt;
    return row.int64(0);
}

// The member row is updated rather than deleted, so ON DELETE CASCADE does not fire and sessions
// and tickets are removed explicitly. The id in the replacement text keeps the UNIQUE column
// satisfied: member 10200 gets 'closed:10200'.
void close_member_account(Db& db, std::int64_t member_id) {
    db.prepare("DELETE FROM sessions WHERE member_id = ?", member_id).run();
    db.prepare("DELETE FROM qr_tickets WHERE member_id = ?", member_id).run();
    // The phone column is unique and required; a closed account holds a text no number matches.
    db.prepare(
          "UPDATE members SET username = '', truename = '', avatar = '',"
          " mobile = 'closed:' || id WHERE id = ?",
          member_id)
        .run();
}

std::int64_t viewer_id(CallContext& context) {
    return member_for_token(context.db, context.token).value_or(0);
}

std::variant<std::int64_t, MethodResult> identify_member(CallContext& context) {
    if (context.token.empty()) return fail(kUnauthorized, "sign-in required");
    const auto id = member_for_token(context.db, context.token);
    // The session alone is not enough: the member it names must still be found.
    const auto member = id ? find_member(context.db, *id) : std::nullopt;
    if (!member) return fail(kUnauthorized, "the session token is not valid");
    return member->id;
}

std::string public_url(const std::string& origin, const std::string& path) {
    // rfind with position 0 tests for a prefix. "/sandbox/files/avatars/10001.svg" gets the origin
    // in front; an empty avatar stays empty.
    if (path.rfind("/sandbox/", 0) == 0) return origin + path;
    return path;
}

nlohmann::json session_answer(const Member& member, const std::string& token,
                              const std::string& origin, bool userid_as_text) {
    nlohmann::json answer{{"key", token},
                          {"username", member.username},
                          {"truename", member.truename},
                          {"usermobile", member.mobile},
                          {"useravatar", public_url(origin, member.avatar)}};
    if (userid_as_text) {
        answer["userid"] = std::to_string(member.id);
    } else {
        answer["userid"] = member.id;
    }
    return answer;
}

}  // namespace sandbox
