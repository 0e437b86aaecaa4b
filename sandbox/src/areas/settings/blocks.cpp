// member_ugc_block/block_list and block_release: the sellers a member blocked from the market
// (member_ugc_block/block_add, in the market area) and the release of one, after which the
// seller's listings reach the member again. A block's id is its row's id. The records alternate
// between the service's two forms: block_id with target_author_name and target_content_title,
// or id (as text) with author_name and content_title.
#include "areas/settings/settings_area.h"
#include "core/call_values.h"

namespace sandbox::settings {

namespace {

MethodResult block_list(CallContext& context) {
    const auto state = context.params.get_trimmed("state");
    if (!state) return missing_parameter("state");
    if (*state != "1") return fail(kBadRequest, "state must be 1");

    // The author's name as the block was told it, else the listing's or the member seller's.
    auto rows = context.db.prepare(
        "SELECT b.rowid, b.seller_id,"
        " coalesce(nullif(b.seller_name, ''), nullif(l.seller_name, ''), m.username, ''),"
        " coalesce(nullif(b.content_title, ''), l.title, ''), b.reason,"
        " strftime('%Y-%m-%d %H:%M', b.created_at, 'unixepoch')"
        " FROM market_blocks b"
        " LEFT JOIN market_listings l ON l.id = b.content_id"
        " LEFT JOIN members m ON m.id = b.seller_id"
        " WHERE b.member_id = ? ORDER BY b.created_at DESC, b.rowid DESC",
        context.member_id);
    nlohmann::json list = nlohmann::json::array();
    while (rows.step()) {
        const bool first_form = list.size() % 2 == 0;
        nlohmann::json record;
        if (first_form) {
            record = {{"block_id", rows.int64(0)},
                      {"target_author_id", rows.int64(1)},
                      {"target_author_name", rows.text(2)},
                      {"target_content_title", rows.text(3)},
                      {"block_state", 1}};
        } else {
            record = {{"id", std::to_string(rows.int64(0))},
                      {"target_author_id", std::to_string(rows.int64(1))},
                      {"author_name", rows.text(2)},
                      {"content_title", rows.text(3)},
                      {"block_state", "1"}};
        }
        record["content_type"] = "personal_used";
        record["reason"] = rows.text(4);
        record["created_at_text"] = rows.text(5);
        list.push_back(std::move(record));
    }
    return ok({{"block_list", list}});
}

// Another member's block answers as a missing one.
MethodResult block_release(CallContext& context) {
    const auto text = context.params.get_trimmed("block_id");
    if (!text) return missing_parameter("block_id");
    const auto id = whole_number(*text);
    if (!id) return fail(kBadRequest, "invalid block_id: " + *text);
    context.db
        .prepare("DELETE FROM market_blocks WHERE rowid = ? AND member_id = ?", *id,
                 context.member_id)
        .run();
    if (context.db.changes() == 0) return fail(kNotFound, "the block does not exist");
    return ok({{"block_id", std::to_string(*id)}, {"block_state", 0}});
}

}  // namespace

void add_block_methods(MethodRegistry& registry) {
    registry.add("member_ugc_block", "block_list", Access::kMember, block_list);
    registry.add("member_ugc_block", "block_release", Access::kMember, block_release);
}

}  // namespace sandbox::settings
