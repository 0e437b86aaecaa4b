/*
 * Turns stored orders into the JSON records the order list returns. The order's id modulo 3 picks
 * one of three forms, which differ in key names, in whether numbers go out as text, and in where
 * the goods stand. The same form number is handed down to the goods lines, so an order and its
 * goods always match.
 */
#include "areas/orders/order_records.h"

#include <ctime>

#include "areas/mall/products.h"

namespace sandbox::orders {

namespace {

using nlohmann::json;

// Form 1 uses items_ keys with every value as text; forms 0 and 2 share goods_ keys with numbers.
// The image key is left out altogether when the line has no photo.
json goods_line(const OrderLine& line, const std::string& origin, int form) {
    json record;
    const auto image = line.photo ? mall::photo_url(origin, *line.photo) : std::string();
    if (form == 1) {
        record = {{"items_id", std::to_string(line.product_id)},
                  {"items_name", line.name},
                  {"items_price", mall::yuan_text(line.price)},
                  {"items_num", std::to_string(line.quantity)}};
        if (!image.empty()) record["items_image_url"] = image;
        return record;
    }
    record = {{"goods_id", line.product_id},
              {"goods_name", line.name},
              {"goods_price", mall::yuan_number(line.price)}};
    // The third form leaves a quantity of one out.
    if (form == 0 || line.quantity != 1) record["goods_num"] = line.quantity;
    if (!image.empty()) record["goods_image_url"] = image;
    return record;
}

json goods_lines(const Order& order, const std::string& origin, int form) {
    json lines = json::array();
    for (const auto& line : order.lines) lines.push_back(goods_line(line, origin, form));
    return lines;
}

}  // namespace

std::string state_words(std::int64_t state, bool evaluated) {
    switch (state) {
        case kAwaitingPayment:
            return "待付款 결제 대기";
        case kAwaitingShipment:
            return "待发货 배송 대기";
        case kAwaitingReceipt:
            return "待收货 수령 대기";
        case kReceived:
            // A received order reads as finished only once evaluated; until then it shows as
            // awaiting review, matching the "5" filter.
            return evaluated ? "已完成 완료" : "待评价 후기 대기";
        default:
            return "已取消 취소됨";
    }
}

std::string time_text(std::int64_t at_s) {
    // Shifts the time by eight hours and then formats it as UTC, so the result is China time
    // whatever the machine's time zone: 0 gives 1970-01-01 08:00:00.
    const std::time_t china = static_cast<std::time_t>(at_s + 8 * 3600);
    std::tm parts{};
    gmtime_r(&china, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

json order_record(const Order& order, const std::string& origin, bool own_pay_sn) {
    // Order 9 takes form 0, order 7 form 1 and order 8 form 2. An order keeps its form across
    // calls because its id does not change.
    const int form = static_cast<int>(order.id % 3);
    const auto words = state_words(order.state, order.evaluated);
    json record;
    switch (form) {
        case 0:
            record = {{"order_id", order.id},
                      {"order_sn", order.order_sn},
                      {"order_state", order.state},
                      {"state_desc", words},
                      {"order_amount", mall::yuan_number(order.amount)},
                      {"store_id", order.store_id},
                      {"store_name", order.store_name},
                      {"add_time", time_text(order.created_at_s)},
                      {"extend_order_goods", goods_lines(order, origin, form)}};
            break;
        case 1:
            // No goods under extend_order_goods: an empty text there, the list under goods_list.
            record = {{"order_id", std::to_string(order.id)},
                      {"order_sn", order.order_sn},
                      {"order_state", std::to_string(order.state)},
                      {"state_desc", ""},
                      {"order_state_text", words},
                      {"order_amount", mall::yuan_text(order.amount)},
                      {"store_id", std::to_string(order.store_id)},
                      {"store_name", order.store_name},
                      {"order_add_time", time_text(order.created_at_s)},
                      {"extend_order_goods", ""},
                      {"goods_list", goods_lines(order, origin, form)}};
            break;
        // Form 2 mixes types: the id is a number but the state is text. The state words go under
        // state_type, there is no store_id, and order_add_time is present but empty.
        default:
            record = {{"order_id", order.id},
                      {"order_sn", order.order_sn},
                      {"order_state", std::to_string(order.state)},
                      {"state_type", words},
                      {"order_amount", mall::yuan_text(order.amount)},
                      {"store_name", order.store_name},
                      {"add_time", time_text(order.created_at_s)},
                      {"order_add_time", ""},
                      {"extend_order_goods", goods_lines(order, origin, form)}};
            break;
    }
    // Without its own serial, form 2 still carries an empty pay_sn while forms 0 and 1 have no
    // such key; a reader must then take the serial from the enclosing group.
    if (own_pay_sn) {
        record["pay_sn"] = order.pay_sn;
    } else if (form == 2) {
        record["pay_sn"] = "";
    }
    return record;
}

}  // namespace sandbox::orders
