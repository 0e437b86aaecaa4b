// The pieces of the address book area, joined into one area by addresses_area.cpp.
#pragma once

#include "core/db.h"
#include "core/method_registry.h"

namespace sandbox::addresses {

void seed_addresses(Db& db);

// member_address/address_list, address_add, address_default_set and address_del.
void add_address_methods(MethodRegistry& registry);

}  // namespace sandbox::addresses
