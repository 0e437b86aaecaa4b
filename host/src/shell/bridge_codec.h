// The data side of the command bridge, kept apart from the web view so that it can be tested:
// reading a page's call, naming its caller, and turning a command's answer into a script value.
#pragma once

#include <jsc/jsc.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "shell/app_scheme.h"  // kAppScheme: the scheme of the host's own pages
#include "shell/command.h"

namespace tamwick {

// The name of the script message channel between the bridge script and the host.
inline constexpr const char* kBridgeChannel = "tamwick";

struct BridgeCall {
    std::string command;
    Json args;  // as the page sent it; an absent argument object reads as {}
};

// Reads a call as the bridge script posts it, as JSON text: {"command": text, "args": value}.
// Byte arguments, which the script tags as {"$bytes": base64}, become JSON binary values.
// Answers the call, or an error text for a message that is not one.
std::variant<BridgeCall, std::string> parse_bridge_message(std::string_view json_text);

// Who is calling, from the web view's id, its window's label and its current URI. Only a page
// on the host's own scheme is local content.
Caller caller_for_page(std::uint64_t webview_id, std::string window_label, const char* uri);

// A JSON or byte answer as the JSON text of what the bridge script receives: {"json": value},
// or {"bytes": base64 text} which the script turns into a fresh ArrayBuffer (the web view's
// reply channel carries no binary values; bytes never become a list of numbers). Nothing for
// an error answer.
std::optional<std::string> answer_envelope(const CommandResult& result);

// The same as a new script value in `context`; null for an error answer. The caller owns the
// returned reference.
JSCValue* answer_to_script_value(JSCContext* context, const CommandResult& result);

}  // namespace tamwick
