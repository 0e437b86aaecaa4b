// One file per controller; each registers its /v1 methods here.
#pragma once

#include "registry.h"

namespace sandbox {

void register_desktop_auth(MethodRegistry& registry);

// Every controller the sandbox speaks.
void register_controllers(MethodRegistry& registry);

}  // namespace sandbox
