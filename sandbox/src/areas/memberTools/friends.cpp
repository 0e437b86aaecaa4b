// member_friend: the friend list, the member search, and adding, renaming, removing and
// blocking. Records come in three forms, picked by the other member's id: member_id with the
// snake_case names; id as text with the camelCase alias and status (the status in capitals)
// and the name under name and member_name; and member_id as text whose friend_alias is empty
// beside the real friendAlias. A search result with no relation carries no status at all; the
// results, in id order, come as an object keyed by id.
#include "areas/memberTools/friends.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "areas/auth/members.h"
#include "areas/memberTools/memberTools_area.h"
#include "core/call_values.h"
#include "core/list_forms.h"
#include "core/utf8.h"

namespace sandbox::member_tools {

namespace {

using nlohmann::json;

// Caps the rows of one friend_list answer. It does not limit how many friends a member may have.
constexpr std::int64_t kMaxFriends = 200;
// Serves as both the default and the ceiling of a search, so a caller can only ask for fewer.
constexpr std::int64_t kMaxResults = 30;
// Counted in code points, not bytes: twenty Hangul syllables fit although they take 60 bytes in
// UTF-8.
constexpr std::size_t kMaxAliasCharacters = 20;

// The lambda takes unsigned char because std::toupper is undefined for negative values, which a
// plain char may hold.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Builds one record for the lists. The form depends only on the member's id, so the same member
// looks the same in each answer: 10006 leaves 1, 10001 leaves 2 and 10002 leaves 0 when divided by
// 3.
json member_record(const Member& member, const std::string& relation, const std::string& alias,
                   const std::string& origin) {
    // Members without a real name are shown by their user name.
    const auto name = member.truename.empty() ? member.username : member.truename;
    // An empty avatar stays empty; otherwise it would turn into a link to no picture.
    const auto avatar = member.avatar.empty() ? "" : public_url(origin, member.avatar);
    json record;
    switch (member.id % 3) {
        case 1:
            record = {{"id", std::to_string(member.id)},
                      {"friendAlias", alias},
                      {"name", member.username},
                      {"member_name", name},
                      {"avatar", avatar}};
            // "none" is how relation_of and the search query say that no row exists. It is never
            // sent as a status in a record.
            if (relation != "none") record["friendStatus"] = upper(relation);
            break;
        case 2:
            record = {{"member_id", std::to_string(member.id)},
                      {"friend_alias", ""},
                      {"friendAlias", alias},
                      {"member_name", name},
                      {"member_avatar_url", avatar}};
            if (relation != "none") record["friend_status"] = relation;
            break;
        default:
            record = {{"member_id", member.id},
                      {"friend_alias", alias},
                      {"raw_name", name},
                      {"avatar_url", avatar}};
            if (relation != "none") record["friend_status"] = relation;
    }
    return record;
}

// The member a call names in member_id, or the failure to answer with.
std::variant<Member, MethodResult> named_member(CallContext& context) {
    // Tested separately so that an absent id is answered as a missing parameter. The default of 0
    // in the next call is therefore not what a caller without an id meets.
    if (!context.params.get_trimmed("member_id")) return missing_parameter("member_id");
    std::int64_t id = 0;
    if (auto error = read_whole_number(context.params, "member_id", 0, 1, id)) {
        return fail(kBadRequest, *error);
    }
    // Answered before the lookup, so every method that goes through named_member refuses the
    // caller's own id.
    if (id == context.member_id) return fail(kBadRequest, "a member cannot be their own friend");
    auto member = find_member(context.db, id);
    if (!member) return fail(kNotFound, "no member has this id");
    return *member;
}

MethodResult friend_list(CallContext& context) {
    std::int64_t include_blocked = 0;
    std::int64_t limit = 0;
    // Any number other than 0 asks for the blocked members too, as it is reduced to 1 or 0 for the
    // query.
    if (auto error = read_whole_number(context.params, "include_blocked", 0, 0, include_blocked)) {
        return fail(kBadRequest, *error);
    }
    // 80 when not given, at least 1, and cut to kMaxFriends in the query: a limit of 500 yields at
    // most 200 rows.
    if (auto error = read_whole_number(context.params, "limit", 80, 1, limit)) {
        return fail(kBadRequest, *error);
    }
    // Friends first, then the requests either way, then (when asked for) the blocked.
    auto rows = context.db.prepare(
        "SELECT other_id, relation, alias FROM friend_relations"
        " WHERE member_id = ?1 AND (?2 = 1 OR relation <> 'blocked')"
        " ORDER BY CASE relation WHEN 'accepted' THEN 0 WHEN 'blocked' THEN 2 ELSE 1 END,"
        " created_at DESC, other_id LIMIT ?3",
        context.member_id, include_blocked ? 1 : 0, std::min(limit, kMaxFriends));
    // Within each group the newest relation comes first, and other_id settles equal times.
    json records = json::array();
    while (rows.step()) {
        // A relation whose member cannot be found is skipped, so the answer may be shorter than
        // the limit.
        if (auto member = find_member(context.db, rows.int64(0))) {
            records.push_back(member_record(*member, rows.text(1), rows.text(2), context.origin));
        }
    }
    // Sent as a plain array, because its order carries meaning and is not the order of the ids.
    return ok({{"friend_list", records}});
}

// Members whose user name or real name holds the keyword, or whose number it is; not the
// caller, and not members who blocked the caller.
MethodResult search(CallContext& context) {
    const auto keyword = context.params.get_trimmed("keyword");
    if (!keyword) return missing_parameter("keyword");
    std::int64_t limit = 0;
    if (auto error = read_whole_number(context.params, "limit", kMaxResults, 1, limit)) {
        return fail(kBadRequest, *error);
    }
    // The LEFT JOIN brings in the caller's own relation and keeps members without one as 'none'.
    // NOT EXISTS looks the other way, for a block set against the caller; members the caller
    // blocked still appear. instr matches literally, so % and _ are no wildcards, and a mobile
    // number must match in full.
    auto rows = context.db.prepare(
        "SELECT m.id, coalesce(r.relation, 'none'), coalesce(r.alias, '') FROM members m"
        " LEFT JOIN friend_relations r ON r.member_id = ?1 AND r.other_id = m.id"
        " WHERE m.id <> ?1"
        " AND (instr(lower(m.username), lower(?2)) > 0 OR instr(lower(m.truename), lower(?2)) > 0"
        "      OR m.mobile = ?2)"
        " AND NOT EXISTS (SELECT 1 FROM friend_relations b WHERE b.member_id = m.id"
        "                 AND b.other_id = ?1 AND b.relation = 'blocked')"
        " ORDER BY m.id LIMIT ?3",
        context.member_id, *keyword, std::min(limit, kMaxResults));
    json records = json::array();
    // The ascending ids from ORDER BY are what lets the result be keyed by id. An id is added only
    // together with its record, so the two lists stay aligned.
    std::vector<std::int64_t> ids;
    while (rows.step()) {
        if (auto member = find_member(context.db, rows.int64(0))) {
            records.push_back(member_record(*member, rows.text(1), rows.text(2), context.origin));
            ids.push_back(member->id);
        }
    }
    return ok({{"member_list", keyed_when_ascending(std::move(records), ids)}});
}

// The shared path of add, remove and block: find the member named, let take_friend_step decide and
// write, then read the relation back for the answer.
MethodResult step_towards(CallContext& context, FriendStep step) {
    auto named = named_member(context);
    if (auto* failure = std::get_if<MethodResult>(&named)) return *failure;
    const auto& other = std::get<Member>(named);
    // An absent source becomes empty text, which put_relation takes as "keep the stored one".
    const auto source = context.params.get_trimmed("source_type").value_or("");
    if (auto refusal = take_friend_step(context.db, context.member_id, other.id, step, source,
                                        context.now_ms / 1000)) {
        return refusal->answer();
    }
    // Read after the step, as the result may differ from what was asked: adding gives "pending",
    // or "accepted" when the other side had already asked. After a removal it is "none".
    return ok({{"member_id", std::to_string(other.id)},
               {"friend_status", relation_of(context.db, context.member_id, other.id)}});
}

MethodResult add(CallContext& context) { return step_towards(context, FriendStep::kRequest); }
MethodResult remove(CallContext& context) { return step_towards(context, FriendStep::kRemove); }
MethodResult block(CallContext& context) { return step_towards(context, FriendStep::kBlock); }

// An empty alias removes it.
MethodResult set_alias(CallContext& context) {
    auto named = named_member(context);
    if (auto* failure = std::get_if<MethodResult>(&named)) return *failure;
    const auto& other = std::get<Member>(named);
    // Tests for presence alone, since an empty alias is a valid request here and must not be
    // answered as missing.
    if (!context.params.has("alias")) return missing_parameter("alias");
    const auto alias = context.params.get_trimmed("alias").value_or("");
    std::size_t characters = 0;
    for_each_code_point(alias, [&](char32_t) { ++characters; });
    if (characters > kMaxAliasCharacters) {
        return fail(kBadRequest,
                    "alias is longer than " + std::to_string(kMaxAliasCharacters) + " characters");
    }
    // Changes only the caller's row; what the other member calls the caller is a separate alias in
    // the opposite row.
    context.db
        .prepare("UPDATE friend_relations SET alias = ? WHERE member_id = ? AND other_id = ?",
                 alias, context.member_id, other.id)
        .run();
    // No row matched, so there is no relation to name. Any relation will do, pending and blocked
    // included, and setting the same alias again still counts as a change in SQLite.
    if (context.db.changes() == 0) return fail(kNotFound, "the member is not on the friend list");
    return ok({{"member_id", std::to_string(other.id)}, {"friend_alias", alias}});
}

// Writes one direction only, so a change to both sides takes two calls. On an existing row
// created_at stays too: an accepted friendship keeps the time of its request, by which friend_list
// sorts. An empty source leaves the stored one.
void put_relation(Db& db, std::int64_t member_id, std::int64_t other_id,
                  const std::string& relation, const std::string& source,
                  std::int64_t unix_seconds) {
    // A relation that changes keeps its alias.
    db.prepare(
          "INSERT INTO friend_relations (member_id, other_id, relation, source, created_at)"
          " VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (member_id, other_id) DO UPDATE"
          " SET relation = ?3, source = CASE WHEN ?4 = '' THEN source ELSE ?4 END",
          member_id, other_id, relation, source, unix_seconds)
        .run();
}

// Deletes one direction together with its alias, so adding the member again later starts without
// it. A row that is not there is no error.
void drop_relation(Db& db, std::int64_t member_id, std::int64_t other_id) {
    db.prepare("DELETE FROM friend_relations WHERE member_id = ? AND other_id = ?", member_id,
               other_id)
        .run();
}

}  // namespace

// The relation as member_id sees it; swapping the arguments asks for the other side's view. "none"
// stands for an absent row and is not stored.
std::string relation_of(Db& db, std::int64_t member_id, std::int64_t other_id) {
    auto row =
        db.prepare("SELECT relation FROM friend_relations WHERE member_id = ? AND other_id = ?",
                   member_id, other_id);
    return row.step() ? row.text(0) : "none";
}

// Applies one step to the pair of rows and returns a refusal, or nothing when it succeeded or had
// nothing to do. A request is "pending" for the asker and "requested" for the other, a friendship
// is "accepted" on both sides, and a block stands on the blocker's side alone.
std::optional<Refusal> take_friend_step(Db& db, std::int64_t member_id, std::int64_t other_id,
                                        FriendStep step, const std::string& source,
                                        std::int64_t unix_seconds) {
    // Checked here as well as in named_member, because the development control calls this function
    // directly with ids of its own.
    if (member_id == other_id) return Refusal{kBadRequest, "a member cannot be their own friend"};
    if (!find_member(db, member_id) || !find_member(db, other_id)) {
        return Refusal{kNotFound, "no member has this id"};
    }
    // Both views are read before anything is written, so each case decides on the state from
    // before the step.
    const auto mine = relation_of(db, member_id, other_id);
    const auto theirs = relation_of(db, other_id, member_id);
    switch (step) {
        case FriendStep::kRequest:
            // The caller's own block is reported first. It has to be removed before a request can
            // be sent.
            if (mine == "blocked") return Refusal{kBadRequest, "the member is blocked"};
            if (theirs == "blocked") return Refusal{kForbidden, "the member accepts no requests"};
            // Asking again changes nothing and counts as success, so the stored source stays as
            // well.
            if (mine == "accepted" || mine == "pending") return std::nullopt;
            // Two members who ask each other become friends at once, with no separate accept. If
            // 10001 asks 10002 and 10002 then asks 10001, both rows end as "accepted".
            if (mine == "requested") {
                put_relation(db, member_id, other_id, "accepted", source, unix_seconds);
                // The empty source keeps what the other member gave when asking.
                put_relation(db, other_id, member_id, "accepted", "", unix_seconds);
                return std::nullopt;
            }
            put_relation(db, member_id, other_id, "pending", source, unix_seconds);
            put_relation(db, other_id, member_id, "requested", "", unix_seconds);
            return std::nullopt;
        case FriendStep::kAccept:
            // Only the side that was asked may accept; the asker's own row says "pending" and is
            // refused here.
            if (mine != "requested") return Refusal{kBadRequest, "there is no request to accept"};
            put_relation(db, member_id, other_id, "accepted", source, unix_seconds);
            put_relation(db, other_id, member_id, "accepted", "", unix_seconds);
            return std::nullopt;
        case FriendStep::kBlock:
            // Allowed from any state, even without an earlier relation. An existing row is
            // overwritten, not replaced, so its alias survives.
            put_relation(db, member_id, other_id, "blocked", source, unix_seconds);
            // The other side's friendship or request ends; a block of their own stays.
            if (theirs != "blocked") drop_relation(db, other_id, member_id);
            return std::nullopt;
        case FriendStep::kRemove:
            // The caller's own block also passes this test, so removing is the way to unblock: the
            // row is deleted and the relation is "none" again.
            if (mine == "none") return Refusal{kNotFound, "the member is not on the friend list"};
            drop_relation(db, member_id, other_id);
            // A block set by the other side outlives the removal; otherwise the caller could lift
            // it by removing and asking again.
            if (theirs != "blocked") drop_relation(db, other_id, member_id);
            return std::nullopt;
    }
    return std::nullopt;
}

// Counts the member's own rows only, so each friendship counts once and open requests and blocks
// not at all. count(*) yields a row even when there are none, so the step needs no test.
std::int64_t friend_count_of(Db& db, std::int64_t member_id) {
    auto count = db.prepare(
        "SELECT count(*) FROM friend_relations WHERE member_id = ? AND relation = 'accepted'",
        member_id);
    count.step();
    return count.int64(0);
}

// The registered names are what callers use, and two differ from the functions: "alias" runs
// set_alias and "delete" runs remove.
void add_friend_methods(MethodRegistry& registry) {
    registry.add("member_friend", "list", Access::kMember, friend_list);
    registry.add("member_friend", "search", Access::kMember, search);
    registry.add("member_friend", "add", Access::kMember, add);
    registry.add("member_friend", "alias", Access::kMember, set_alias);
    registry.add("member_friend", "delete", Access::kMember, remove);
    registry.add("member_friend", "block", Access::kMember, block);
}

}  // namespace sandbox::member_tools
