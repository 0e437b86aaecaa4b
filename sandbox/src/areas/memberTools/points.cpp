// member_points: the points ledger, a page of log_list rows, and the rules by which points are
// given. The rows come in three forms, picked by the row's id so every page mixes them: the pl_
// names with the descriptions in each language; plain names with the points as text and only
// the stage's own text; and a form without any id whose points are under `value` and whose
// description is one text in both languages.
#include <nlohmann/json.hpp>
#include <string>

#include "areas/memberTools/memberTools_area.h"
#include "areas/memberTools/tool_texts.h"
#include "core/paging.h"

namespace sandbox::member_tools {

namespace {

using nlohmann::json;

constexpr PagingRule kPaging{.default_size = 10, .max_size = 50};

// The service's own text of a stage, in both languages.
std::string stage_text(const std::string& stage) {
    if (stage == "regist") return "注册 회원가입";
    if (stage == "login") return "登录 로그인";
    if (stage == "comments") return "评价 후기";
    if (stage == "order") return "购物 주문";
    if (stage == "signin") return "签到 출석";
    return "";
}

json points_record(const Statement& row) {
    const auto id = row.int64(0);
    const auto stage = row.text(1);
    const auto points = row.int64(2);
    const auto zh = row.text(3);
    const auto ko = row.text(4);
    const auto time = minute_text(row.int64(5));
    json record;
    switch (id % 3) {
        case 1:
            record = {{"id", std::to_string(id)},
                      {"points", grouped_number(points)},
                      {"add_time_text", time},
                      {"stagetext", stage_text(stage)}};
            if (!stage.empty()) record["stage"] = stage;
            break;
        case 2:
            record = {{"value", points}, {"created_at", time}, {"pl_desc", zh + " " + ko}};
            if (!stage.empty()) record["stage"] = stage;
            break;
        default:
            record = {{"pl_id", id},
                      {"pl_stage", stage},
                      {"pl_points", points},
                      {"pl_addtime_text", time},
                      {"pl_desc_zh", zh}};
            if (!ko.empty()) record["pl_desc_ko"] = ko;
    }
    return record;
}

MethodResult points_log(CallContext& context) {
    PageRequest page;
    if (auto error = read_page(context.params, kPaging, page)) return fail(kBadRequest, *error);
    auto count = context.db.prepare("SELECT count(*) FROM points_log WHERE member_id = ?",
                                    context.member_id);
    count.step();
    json rows = json::array();
    auto found = context.db.prepare(
        "SELECT id, stage, points, description_zh, description_ko, created_at FROM points_log"
        " WHERE member_id = ? ORDER BY created_at DESC, id DESC LIMIT ? OFFSET ?",
        context.member_id, page.size, page.offset());
    while (found.step()) rows.push_back(points_record(found));
    return ok_page_of({{"log_list", rows}}, page, count.int64(0));
}

// The rules as the service keeps them: switches and amounts as text, one as a number, the
// order maximum with a thousands comma.
MethodResult points_rules(CallContext&) {
    return ok({{"rules",
                {{"points_isuse", "1"},
                 {"points_reg", 20},
                 {"points_login", "5"},
                 {"points_comments", "10"},
                 {"points_orderrate", "1"},
                 {"points_ordermax", "1,000"}}}});
}

}  // namespace

void add_points_methods(MethodRegistry& registry) {
    registry.add("member_points", "pointslog", Access::kMember, points_log);
    registry.add("member_points", "points_rule", Access::kMember, points_rules);
}

}  // namespace sandbox::member_tools
