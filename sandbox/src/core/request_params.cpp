/*
 * Flattens a request in any accepted encoding into named texts, uploaded files and a token.
 * read_call_input takes the sources in a fixed order, and because Params::set overwrites, a later
 * source wins over an earlier one. The text it returns is an error message and nullopt means
 * success; after an error, out may already be partly filled and should not be used.
 */
#include "core/request_params.h"

#include "core/envelope.h"
#include "core/json_input.h"

namespace sandbox {

namespace {

std::string trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    // Text made of blanks alone has no first match, and substr would throw if npos were its start.
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// JSON params become texts as a form would carry them: numbers as digits, true/false as 1/0.
std::optional<std::string> as_param_text(const nlohmann::json& value) {
    // A null counts as not sent: the caller skips it, so a query value of the same name survives.
    if (value.is_null()) return std::nullopt;
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
    return json_text(value);
}

}  // namespace

std::optional<std::string> Params::get(const std::string& name) const {
    const auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> Params::get_trimmed(const std::string& name) const {
    auto value = get(name);
    if (!value) return std::nullopt;
    auto trimmed = trim(*value);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

std::optional<std::string> read_call_input(const httplib::Request& request, const RequestBody& body,
                                           CallInput& out) {
    // The query first, then the body: a body parameter overrides the same name in the query.
    for (const auto& [name, value] : request.params) out.params.set(name, value);
    if (is_form_body(request)) {
        // The same decoding httplib gives the query string.
        httplib::Params form;
        httplib::detail::parse_query_text(body.text, form);
        for (const auto& [name, value] : form) out.params.set(name, value);
    }

    // The map may hold several parts of one name; the last one visited stays.
    for (const auto& [name, part] : body.parts) {
        if (part.filename.empty()) {
            out.params.set(name, part.content);
        } else {
            out.params.files[name] = UploadedFile{part.filename, part.content_type, part.content};
        }
    }

    if (is_json_body(request)) {
        auto parsed = parse_request_json(body.text);
        if (auto* error = std::get_if<std::string>(&parsed)) return *error;
        const auto& json = std::get<nlohmann::json>(parsed);
        if (!json.is_object()) return "the JSON body must be an object";
        if (json.contains("params")) {
            const auto& params = json["params"];
            // A null params is accepted as no parameters; a text, number or array is refused.
            if (!params.is_object() && !params.is_null()) return "params must be an object";
            if (params.is_object()) {
                out.params.json_params = params;
                for (const auto& [name, value] : params.items()) {
                    if (auto text = as_param_text(value)) out.params.set(name, *text);
                }
            }
        }
        // Runs after params, so a top-level key replaces a key inside params, even when it is
        // empty.
        if (json.contains("key")) {
            if (!json["key"].is_string()) return "key must be a text";
            out.params.set("key", json["key"].get<std::string>());
        }
    }

    out.token = trim(request.get_header_value("token"));
    // The header wins; key is read only when the header is missing or blank.
    if (out.token.empty()) {
        if (auto key = out.params.get_trimmed("key")) out.token = *key;
    }
    return std::nullopt;
}

}  // namespace sandbox
