// member_inform/inform_add and member_ugc_block/block_add: a member reports a listing, or
// blocks its seller so that the seller's listings no longer reach them. Both are kept per
// member; the lists and their release belong to the member's account screens.
#include "areas/auth/members.h"
#include "areas/market/listings.h"
#include "areas/market/market_area.h"
#include "core/call_values.h"

namespace sandbox::market {

namespace {

// Either `failure` is set and the ids mean nothing, or it is empty and the ids are usable. Callers
// must test it first.
struct Content {
    std::int64_t id = 0;
    std::int64_t author_id = 0;
    std::optional<MethodResult> failure;
};

// The fields both methods share: the action, the reason and the listing concerned, whose seller
// is named by `author_field`. An author id of 0 stands for "not known".
Content read_content(CallContext& context, const char* action, const char* author_field) {
    // Checks run in a fixed order and the first one that fails decides the answer, so a call with
    // several mistakes hears of one at a time.
    const auto& params = context.params;
    const auto action_type = params.get_trimmed("action_type");
    if (!action_type) return {0, 0, missing_parameter("action_type")};
    if (*action_type != action) {
        return {0, 0, fail(kBadRequest, "action_type must be " + std::string(action))};
    }
    const auto type = params.get_trimmed("content_type");
    if (!type) return {0, 0, missing_parameter("content_type")};
    // Both INSERT statements below write 'personal_used' as a literal. Accepting another type here
    // means passing the type on to them as well.
    if (*type != "personal_used") {
        return {0, 0, fail(kBadRequest, "unsupported content_type: " + *type)};
    }
    // Only its presence is checked. The callers read the reason again and dereference it without a
    // test, which relies on this line.
    if (!params.get_trimmed("reason")) return {0, 0, missing_parameter("reason")};
    const auto id_text = params.get_trimmed("content_id");
    if (!id_text) return {0, 0, missing_parameter("content_id")};
    const auto id = whole_number(*id_text);
    if (!id) return {0, 0, fail(kBadRequest, "invalid content_id: " + *id_text)};
    // Looked up before anything is written, so a report or block is not stored for an id that has
    // no listing.
    if (!find_listing(context.db, *id)) {
        return {0, 0, fail(kNotFound, "the listing does not exist")};
    }
    // An absent author becomes 0, which a report may store but block_add refuses. Text that is not
    // a whole number is an error for both.
    const auto author_text = params.get_trimmed(author_field).value_or("0");
    const auto author = whole_number(author_text);
    if (!author) {
        return {0, 0,
                fail(kBadRequest, std::string("invalid ") + author_field + ": " + author_text)};
    }
    return {*id, *author, std::nullopt};
}

// For the optional texts: an absent one is stored as an empty string, and one that is given is
// kept untrimmed.
std::string text_param(const Params& params, const char* name) {
    return params.get(name).value_or("");
}

MethodResult inform_add(CallContext& context) {
    const auto content = read_content(context, "report", "author_id");
    if (content.failure) return *content.failure;

    const auto& params = context.params;
    // A plain INSERT, without the OR IGNORE that block_add uses. The clock is in milliseconds and
    // created_at in seconds, hence the division.
    context.db
        .prepare(
            "INSERT INTO market_reports (member_id, content_type, content_id, content_title,"
            " content_text, author_id, author_name, reason, route, created_at)"
            " VALUES (?, 'personal_used', ?, ?, ?, ?, ?, ?, ?, ?)",
            context.member_id, content.id, text_param(params, "content_title"),
            text_param(params, "content_text"), content.author_id,
            text_param(params, "author_name"), *params.get_trimmed("reason"),
            text_param(params, "route"), context.now_ms / 1000)
        .run();
    // The id belongs to the INSERT just above; another insert on this connection in between would
    // change it.
    return ok({{"inform_id", context.db.last_insert_id()}});
}

// Blocking a seller twice keeps the first block.
MethodResult block_add(CallContext& context) {
    const auto content = read_content(context, "block", "target_author_id");
    if (content.failure) return *content.failure;
    const auto& params = context.params;
    // The field may be left out, but when present only "1" passes. This method cannot lift a
    // block: "0" is an error.
    if (const auto state = params.get_trimmed("block_state"); state && *state != "1") {
        return fail(kBadRequest, "block_state must be 1");
    }
    // read_content lets 0 through as "not known", yet a block needs a seller, so both an absent id
    // and an explicit 0 are answered as missing.
    if (content.author_id == 0) return missing_parameter("target_author_id");
    if (content.author_id == context.member_id) {
        return fail(kBadRequest, "a member cannot block themselves");
    }

    // For a pair already blocked, OR IGNORE leaves the stored reason, route and time as they were,
    // and the caller gets the same answer as the first time.
    context.db
        .prepare(
            "INSERT OR IGNORE INTO market_blocks (member_id, seller_id, seller_name,"
            " content_type, content_id, content_title, reason, route, created_at)"
            " VALUES (?, ?, ?, 'personal_used', ?, ?, ?, ?, ?)",
            context.member_id, content.author_id, text_param(params, "target_author_name"),
            content.id, text_param(params, "content_title"), *params.get_trimmed("reason"),
            text_param(params, "route"), context.now_ms / 1000)
        .run();
    // The id goes out as text, while block_state is a number.
    return ok({{"target_author_id", std::to_string(content.author_id)}, {"block_state", 1}});
}

}  // namespace

// Both methods need a signed-in member, because their rows are stored under context.member_id.
void add_moderation_methods(MethodRegistry& registry) {
    registry.add("member_inform", "inform_add", Access::kMember, inform_add);
    registry.add("member_ugc_block", "block_add", Access::kMember, block_add);
}

}  // namespace sandbox::market
