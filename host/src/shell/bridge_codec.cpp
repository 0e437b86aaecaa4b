#include "shell/bridge_codec.h"

#include <glib.h>
#include <sodium.h>

namespace tamwick {

namespace {

// A byte argument arrives as {"$bytes": "<base64>"} and becomes a JSON binary value.
bool is_byte_argument(const Json& value) {
    return value.is_object() && value.size() == 1 && value.contains("$bytes") &&
           value["$bytes"].is_string();
}

std::optional<std::string> decode_byte_arguments(Json& value) {
    if (is_byte_argument(value)) {
        const auto& text = value["$bytes"].get_ref<const std::string&>();
        Json::binary_t bytes;
        bytes.resize(text.size() / 4 * 3 + 3);
        std::size_t length = 0;
        if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr,
                              &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
            return std::string("a byte argument is not valid base64");
        }
        bytes.resize(length);
        value = Json::binary(std::move(bytes));
        return std::nullopt;
    }
    if (value.is_object() || value.is_array()) {
        for (auto& item : value) {
            if (auto error = decode_byte_arguments(item)) return error;
        }
    }
    return std::nullopt;
}

}  // namespace

std::variant<BridgeCall, std::string> parse_bridge_message(std::string_view json_text) {
    Json message = Json::parse(json_text, nullptr, /*allow_exceptions=*/false);
    if (message.is_discarded()) return std::string("the call is not valid JSON");
    if (!message.is_object()) return std::string("the call must be an object");
    const auto command = message.find("command");
    if (command == message.end() || !command->is_string()) {
        return std::string("the call names no command");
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
    GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
    if (parsed == nullptr) return caller;
    const char* scheme = g_uri_get_scheme(parsed);
    const char* host = g_uri_get_host(parsed);
    if (scheme != nullptr && host != nullptr) {
        caller.origin = std::string(scheme) + "://" + host;
        if (const int port = g_uri_get_port(parsed); port > 0) {
            caller.origin += ":" + std::to_string(port);
        }
        caller.local_content = g_ascii_strcasecmp(scheme, kAppScheme) == 0;
    }
    g_uri_unref(parsed);
    return caller;
}

std::optional<std::string> answer_envelope(const CommandResult& result) {
    if (const Bytes* bytes = std::get_if<Bytes>(&result)) {
        gchar* encoded = g_base64_encode(bytes->data(), bytes->size());
        std::string text = std::string("{\"bytes\":\"") + encoded + "\"}";
        g_free(encoded);
        return text;
    }
    if (const Json* json = std::get_if<Json>(&result)) {
        // Texts with broken UTF-8 (from a header, say) are repaired rather than thrown over.
        return "{\"json\":" + json->dump(-1, ' ', false, Json::error_handler_t::replace) + "}";
    }
    return std::nullopt;
}

JSCValue* answer_to_script_value(JSCContext* context, const CommandResult& result) {
    const auto envelope = answer_envelope(result);
    if (!envelope) return nullptr;
    JSCValue* answer = jsc_value_new_from_json(context, envelope->c_str());
    if (answer == nullptr) jsc_context_clear_exception(context);
    return answer;
}

}  // namespace tamwick
