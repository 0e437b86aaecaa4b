// The member tools area: the balance with its ledger and recharge cards (member_fund), points
// with their rules (member_points), voucher offers and held vouchers (member_voucher) and
// friends (member_friend). One area, as the member tools are one dialog; a file per controller.
// Seeded after auth, whose members own all of it.
#include "areas/memberTools/memberTools_area.h"

#include "core/area.h"

namespace sandbox::member_tools {

namespace {

void add_methods(MethodRegistry& registry) {
    add_funds_methods(registry);
    add_points_methods(registry);
    add_voucher_methods(registry);
    add_friend_methods(registry);
}

const AreaRegistration kRegistration{{
    .name = "memberTools",
    .seeded_after = {"auth"},
    // Money in fen; times in Unix seconds.
    .schema = "CREATE TABLE IF NOT EXISTS funds_accounts ("
              "  member_id INTEGER PRIMARY KEY REFERENCES members(id) ON DELETE CASCADE,"
              "  balance INTEGER NOT NULL DEFAULT 0);"
              // amount is signed: below 0 for a spending.
              "CREATE TABLE IF NOT EXISTS funds_log ("
              "  id INTEGER PRIMARY KEY,"
              "  member_id INTEGER NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
              "  type TEXT NOT NULL,"
              "  amount INTEGER NOT NULL,"
              "  description TEXT NOT NULL DEFAULT '',"
              "  created_at INTEGER NOT NULL);"
              "CREATE TABLE IF NOT EXISTS funds_recharge_cards ("
              "  number TEXT PRIMARY KEY,"
              "  amount INTEGER NOT NULL CHECK (amount > 0),"
              "  used_by INTEGER REFERENCES members(id) ON DELETE SET NULL,"
              "  used_at INTEGER,"
              "  created_at INTEGER NOT NULL);"
              "CREATE TABLE IF NOT EXISTS points_log ("
              "  id INTEGER PRIMARY KEY,"
              "  member_id INTEGER NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
              "  stage TEXT NOT NULL,"
              "  points INTEGER NOT NULL,"
              "  description_zh TEXT NOT NULL DEFAULT '',"
              "  description_ko TEXT NOT NULL DEFAULT '',"
              "  created_at INTEGER NOT NULL);"
              // total: how many can be given out; each_limit: how many one member may hold.
              "CREATE TABLE IF NOT EXISTS voucher_templates ("
              "  id INTEGER PRIMARY KEY,"
              "  title TEXT NOT NULL,"
              "  store_name TEXT NOT NULL,"
              "  price INTEGER NOT NULL,"
              "  minimum INTEGER NOT NULL,"
              "  ends_at INTEGER NOT NULL,"
              "  total INTEGER NOT NULL,"
              "  each_limit INTEGER NOT NULL DEFAULT 1,"
              "  given INTEGER NOT NULL DEFAULT 0);"
              "CREATE TABLE IF NOT EXISTS vouchers_held ("
              "  id INTEGER PRIMARY KEY,"
              "  member_id INTEGER NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
              "  template_id INTEGER NOT NULL REFERENCES voucher_templates(id) ON DELETE CASCADE,"
              "  state INTEGER NOT NULL DEFAULT 1,"  // 1 unused, 2 used, 3 expired
              "  received_at INTEGER NOT NULL);"
              "CREATE TABLE IF NOT EXISTS friend_relations ("
              "  member_id INTEGER NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
              "  other_id INTEGER NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
              "  relation TEXT NOT NULL,"  // accepted, pending, requested, blocked
              "  alias TEXT NOT NULL DEFAULT '',"
              "  source TEXT NOT NULL DEFAULT '',"
              "  created_at INTEGER NOT NULL,"
              "  PRIMARY KEY (member_id, other_id));",
    .seed = &seed_member_tools,
    .add_methods = &add_methods,
    .add_controls = &add_controls,
}};

}  // namespace

}  // namespace sandbox::member_tools
