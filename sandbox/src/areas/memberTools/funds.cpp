// member_fund: the balance's ledger, a page of rows in day groups, and recharge cards.
//
// The ledger's rows come in four forms, picked by the row's id so every page mixes them: the
// lg_ names with a signed amount as text; plain names with the type in capitals and the amount
// as a number; a form without any id whose amount is the unsigned pdr_/pdc_ amount, with `plus`
// telling a gain (only used where the type tells a spending from a gain); and a form whose
// lg_av_amount is 0 beside the real available_amount and which has no time of its own (the
// group's date stands for it). Odd pages list the day groups as an array, even pages as an
// object keyed by the group's position.
#include "areas/memberTools/funds.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "areas/mall/products.h"
#include "areas/memberTools/memberTools_area.h"
#include "areas/memberTools/tool_texts.h"
#include "core/crypto.h"
#include "core/paging.h"

namespace sandbox::member_tools {

namespace {

using nlohmann::json;

constexpr PagingRule kPaging{.default_size = 10, .max_size = 50};

// Types whose unsigned amount the client reads as a spending without `plus`.
bool spending_by_type(const std::string& type) {
    return type == "cash_apply" || type == "cash_pay" || type == "order_pay" ||
           type == "order_freeze";
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

json ledger_record(std::int64_t id, const std::string& type, std::int64_t amount,
                   const std::string& description, std::int64_t created_at) {
    const bool gain = amount > 0;
    auto form = id % 4;
    if (form == 2 && !gain && !spending_by_type(type)) form = 0;
    json record;
    switch (form) {
        case 1:
            record = {{"id", std::to_string(id)},
                      {"available_amount", mall::yuan_number(amount)},
                      {"add_time_text", minute_text(created_at)},
                      {"description", description}};
            if (!type.empty()) record["type"] = upper(type);
            break;
        case 2: {
            const bool cash = type.rfind("cash_", 0) == 0;
            record = {{cash ? "pdc_amount" : "pdr_amount", mall::yuan_text(std::abs(amount))},
                      {"pdr_add_time_text", minute_text(created_at)},
                      {"lg_desc", ""},
                      {"description", description}};
            if (!type.empty()) record["type"] = type;
            if (gain) record["plus"] = 1;
            break;
        }
        case 3:
            record = {{"lg_id", std::to_string(id)},
                      {"lg_av_amount", 0},
                      {"available_amount", signed_yuan_text(amount)},
                      {"plus", gain ? "1" : "0"},
                      {"lg_desc", description}};
            if (!type.empty()) record["lg_type"] = type;
            break;
        default:
            record = {{"lg_id", id},
                      {"lg_av_amount", signed_yuan_text(amount)},
                      {"lg_add_time_text", minute_text(created_at)},
                      {"lg_desc", description}};
            if (!type.empty()) record["lg_type"] = type;
    }
    return record;
}

MethodResult balance_log(CallContext& context) {
    PageRequest page;
    if (auto error = read_page(context.params, kPaging, page)) return fail(kBadRequest, *error);
    auto count =
        context.db.prepare("SELECT count(*) FROM funds_log WHERE member_id = ?", context.member_id);
    count.step();
    const auto total = count.int64(0);

    json groups = json::array();
    auto rows = context.db.prepare(
        "SELECT id, type, amount, description, created_at FROM funds_log WHERE member_id = ?"
        " ORDER BY created_at DESC, id DESC LIMIT ? OFFSET ?",
        context.member_id, page.size, page.offset());
    while (rows.step()) {
        const auto created_at = rows.int64(4);
        const auto day = day_text(created_at);
        if (groups.empty() || groups.back()["date"] != day) {
            groups.push_back({{"date", day}, {"list", json::array()}});
        }
        groups.back()["list"].push_back(
            ledger_record(rows.int64(0), rows.text(1), rows.int64(2), rows.text(3), created_at));
    }
    if (page.page % 2 == 0) {
        json keyed = json::object();
        for (std::size_t k = 0; k < groups.size(); ++k) keyed[std::to_string(k)] = groups[k];
        return ok_page_of(std::move(keyed), page, total);
    }
    return ok_page_of(std::move(groups), page, total);
}

MethodResult add_recharge_card(CallContext& context) {
    const auto number = context.params.get_trimmed("rc_sn");
    if (!number) return missing_parameter("rc_sn");
    if (auto refusal =
            redeem_recharge_card(context.db, context.member_id, *number, context.now_ms / 1000)) {
        return refusal->answer();
    }
    return ok(
        {{"message", "充值成功 충전 완료"},
         {"available_predeposit", mall::yuan_text(balance_of(context.db, context.member_id))}});
}

}  // namespace

std::int64_t balance_of(Db& db, std::int64_t member_id) {
    auto row = db.prepare("SELECT balance FROM funds_accounts WHERE member_id = ?", member_id);
    return row.step() ? row.int64(0) : 0;
}

void book_funds(Db& db, std::int64_t member_id, const std::string& type, std::int64_t amount,
                const std::string& description, std::int64_t unix_seconds) {
    db.prepare(
          "INSERT INTO funds_accounts (member_id, balance) VALUES (?1, ?2)"
          " ON CONFLICT (member_id) DO UPDATE SET balance = balance + ?2",
          member_id, amount)
        .run();
    db.prepare(
          "INSERT INTO funds_log (member_id, type, amount, description, created_at)"
          " VALUES (?, ?, ?, ?, ?)",
          member_id, type, amount, description, unix_seconds)
        .run();
}

std::string issue_recharge_card(Db& db, std::int64_t amount, std::int64_t unix_seconds) {
    auto number = "62" + random_digits(14);
    db.prepare("INSERT INTO funds_recharge_cards (number, amount, created_at) VALUES (?, ?, ?)",
               number, amount, unix_seconds)
        .run();
    return number;
}

std::optional<Refusal> redeem_recharge_card(Db& db, std::int64_t member_id,
                                            const std::string& number, std::int64_t unix_seconds) {
    Transaction transaction(db);
    auto card =
        db.prepare("SELECT amount, used_at FROM funds_recharge_cards WHERE number = ?", number);
    if (!card.step()) return Refusal{kNotFound, "no recharge card has this number"};
    if (!card.is_null(1)) return Refusal{kBadRequest, "the recharge card has been used"};
    const auto amount = card.int64(0);
    db.prepare("UPDATE funds_recharge_cards SET used_by = ?, used_at = ? WHERE number = ?",
               member_id, unix_seconds, number)
        .run();
    book_funds(db, member_id, "recharge", amount, "充值卡充值 " + number, unix_seconds);
    transaction.commit();
    return std::nullopt;
}

void add_funds_methods(MethodRegistry& registry) {
    registry.add("member_fund", "predepositlog", Access::kMember, balance_log);
    registry.add("member_fund", "rechargecard_add", Access::kMember, add_recharge_card);
}

}  // namespace sandbox::member_tools
