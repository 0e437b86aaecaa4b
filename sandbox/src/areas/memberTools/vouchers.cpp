// member_voucher: the vouchers a member holds, the offers on show and receiving one. An offer
// gives out at most `total` vouchers and at most `each_limit` to one member (whatever became of
// the ones they hold); offers past their end are no longer shown nor given.
//
// Held vouchers come in three forms, picked by their id: the voucher_ names with the price as a
// number; the template's voucher_t_ names beside empty or zero voucher_ ones, the end as
// voucher_end_date and the state as a number; and a form without voucher_state. Offers come in
// two: the voucher_t_ names with display texts beside the raw numbers, and short names with the
// switches and counts as text. A list whose ids ascend (the offers, by id) comes as an object
// keyed by id.
#include "areas/memberTools/vouchers.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "areas/mall/products.h"
#include "areas/memberTools/memberTools_area.h"
#include "areas/memberTools/refusal.h"
#include "areas/memberTools/tool_texts.h"
#include "core/call_values.h"
#include "core/list_forms.h"
#include "core/paging.h"

namespace sandbox::member_tools {

namespace {

using nlohmann::json;

constexpr PagingRule kPaging{.default_size = 10, .max_size = 50};

// Reads the columns by position, so it depends on the order of the SELECT in held_vouchers: id,
// state, title, store_name, price, minimum, ends_at. The remainder of the id by three picks the
// form: voucher 7 gets the template's names, 8 may get the form without a state, and 9 gets the
// plain one.
json held_record(const Statement& row) {
    const auto id = row.int64(0);
    const auto state = row.int64(1);
    const auto title = row.text(2);
    const auto store = row.text(3);
    const auto price = row.int64(4);
    const auto minimum = row.int64(5);
    const auto ends = day_text(row.int64(6));
    switch (id % 3) {
        case 1:
            return {{"voucher_id", std::to_string(id)},
                    {"voucher_title", ""},
                    {"voucher_t_title", title},
                    {"store_name", store},
                    {"voucher_price", 0},
                    {"voucher_t_price", mall::yuan_text(price)},
                    {"voucher_t_limit", mall::yuan_number(minimum)},
                    {"voucher_end_date", ends},
                    {"voucher_state", state}};
        case 2:
            // Only an unused voucher may go out without voucher_state. Voucher 8 in state 2 or 3
            // falls through to the default form, which carries the state, so a used or expired
            // voucher is not mistaken for an unused one.
            if (state == kUnused) {
                return {{"voucher_id", id},
                        {"voucher_t_title", title},
                        {"store_name", store},
                        {"voucher_t_price", mall::yuan_number(price)},
                        {"voucher_limit", mall::yuan_text(minimum)},
                        {"voucher_end_date_text", ends}};
            }
            [[fallthrough]];
        default:
            return {{"voucher_id", id},
                    {"voucher_title", title},
                    {"store_name", store},
                    {"voucher_price", mall::yuan_number(price)},
                    {"voucher_limit", mall::yuan_text(minimum)},
                    {"voucher_end_date_text", ends},
                    {"voucher_state", std::to_string(state)}};
    }
}

// Lists the member's vouchers, newest first, optionally narrowed to one state. Parameters are
// checked before the database is asked, so a bad page or state costs no query.
MethodResult held_vouchers(CallContext& context) {
    PageRequest page;
    if (auto error = read_page(context.params, kPaging, page)) return fail(kBadRequest, *error);
    // Without voucher_state every held voucher is listed.
    std::int64_t state = 0;
    if (auto error = read_whole_number(context.params, "voucher_state", 0, 0, state)) {
        return fail(kBadRequest, *error);
    }
    // kExpired is the highest state, so 4 and above are refused here instead of giving an empty
    // list.
    if (state > kExpired)
        return fail(kBadRequest, "invalid voucher_state: " + std::to_string(state));

    // `?2 = 0 OR state = ?2` lets one statement serve both the filtered and the unfiltered list.
    // The rows below must use the same condition, or the total would not fit the pages.
    auto count = context.db.prepare(
        "SELECT count(*) FROM vouchers_held WHERE member_id = ?1 AND (?2 = 0 OR state = ?2)",
        context.member_id, state);
    count.step();
    // Vouchers received in the same second are ordered by id; without that tie-break they could
    // swap between pages and be shown twice or left out.
    auto rows = context.db.prepare(
        "SELECT h.id, h.state, t.title, t.store_name, t.price, t.minimum, t.ends_at"
        " FROM vouchers_held h JOIN voucher_templates t ON t.id = h.template_id"
        " WHERE h.member_id = ?1 AND (?2 = 0 OR h.state = ?2)"
        " ORDER BY h.received_at DESC, h.id DESC LIMIT ?3 OFFSET ?4",
        context.member_id, state, page.size, page.offset());
    json records = json::array();
    // The ids are gathered in the order of the records, one for each, because keyed_when_ascending
    // takes the two lists side by side.
    std::vector<std::int64_t> ids;
    while (rows.step()) {
        records.push_back(held_record(rows));
        ids.push_back(rows.int64(0));
    }
    return ok_page_of({{"voucher_list", keyed_when_ascending(std::move(records), ids)}}, page,
                      count.int64(0));
}

// What one member may still receive of an offer, and why not.
struct Offer {
    // The template's total minus what was given out; 0 or less means nothing is left.
    std::int64_t remaining = 0;
    // Counts the member's vouchers of this offer in whatever state, so using one up does not make
    // room for another.
    std::int64_t owned = 0;
    std::int64_t each_limit = 0;
    std::string refusal_message;  // the member's text; empty when it can be received
};

// Works out the member's standing with one offer for both the list and receive, so the two judge
// by the same numbers.
Offer offer_for(Db& db, std::int64_t template_id, std::int64_t member_id) {
    auto row = db.prepare(
        "SELECT total - given, each_limit,"
        " (SELECT count(*) FROM vouchers_held WHERE template_id = ?1 AND member_id = ?2)"
        " FROM voucher_templates WHERE id = ?1",
        template_id, member_id);
    Offer offer;
    // An unknown id gives zeros and an empty refusal_message, which reads as receivable. Callers
    // therefore pass an id they have already found in voucher_templates.
    if (!row.step()) return offer;
    offer.remaining = row.int64(0);
    offer.each_limit = row.int64(1);
    offer.owned = row.int64(2);
    // The member's own limit is looked at before the stock. With total 100, given 100, each_limit
    // 1 and one voucher owned, the member reads that they already have it, not that the offer ran
    // out.
    if (offer.owned >= offer.each_limit) {
        offer.refusal_message = "已领取 이미 받은 쿠폰";
    } else if (offer.remaining <= 0) {
        offer.refusal_message = "已领完 모두 소진됨";
    }
    return offer;
}

// Columns are read by position from the SELECT in offers. Odd ids get the short names with
// switches and counts as text, even ids the voucher_t_ names with numbers: 1280 remaining is
// "1,280" for offer 3 and 1280 for offer 4.
json offer_record(const Statement& row, const Offer& offer) {
    const auto id = row.int64(0);
    const bool can_receive = offer.refusal_message.empty();
    if (id % 2) {
        json record = {{"id", std::to_string(id)},
                       {"title", row.text(1)},
                       {"store_name", row.text(2)},
                       {"voucher_t_price", mall::yuan_text(row.int64(3))},
                       {"voucher_t_limit", mall::yuan_number(row.int64(4))},
                       {"voucher_t_end_date_text", day_text(row.int64(5))},
                       {"can_receive", can_receive ? "1" : "0"},
                       {"owned_count", std::to_string(offer.owned)},
                       {"remaining_count", grouped_number(offer.remaining)}};
        // This form has receive_message only when there is a reason to give; the other form
        // carries it always, empty when the offer can be received.
        if (!can_receive) record["receive_message"] = offer.refusal_message;
        return record;
    }
    return {{"voucher_t_id", id},
            {"voucher_t_title", row.text(1)},
            {"voucher_t_storename", row.text(2)},
            {"voucher_t_price", mall::yuan_number(row.int64(3))},
            {"voucher_t_price_text", mall::yuan_text(row.int64(3))},
            {"voucher_t_limit", mall::yuan_number(row.int64(4))},
            {"voucher_t_limit_text", mall::yuan_text(row.int64(4))},
            {"voucher_t_end_date_text", day_text(row.int64(5))},
            {"can_receive", can_receive ? 1 : 0},
            {"receive_message", offer.refusal_message},
            {"owned_count", offer.owned},
            {"remaining_count", offer.remaining}};
}

// Shows the running offers with the member's own counts merged into each, one page at a time.
MethodResult offers(CallContext& context) {
    PageRequest page;
    if (auto error = read_page(context.params, kPaging, page)) return fail(kBadRequest, *error);
    // ends_at is compared in seconds while the context's clock runs in milliseconds.
    const auto now = context.now_ms / 1000;
    auto count =
        context.db.prepare("SELECT count(*) FROM voucher_templates WHERE ends_at > ?", now);
    count.step();
    // The condition is the counterpart of the end check in receive: an offer whose ends_at equals
    // now is neither listed nor given. Ordering by id makes the ids ascend, which is what turns
    // this list into an object keyed by id.
    auto rows = context.db.prepare(
        "SELECT id, title, store_name, price, minimum, ends_at FROM voucher_templates"
        " WHERE ends_at > ? ORDER BY id LIMIT ? OFFSET ?",
        now, page.size, page.offset());
    json records = json::array();
    std::vector<std::int64_t> ids;
    while (rows.step()) {
        // Each offer on the page costs one more query, so the page size also bounds the number of
        // queries.
        records.push_back(
            offer_record(rows, offer_for(context.db, rows.int64(0), context.member_id)));
        ids.push_back(rows.int64(0));
    }
    return ok_page_of({{"template_list", keyed_when_ascending(std::move(records), ids)}}, page,
                      count.int64(0));
}

// Gives the member one voucher of the offer named by tid. The checks run from the parameter
// through the offer's existence and end to the member's limit and the stock, and nothing is
// written until all of them pass.
MethodResult receive(CallContext& context) {
    std::int64_t template_id = 0;
    // Asked for separately so that an absent tid is answered as missing and does not go on as the
    // initial 0.
    if (!context.params.get_trimmed("tid")) return missing_parameter("tid");
    if (auto error = read_whole_number(context.params, "tid", 0, 1, template_id)) {
        return fail(kBadRequest, *error);
    }
    auto found =
        context.db.prepare("SELECT ends_at FROM voucher_templates WHERE id = ?", template_id);
    if (!found.step()) return fail(kNotFound, "no voucher offer has this id");
    const auto now = context.now_ms / 1000;
    if (found.int64(0) <= now) return fail(kBadRequest, "the voucher offer has ended");
    const auto offer = offer_for(context.db, template_id, context.member_id);
    // Repeats the order of the checks in offer_for but compares the numbers, since this answer has
    // its own wording and refusal_message is meant for the list.
    if (offer.owned >= offer.each_limit) {
        return fail(kBadRequest, "the member holds as many of these vouchers as one may");
    }
    if (offer.remaining <= 0) return fail(kBadRequest, "every voucher of the offer is given out");
    // The two writes belong together: `given` is what the remaining count is worked out from, and
    // the held row is what the member's own count is worked out from.
    context.db.prepare("UPDATE voucher_templates SET given = given + 1 WHERE id = ?", template_id)
        .run();
    // State 1 is kUnused, so the new voucher counts in usable_vouchers_of from now on.
    context.db
        .prepare(
            "INSERT INTO vouchers_held (member_id, template_id, state, received_at)"
            " VALUES (?, ?, 1, ?)",
            context.member_id, template_id, now)
        .run();
    // last_insert_id has to be read before any other insert on this connection, or voucher_id
    // would name a different row.
    return ok({{"voucher_id", context.db.last_insert_id()}, {"message", "领取成功 받기 완료"}});
}

}  // namespace

// Counts the vouchers in state 1, kUnused. A count(*) query yields a row even when nothing
// matches, so a member without vouchers gets 0.
std::int64_t usable_vouchers_of(Db& db, std::int64_t member_id) {
    auto count = db.prepare("SELECT count(*) FROM vouchers_held WHERE member_id = ? AND state = 1",
                            member_id);
    count.step();
    return count.int64(0);
}

// The second argument is the method name callers use, and it differs from the handler's: receive
// answers to voucher_freeex. The handlers all work on context.member_id, hence the member access.
void add_voucher_methods(MethodRegistry& registry) {
    registry.add("member_voucher", "voucher_list", Access::kMember, held_vouchers);
    registry.add("member_voucher", "template_list", Access::kMember, offers);
    registry.add("member_voucher", "voucher_freeex", Access::kMember, receive);
}

}  // namespace sandbox::member_tools
