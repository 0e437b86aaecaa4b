// The pieces of the mall area (the category tree, the goods and their detail), joined into one
// area by mall_area.cpp.
#pragma once

#include <cstdint>

#include "core/control_registry.h"
#include "core/db.h"
#include "core/method_registry.h"

namespace sandbox::mall {

void seed_mall(Db& db);
// Adds `count` generated products in both languages, newer than every product before them;
// answers how many products the mall holds afterwards.
std::int64_t generate_products(Db& db, int count, std::int64_t now_s);

// items_class/tree.
void add_items_class_methods(MethodRegistry& registry);
// items/items_list and items/items_detail.
void add_items_methods(MethodRegistry& registry);

// /sandbox/mall/...
void add_controls(ControlRegistry& registry);

}  // namespace sandbox::mall
