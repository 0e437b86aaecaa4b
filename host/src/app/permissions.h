// The host's own grants: its capability table and the scopes it hands its plugins. The
// vocabulary they are written in is shell/capabilities.h.
#pragma once

#include "shell/capabilities.h"

namespace tamwick {

// The host's table: the window "main", local content only.
const CapabilityTable& app_capabilities();
// The scopes the host hands its plugins, from the build's service origin.
HttpScope app_http_scope();
OpenerScope app_opener_scope();

}  // namespace tamwick
