// The pieces of the orders area (the member's mall orders and their payments), joined into one
// area by orders_area.cpp.
#pragma once

#include "core/control_registry.h"
#include "core/db.h"
#include "core/method_registry.h"

namespace sandbox::orders {

void seed_orders(Db& db);

// member_order/order_list and member_order/sync_paid_order.
void add_member_order_methods(MethodRegistry& registry);

// /sandbox/payments...
void add_controls(ControlRegistry& registry);

}  // namespace sandbox::orders
