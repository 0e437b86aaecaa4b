// The static configuration compiled into the host: identity, the one window, the content
// security policy, the updater. Nothing here is read from disk or the environment.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/window_context.h"

namespace tamwick::config {

// The updater's settings, and nothing else: no headers, time-out, proxy or comparator of its own.
struct UpdaterSettings {
    std::string endpoint;    // the service origin followed by kUpdateEndpointPath
    std::string public_key;  // base64 of the minisign public key file (its two lines)
};

inline constexpr std::string_view kUpdateEndpointPath = "/app/desktop/linux/update.json";

const Identity& identity();
const UpdaterSettings& updater_settings();
const Window& main_window();

// The page's own origin (the app scheme), as the HTTP client's Origin header names it.
std::string page_origin();

// The shell's own endpoints named in the policy. Our bridge's IPC endpoint is on the "ipc:"
// scheme the policy also allows (shell/bridge_codec.h), so neither of these is contacted; they
// stay in the policy so the page's allowances match the shape every build ships with.
inline constexpr std::string_view kIpcEndpoint = "http://ipc.localhost";
inline constexpr std::string_view kAssetEndpoint = "http://asset.localhost";

struct CspSources {
    std::string service_origin;  // https://host[:port]
    std::string ipc_endpoint;
    std::string asset_endpoint;
    // Script sources the shell adds to default-src for scripts of its own that the page loads
    // (e.g. 'sha256-...'). Ours are WebKit user scripts, which the page policy does not govern,
    // so the host passes none.
    std::vector<std::string> script_sources;
};

// Six directives, in this order, "; "-separated: default-src, connect-src, img-src, media-src,
// style-src, font-src. The service origin appears in connect-src over https and wss.
std::string build_content_security_policy(const CspSources& sources);

// The policy of this build (service origin from the build settings).
std::string content_security_policy();

// "https://host[:port]" -> "wss://host[:port]"; other text is returned unchanged.
std::string secure_websocket_origin(std::string_view https_origin);

}  // namespace tamwick::config
