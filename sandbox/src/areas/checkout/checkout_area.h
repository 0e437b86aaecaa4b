// The pieces of the checkout area (the quote, placing the order, the payment code), joined into
// one area by checkout_area.cpp.
#pragma once

#include <optional>
#include <string>

#include "core/control_registry.h"
#include "core/db.h"
#include "core/method_registry.h"

namespace sandbox::checkout {

// member_buy/buy_step1 and buy_step2.
void add_member_buy_methods(MethodRegistry& registry);
// desktop_payment/create.
void add_desktop_payment_methods(MethodRegistry& registry);

// /sandbox/checkout/...
void add_controls(ControlRegistry& registry);

// Takes the oldest refusal a control asked for, if any: the service message the next place is
// answered with.
std::optional<std::string> take_refusal(Db& db);

}  // namespace sandbox::checkout
