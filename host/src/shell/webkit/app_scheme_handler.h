// The app scheme on a WebKit web context: answers each request with serve_asset (shell/
// app_scheme.h) and marks the scheme secure and CORS-enabled.
#pragma once

#include <webkit2/webkit2.h>

#include <span>
#include <string>

#include "shell/embedded_assets.h"

namespace tamwick {

// Registers the scheme on `context`: the handler, and the security settings that make it a
// secure, storage-capable origin. Must run before any web view of the context loads.
void register_app_scheme(WebKitWebContext* context, std::span<const EmbeddedAsset> assets,
                         std::string content_security_policy);

}  // namespace tamwick
