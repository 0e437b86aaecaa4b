#include "shell/bridge_codec.h"

#include <glib.h>

#include <vector>

#include "core/base64.h"
#include "core/error_texts.h"
#include "shell/app_scheme.h"
#include "shell/gobject_ptr.h"

namespace tamwick {

namespace {

// A byte argument arrives as {"$bytes": "<base64>"} and becomes a JSON binary value.
bool is_byte_argument(const Json& value) {
    return value.is_object() && value.size() == 1 && value.contains("$bytes") &&
           value["$bytes"].is_string();
}

// Walks the value with a stack of its own, so the input's depth never becomes the host's.
Status decode_byte_arguments(Json& root) {
    std::vector<Json*> pending{&root};
    while (!pending.empty()) {
        Json* value = pending.back();
        pending.pop_back();
        if (is_byte_argument(*value)) {
            auto bytes = base64_decode((*value)["$bytes"].get_ref<const std::string&>());
            if (!bytes) return Error{errors::kBadByteArgument};
            *value = Json::binary(std::move(*bytes));
        } else if (value->is_object() || value->is_array()) {
            for (auto& item : *value) pending.push_back(&item);
        }
    }
    return std::nullopt;
}

}  // namespace

Status check_message_bounds(std::string_view json_text, const BridgeLimits& limits) {
    if (json_text.size() > limits.max_bytes) return Error{errors::call_too_large(limits.max_bytes)};
    std::size_t depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : json_text) {
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limits.max_depth) {
                return Error{errors::call_nested_too_deeply(limits.max_depth)};
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return std::nullopt;
}

Result<BridgeCall> parse_bridge_message(std::string_view json_text, const BridgeLimits& limits) {
    if (auto refused = check_message_bounds(json_text, limits)) return *refused;
    Json message = Json::parse(json_text, nullptr, /*allow_exceptions=*/false);
    if (message.is_discarded()) return Error{errors::kCallNotJson};
    if (!message.is_object()) return Error{errors::kCallNotObject};
    const auto command = message.find("command");
    if (command == message.end() || !command->is_string()) {
        return Error{errors::kCallNamesNoCommand};
    }
    BridgeCall call{command->get<std::string>(), Json::object()};
    // Moved, not copied: a request body can be megabytes.
    if (const auto args = message.find("args"); args != message.end()) {
        call.args = std::move(*args);
    }
    if (auto error = decode_byte_arguments(call.args)) return *error;
    return call;
}

Caller caller_for_page(std::uint64_t webview_id, std::string window_label, const char* uri) {
    Caller caller;
    caller.webview_id = webview_id;
    caller.window_label = std::move(window_label);
    if (uri == nullptr) return caller;
    GUriPtr parsed(g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr));
    if (!parsed) return caller;
    const char* scheme = g_uri_get_scheme(parsed.get());
    const char* host = g_uri_get_host(parsed.get());
    if (scheme != nullptr && host != nullptr) {
        caller.origin = std::string(scheme) + "://" + host;
        if (const int port = g_uri_get_port(parsed.get()); port > 0) {
            caller.origin += ":" + std::to_string(port);
        }
        caller.local_content = g_ascii_strcasecmp(scheme, kAppScheme) == 0;
    }
    return caller;
}

std::optional<std::string> answer_envelope(const CommandResult& result) {
    if (const Bytes* bytes = std::get_if<Bytes>(&result)) {
        return "{\"bytes\":\"" + base64_encode(*bytes) + "\"}";
    }
    if (const Json* json = std::get_if<Json>(&result)) {
        // Texts with broken UTF-8 (from a header, say) are repaired rather than thrown over.
        return "{\"json\":" + json->dump(-1, ' ', false, Json::error_handler_t::replace) + "}";
    }
    return std::nullopt;
}

}  // namespace tamwick
