// HTTP routes: /v1 methods, the /sandbox development controls and CORS for both.
#pragma once

#include <httplib.h>

#include "state.h"

namespace sandbox {

void install_cors(httplib::Server& server);
void install_v1_routes(httplib::Server& server, SandboxState& state);
void install_control_routes(httplib::Server& server, SandboxState& state);

}  // namespace sandbox
