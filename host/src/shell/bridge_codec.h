// The command bridge's contract, and its data side (kept apart from the web view so that it
// can be tested): reading a page's call, naming its caller, and wrapping a command's answer.
//
// How a call travels. The page calls window.__TAMWICK_BRIDGE__.invoke(command, args) (the
// scripts are in shell/webkit/bridge.cpp). The page's script makes one JSON text,
// {"command": name, "args": {...}}, and hands it to the bridge's isolated script world, which
// alone sees the WebKit script message channel kBridgeChannel and posts [its document's
// origin, the text] there; the host checks the origin, parses the text here, the router checks
// and runs it, and the answer goes back through the message's reply, as JSON text again:
//   {"json": value}          a JSON answer (null for "no result")
//   {"bytes": "<base64>"}    a byte answer, which the script turns into a fresh ArrayBuffer
//   an error message         a failure: the script rejects with the plain text
//
// How bytes travel, in both directions: as base64 text (core/base64.h), because the channel
// carries neither binary values nor, cheaply, long lists. A request body (a Uint8Array or any
// typed array or ArrayBuffer among the arguments) is sent tagged as {"$bytes": "<base64>"} and
// becomes a JSON binary value here, before any handler sees it. The HTTP plugin still accepts
// a plain JSON list of numbers 0 to 255 for a body, as any caller of the command may send one,
// but the bridge never makes one: as numbers a 5 MB upload cost about 4 s (the script's
// stringify, the host's parse, and a copy of a JSON value per number at every step), as
// tagged bytes about 0.5 s. Byte answers (body frames) come back as {"bytes": ...} for the
// same reason and never become a list of numbers.
//
// What the host accepts. Any script in the page can post to the channel, and a message is read
// before the gate judges it, so its size and nesting are bounded first, by a scan of the raw
// text, and decoding never recurses along the input. The size cap follows the largest real
// message: an upload travels as base64 inside its call, so a 100 MiB file is about 140 MB of
// text; 160 MiB leaves room for the rest of the call. Real calls nest five levels at most
// (args, clientConfig, headers, a pair); 64 is far above that and far below what any copy or
// walk of the value could not take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"
#include "shell/command.h"

namespace tamwick {

// The name of the script message channel between the bridge script and the host.
inline constexpr const char* kBridgeChannel = "tamwick";

struct BridgeLimits {
    std::size_t max_bytes = std::size_t{160} << 20;
    std::size_t max_depth = 64;
};

// Refuses a message longer than `limits.max_bytes` or with brackets nested deeper than
// `limits.max_depth` (counted outside strings), without parsing it.
Status check_message_bounds(std::string_view json_text, const BridgeLimits& limits = {});

struct BridgeCall {
    std::string command;
    Json args;  // as the page sent it; an absent argument object reads as {}
};

// Reads a call as the bridge script posts it, byte arguments decoded, after the bounds check.
// Answers the call, or why the message is not one.
Result<BridgeCall> parse_bridge_message(std::string_view json_text,
                                        const BridgeLimits& limits = {});

// Who is calling, from the web view's id, its window's label and its current URI. Only a page
// on the host's own scheme is local content.
Caller caller_for_page(std::uint64_t webview_id, std::string window_label, const char* uri);

// A JSON or byte answer as the JSON text the bridge script receives ({"json": ...} or
// {"bytes": ...}). Nothing for an error answer, which travels as the reply's error message.
std::optional<std::string> answer_envelope(const CommandResult& result);

}  // namespace tamwick
