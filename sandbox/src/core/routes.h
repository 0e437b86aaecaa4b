// HTTP routes: /v1 methods, the /sandbox/ development controls, CORS (for /v1 only) and the
// rules (size cap, JSON depth) that every route shares.
#pragma once

#include <httplib.h>

#include "core/state.h"

namespace sandbox {

void install_cors(httplib::Server& server);
void install_v1_routes(httplib::Server& server, SandboxState& state);
void install_control_routes(httplib::Server& server, SandboxState& state);
// Last: answers any other request that carries a body under the same cap, then 404.
void install_fallback_routes(httplib::Server& server);

}  // namespace sandbox
