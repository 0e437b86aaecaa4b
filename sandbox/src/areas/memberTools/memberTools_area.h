// The pieces of the member tools area (the balance and recharge cards, points, vouchers and
// friends), joined into one area by memberTools_area.cpp.
#pragma once

#include "core/control_registry.h"
#include "core/db.h"
#include "core/method_registry.h"

namespace sandbox::member_tools {

void seed_member_tools(Db& db);

// member_fund/predepositlog and member_fund/rechargecard_add.
void add_funds_methods(MethodRegistry& registry);
// member_points/pointslog and member_points/points_rule.
void add_points_methods(MethodRegistry& registry);
// member_voucher/voucher_list, member_voucher/template_list and member_voucher/voucher_freeex.
void add_voucher_methods(MethodRegistry& registry);
// member_friend/list, search, add, alias, delete and block.
void add_friend_methods(MethodRegistry& registry);

// What lies outside the service: the card printer and the other side of a friendship.
void add_controls(ControlRegistry& registry);

}  // namespace sandbox::member_tools
