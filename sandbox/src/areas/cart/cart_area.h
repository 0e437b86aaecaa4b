// The pieces of the cart area (the member's cart of mall goods), joined into one area by
// cart_area.cpp.
#pragma once

#include "core/control_registry.h"
#include "core/db.h"
#include "core/method_registry.h"

namespace sandbox::cart {

void seed_carts(Db& db);

// member_cart/cart_list, cart_add, cart_edit_quantity and cart_del.
void add_member_cart_methods(MethodRegistry& registry);

// /sandbox/cart...
void add_controls(ControlRegistry& registry);

}  // namespace sandbox::cart
