// Seed rows: a member whose notifications are all off, and a member with blocks of two sellers
// (one a resident known only by name, one a member) and three reports, one still being handled,
// one handled with a reply, one cancelled.
#include "areas/settings/settings_area.h"

namespace sandbox::settings {

namespace {

// Seed times are this many seconds before the seeding.
#define SEED_TIME "CAST(strftime('%s','now') AS INTEGER) - ?"

struct SeedBlock {
    std::int64_t seller_id, listing_id;
    const char* seller_name;  // as the client told it; may be empty
    const char* reason;
    std::int64_t age_s;
};

constexpr SeedBlock kBlocks[] = {
    {20003, 2, "", "骚扰信息", 86400 * 3},
    {10004, 5, "王师傅", "虚假商品 허위 상품", 3600 * 5},
};

struct SeedReport {
    std::int64_t listing_id;
    const char* title;  // empty: the listing's own
    const char* reason;
    const char* text;
    int state;  // 0: no answer yet
    const char* reply;
    std::int64_t age_s;
};

constexpr SeedReport kReports[] = {
    {3, "", "价格欺诈", "标价和实际要价不同。", 0, "", 86400 * 4},
    {7, "二手婴儿车", "违禁物品", "", 2, "已核实并下架该商品，感谢您的举报。", 86400 * 6},
    {12, "", "重复发布 중복 게시", "同一商品发了三次。", 3, "举报人已撤回。", 3600 * 2},
};

}  // namespace

void seed_settings(Db& db) {
    db.prepare(
          "INSERT INTO notification_settings (member_id, receive_message, push_chat,"
          " push_system, push_interaction, push_activity, push_mall, push_community, saved_at)"
          " VALUES (?, 0, 0, 0, 0, 0, 0, 0, " SEED_TIME ")",
          kSilentMember, 86400)
        .run();
    for (const auto& block : kBlocks) {
        db.prepare(
              "INSERT INTO market_blocks (member_id, seller_id, seller_name, content_type,"
              " content_id, content_title, reason, route, created_at)"
              " VALUES (?, ?, ?, 'personal_used', ?, '', ?, '', " SEED_TIME ")",
              kModeratingMember, block.seller_id, block.seller_name, block.listing_id, block.reason,
              block.age_s)
            .run();
    }
    for (const auto& report : kReports) {
        db.prepare(
              "INSERT INTO market_reports (member_id, content_type, content_id, content_title,"
              " content_text, author_id, author_name, reason, route, created_at)"
              " SELECT ?, 'personal_used', id, ?, ?, seller_id, seller_name, ?, '',"
              " " SEED_TIME " FROM market_listings WHERE id = ?",
              kModeratingMember, report.title, report.text, report.reason, report.age_s,
              report.listing_id)
            .run();
        if (report.state != 0) {
            answer_report(db, db.last_insert_id(), report.state, report.reply, 0);
        }
    }
}

#undef SEED_TIME

}  // namespace sandbox::settings
