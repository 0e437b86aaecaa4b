// The market area's development controls: more listings than the seed, for benchmarks that
// page far into the market, and the reports members made, which no /v1 method of the market
// reads back.
#include "areas/market/market_area.h"

namespace sandbox::market {

namespace {

constexpr std::int64_t kMaxGenerated = 5000;

// POST /sandbox/market/generate {count}: adds `count` (1 to 5000) generated listings.
ControlReply generate(Db& db, const ControlRequest& request) {
    const auto count = request.integer_field("count");
    if (!count || *count < 1 || *count > kMaxGenerated) {
        return control_error(400, "count (a whole number from 1 to 5000) is required");
    }
    const auto total = generate_listings(db, static_cast<int>(*count), request.now_ms / 1000);
    return control_ok({{"ok", true}, {"added", *count}, {"total", total}});
}

// GET /sandbox/market/reports: every report, newest first.
ControlReply reports(Db& db, const ControlRequest&) {
    nlohmann::json list = nlohmann::json::array();
    auto rows = db.prepare(
        "SELECT id, member_id, content_id, content_title, author_id, author_name, reason, route"
        " FROM market_reports ORDER BY id DESC");
    while (rows.step()) {
        list.push_back({{"id", rows.int64(0)},
                        {"member_id", rows.int64(1)},
                        {"content_id", rows.int64(2)},
                        {"content_title", rows.text(3)},
                        {"author_id", rows.int64(4)},
                        {"author_name", rows.text(5)},
                        {"reason", rows.text(6)},
                        {"route", rows.text(7)}});
    }
    return control_ok({{"reports", list}});
}

}  // namespace

void add_controls(ControlRegistry& registry) {
    registry.post("market/generate", generate);
    registry.get("market/reports", reports);
}

}  // namespace sandbox::market
