// member_inform/inform_list: the member's reports of market listings (member_inform/inform_add,
// in the market area), each with how the service handled it: inform_state 1 while it is being
// handled, 2 handled, 3 cancelled, and the service's reply. The records alternate between two
// forms: inform_items_name with inform_subject_content and numbers as numbers, or
// inform_store_name with only inform_content, numbers as text and a pending state left out.
#include "areas/settings/settings_area.h"

namespace sandbox::settings {

namespace {

MethodResult inform_list(CallContext& context) {
    auto rows = context.db.prepare(
        "SELECT r.id, coalesce(nullif(r.content_title, ''), l.title, ''), r.reason,"
        " r.content_text, h.state, coalesce(h.reply, ''),"
        " strftime('%Y-%m-%d %H:%M', r.created_at, 'unixepoch')"
        " FROM market_reports r"
        " LEFT JOIN report_handling h ON h.report_id = r.id"
        " LEFT JOIN market_listings l ON l.id = r.content_id"
        " WHERE r.member_id = ? ORDER BY r.created_at DESC, r.id DESC",
        context.member_id);
    nlohmann::json list = nlohmann::json::array();
    while (rows.step()) {
        const bool first_form = list.size() % 2 == 0;
        const auto id = rows.int64(0);
        const auto state = rows.is_null(4) ? 1 : rows.int64(4);
        const auto reply = rows.text(5);
        nlohmann::json record;
        if (first_form) {
            record = {{"inform_id", id},
                      {"inform_items_name", rows.text(1)},
                      {"inform_subject_content", rows.text(2)},
                      {"inform_content", rows.text(3)},
                      {"inform_state", state},
                      {"inform_handle_message",
                       reply.empty() ? nlohmann::json() : nlohmann::json(reply)}};
        } else {
            record = {{"inform_id", std::to_string(id)},
                      {"inform_store_name", rows.text(1)},
                      {"inform_content", rows.text(2)},
                      {"inform_handle_message", reply}};
            if (state != 1) record["inform_state"] = std::to_string(state);
        }
        record["inform_datetime_text"] = rows.text(6);
        list.push_back(std::move(record));
    }
    return ok({{"inform_list", list}});
}

}  // namespace

bool answer_report(Db& db, std::int64_t report_id, int state, const std::string& reply,
                   std::int64_t now_s) {
    if (!db.prepare("SELECT 1 FROM market_reports WHERE id = ?", report_id).step()) return false;
    db.prepare(
          "INSERT OR REPLACE INTO report_handling (report_id, state, reply, handled_at)"
          " VALUES (?, ?, ?, ?)",
          report_id, state, reply, now_s)
        .run();
    return true;
}

void add_report_methods(MethodRegistry& registry) {
    registry.add("member_inform", "inform_list", Access::kMember, inform_list);
}

}  // namespace sandbox::settings
