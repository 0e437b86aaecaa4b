// The members' balances as the profile shows them, two pages of balance and points history for
// the seeded member 10001 (every type and stage, rows without type or stage among them) and a
// few rows for 10006; voucher offers (one given out entirely, one ended) and the vouchers held;
// a recharge card used and one still unused; and 10001's friends: four friends, a request from
// 10006, a request of its own to 10201 and a blocked member (10200); 10202 knows nobody yet.
#include <ctime>
#include <utility>

#include "areas/memberTools/memberTools_area.h"

namespace sandbox::member_tools {

namespace {

// Only the recharge card insert uses this constant. The tables below spell out 10001 themselves,
// so changing the member means changing both.
constexpr std::int64_t kSeededMember = 10001;
constexpr std::int64_t kDay = 86400;

// Member id and balance in fen: 8850 is 88.50 yuan. The zero row for 10002 reads the same through
// balance_of as having no row at all.
constexpr std::pair<std::int64_t, std::int64_t> kBalances[] = {
    {10001, 8850}, {10002, 0}, {10003, 120000}, {10004, 99}, {10005, 2500}, {10006, 1234560},
};

// An empty type is stored as an empty string, because the column is NOT NULL, and ledger_record
// then leaves the type key out. The sign of the amount carries the direction: below 0 is a
// spending.
struct SeedFunds {
    std::int64_t member_id;
    std::int64_t seconds_ago;
    const char* type;  // empty: the service sends none
    std::int64_t amount;
    const char* description;
};

// Oldest last; every row a little older than the one before it.
constexpr SeedFunds kFunds[] = {
    {10001, 3 * 3600, "recharge", 10000, "充值卡充值 6200202612160001 충전카드 충전"},
    {10001, kDay + 100, "order_pay", -3550, "订单支付 주문 결제 20261215001"},
    {10001, kDay + 200, "order_freeze", -1200, "下单冻结 주문 금액 동결"},
    {10001, kDay + 300, "order_cancel", 1200, ""},
    {10001, 2 * kDay, "refund", 2800, "售后退款 환불 20261210007"},
    {10001, 3 * kDay, "cash_apply", -5000, "提现申请 출금 신청"},
    {10001, 3 * kDay + 100, "cash_del", 5000, "提现已取消 출금 취소"},
    {10001, 4 * kDay, "cash_apply", -20000, "提现到银行卡 은행 출금"},
    {10001, 4 * kDay + 100, "cash_pay", -20000, ""},
    {10001, 5 * kDay, "order_comb_pay", -6660, "合并支付 통합 결제"},
    {10001, 6 * kDay, "gift", 500, "活动奖励 이벤트 보상"},
    {10001, 6 * kDay + 100, "", 120, "系统调整 시스템 조정"},
    {10001, 8 * kDay, "order_pay", -128050, "订单支付 주문 결제 20261208003"},
    {10001, 9 * kDay, "recharge", 200000, "在线充值 온라인 충전"},
    {10001, 10 * kDay, "recharge", 50000, ""},
    {10006, 2 * kDay, "recharge", 1000000, "在线充值 온라인 충전"},
    {10006, 5 * kDay, "order_pay", -8800, "订单支付 주문 결제"},
};

// Texts a row lacks are empty strings, never null, as the columns are NOT NULL. Points are signed,
// so an exchange is negative.
struct SeedPoints {
    std::int64_t member_id;
    std::int64_t seconds_ago;
    const char* stage;  // empty: the service sends none
    std::int64_t points;
    const char* zh;
    const char* ko;
};

// Row order matters: ids follow it from 1, and points_record picks the form by id % 3. The row
// without a stage is the eighth, and 8 % 3 = 2 is a form that omits an empty stage. One row
// inserted above it would make it 9, whose form sends pl_stage even when empty.
constexpr SeedPoints kPoints[] = {
    {10001, 2 * 3600, "login", 5, "登录奖励", "로그인 보상"},
    {10001, kDay, "signin", 2, "每日签到", "매일 출석"},
    {10001, kDay + 100, "order", 35, "订单 20261215001 获得积分", "주문 적립"},
    {10001, 2 * kDay, "pointorder", -20, "积分商城兑换 保温杯", "포인트몰 교환 보온병"},
    {10001, 3 * kDay, "comments", 10, "商品评价奖励", ""},
    {10001, 4 * kDay, "app", -50, "积分兑换优惠券", "쿠폰 교환"},
    {10001, 5 * kDay, "system", 100, "客服补偿", "고객센터 보상"},
    {10001, 6 * kDay, "", 0, "积分调整", "포인트 조정"},
    {10001, 7 * kDay, "bonus", 8, "活动奖励", "이벤트 보상"},
    {10001, 8 * kDay, "login", 5, "登录奖励", "로그인 보상"},
    {10001, 9 * kDay, "signin", 2, "每日签到", "매일 출석"},
    {10001, 10 * kDay, "order", 16, "订单 20261206002 获得积分", "주문 적립"},
    {10001, 30 * kDay, "regist", 20, "注册赠送", "가입 축하"},
    {10006, kDay, "order", 1000, "订单积分", "주문 적립"},
    {10006, 40 * kDay, "regist", 50, "注册赠送", "가입 축하"},
};

// given_to_others leaves out the vouchers in kHeld, which the seeding adds on top.
struct SeedTemplate {
    std::int64_t id;
    const char* title;
    const char* store_name;
    std::int64_t price, minimum;  // fen
    std::int64_t days_left;       // below 0: ended
    std::int64_t total, each_limit, given_to_others;
};

// Ids are fixed because kHeld refers to them. Offer 4 is used up from the start, 50 given of 50,
// and offer 5 ended 20 days before seeding.
constexpr SeedTemplate kTemplates[] = {
    {1, "新人满减券 신규 가입 쿠폰", "延吉冷面馆 연길냉면", 1000, 5000, 90, 500, 1, 120},
    {2, "冬季暖饮券 겨울 음료 쿠폰", "春花小店", 500, 3000, 60, 200, 2, 41},
    {3, "全场通用券 전 상품 쿠폰", "途域商城 Tamwick", 2000, 19900, 30, 1000, 1, 356},
    {4, "限量秒杀券 한정 특가 쿠폰", "金达莱超市 진달래마트", 5000, 29900, 10, 50, 1, 50},
    {5, "国庆节优惠券 국경절 쿠폰", "途域商城 Tamwick", 1500, 9900, -20, 300, 1, 88},
};

// state takes the values noted in the vouchers_held schema. It is stored as given here, not worked
// out from the offer's end.
struct SeedHeld {
    std::int64_t member_id, template_id, state, days_ago;
};

// The expired voucher fits its offer: received 70 days ago, while offer 5 ended 20 days ago.
// Member 10006 holds offer 2 twice, which reaches that offer's each_limit of 2.
constexpr SeedHeld kHeld[] = {
    {10001, 5, 3, 70}, {10001, 2, 2, 20}, {10001, 3, 1, 5}, {10001, 1, 1, 1},
    {10003, 3, 1, 3},  {10006, 1, 1, 9},  {10006, 2, 1, 8}, {10006, 2, 1, 2},
};

// The alias is member_id's own name for the other, so the two rows of a friendship can differ in
// it.
struct SeedRelation {
    std::int64_t member_id, other_id;
    const char* relation;
    const char* alias;
    std::int64_t days_ago;
};

// Friendships and requests need both rows: accepted faces accepted, and pending faces requested. A
// block has only the blocker's row, so 10200 has no relation to 10001 from its own side.
constexpr SeedRelation kRelations[] = {
    {10001, 10002, "accepted", "朴社长 박 사장", 30},
    {10002, 10001, "accepted", "", 30},
    {10001, 10003, "accepted", "", 20},
    {10003, 10001, "accepted", "", 20},
    {10001, 10004, "accepted", "", 12},
    {10004, 10001, "accepted", "王师傅", 12},
    {10001, 10005, "accepted", "", 6},
    {10005, 10001, "accepted", "", 6},
    {10006, 10001, "pending", "", 2},
    {10001, 10006, "requested", "", 2},
    {10001, 10201, "pending", "", 1},
    {10201, 10001, "requested", "", 1},
    {10001, 10200, "blocked", "", 4},
    {10006, 10002, "accepted", "", 15},
    {10002, 10006, "accepted", "", 15},
};

}  // namespace

// Needs the members to exist already and these tables to be empty: the inserts are plain, so a
// second run would collide with the primary keys.
void seed_member_tools(Db& db) {
    // Read once, so that the offsets in the tables keep their order and both rows of a relation
    // get the same time.
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    // Balances are set outright instead of through book_funds, which would also write a ledger row
    // for each.
    for (const auto& [member_id, balance] : kBalances) {
        db.prepare("INSERT INTO funds_accounts (member_id, balance) VALUES (?, ?)", member_id,
                   balance)
            .run();
    }
    // Ids count up from 1 in table order, and ledger_record picks the form by id % 4. The tenth
    // row, order_comb_pay, gives 10 % 4 = 2, but as a spending its type doesn't reveal, it falls
    // back to form 0.
    for (const auto& row : kFunds) {
        db.prepare(
              "INSERT INTO funds_log (member_id, type, amount, description, created_at)"
              " VALUES (?, ?, ?, ?, ?)",
              row.member_id, row.type, row.amount, row.description, now - row.seconds_ago)
            .run();
    }
    // The used card matches the first row of kFunds in number, amount and time. The second keeps
    // used_at NULL, which is what redeem_recharge_card checks before accepting a card.
    db.prepare(
          "INSERT INTO funds_recharge_cards (number, amount, used_by, used_at, created_at)"
          " VALUES ('6200202612160001', 10000, ?1, ?2, ?2), ('6200202612160002', 10000, NULL,"
          " NULL, ?2)",
          kSeededMember, now - 3 * 3600)
        .run();
    for (const auto& row : kPoints) {
        db.prepare(
              "INSERT INTO points_log (member_id, stage, points, description_zh, description_ko,"
              " created_at) VALUES (?, ?, ?, ?, ?, ?)",
              row.member_id, row.stage, row.points, row.zh, row.ko, now - row.seconds_ago)
            .run();
    }
    // Offers go in before the held vouchers, which reference them and raise their given count.
    for (const auto& offer : kTemplates) {
        db.prepare(
              "INSERT INTO voucher_templates (id, title, store_name, price, minimum, ends_at,"
              " total, each_limit, given) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
              offer.id, offer.title, offer.store_name, offer.price, offer.minimum,
              now + offer.days_left * kDay, offer.total, offer.each_limit, offer.given_to_others)
            .run();
    }
    for (const auto& held : kHeld) {
        db.prepare(
              "INSERT INTO vouchers_held (member_id, template_id, state, received_at)"
              " VALUES (?, ?, ?, ?)",
              held.member_id, held.template_id, held.state, now - held.days_ago * kDay)
            .run();
        // Each held voucher counts as given, whether used, expired or not: offer 2 goes from 41 to
        // 44. The min keeps given from passing the offer's total.
        db.prepare("UPDATE voucher_templates SET given = min(total, given + 1) WHERE id = ?",
                   held.template_id)
            .run();
    }
    for (const auto& relation : kRelations) {
        db.prepare(
              "INSERT INTO friend_relations (member_id, other_id, relation, alias, created_at)"
              " VALUES (?, ?, ?, ?, ?)",
              relation.member_id, relation.other_id, relation.relation, relation.alias,
              now - relation.days_ago * kDay)
            .run();
    }
}

}  // namespace sandbox::member_tools
