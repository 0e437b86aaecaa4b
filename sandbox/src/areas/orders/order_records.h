// How the service writes orders out: the state in its own words, times as text in China's time.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "areas/orders/order_book.h"

namespace sandbox::orders {

// The state as the service words it, Chinese and Korean in one text ("待付款 결제 대기").
std::string state_words(std::int64_t state, bool evaluated);
// "2026-12-14 10:22:03", in China's time (UTC+8).
std::string time_text(std::int64_t at_s);

// One order of order_list in one of three forms, chosen by its id: the id and numbers as
// numbers or text, the amount with thousands commas, the state words under state_desc,
// order_state_text or state_type, the time under add_time or order_add_time, the goods under
// extend_order_goods or goods_list (with items_ or goods_ names). `own_pay_sn` false leaves
// the pay serial out or empty, for an order inside a group that carries it.
nlohmann::json order_record(const Order& order, const std::string& origin, bool own_pay_sn);

}  // namespace sandbox::orders
