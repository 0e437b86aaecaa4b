// The page side of the command bridge, installed into a web view before anything loads.
//
// In the page (top frame, our own scheme only), before the document's script runs:
//   window.__TAMWICK_HOST__   === true            the host marker
//   window.__TAMWICK_BRIDGE__.invoke(command, args = {}, options) -> Promise
// The promise resolves with the command's JSON answer (an ArrayBuffer for byte answers) or
// rejects with the command's error text. What travels on the channel: shell/bridge_codec.h.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <string>

#include "shell/bridge_codec.h"
#include "shell/capabilities.h"

namespace tamwick {

class Router;

// The isolated script world that alone holds the message channel, and the names of the DOM
// events that carry calls and answers between the page's world and it.
inline constexpr const char* kBridgeWorld = "tamwick-bridge";
inline constexpr const char* kBridgeCallEvent = "tamwick-bridge-call";
inline constexpr const char* kBridgeAnswerEvent = "tamwick-bridge-answer";

// The IPC endpoint, a scheme of the host's own: the page posts calls that carry bytes to
// ipc://localhost/call (see shell/bridge_codec.h).
inline constexpr const char* kIpcScheme = "ipc";
inline constexpr const char* kIpcCallPath = "/call";
inline constexpr const char* kIpcCallUrl = "ipc://localhost/call";

// Adds the bridge script (with the opener's link-click script) and the message handler to the
// content manager of `view`, before anything loads. The router must outlive the view. Calls
// carry `window_label` as their window; calls from pages that are not the host's own are
// refused by the router.
void install_bridge(WebKitWebView* view, std::uint64_t webview_id, const Router& router,
                    std::string window_label = kMainWindowLabel, BridgeLimits limits = {});

// The page's script injected at document start in the top frame of the host's own pages.
std::string bridge_script_source();

}  // namespace tamwick
