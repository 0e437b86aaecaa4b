/*
 * Gives development controls their means to read a request and shape a reply, and keeps the list
 * of routes that areas register. Both get and post go through add, which checks the path and
 * stores it in full, so "sms/last" becomes "/sandbox/sms/last". A bad registration throws
 * std::logic_error, while a missing or unusable request field is only an empty result for the
 * handler to judge.
 */
#include "core/control_registry.h"

#include <stdexcept>

namespace sandbox {

std::string ControlRequest::query_text(const std::string& name) const {
    const auto it = query.find(name);
    return it == query.end() ? std::string() : it->second;
}

std::optional<std::string> ControlRequest::text_field(const char* name) const {
    // The contains check must come first: operator[] on a const json object is undefined for a
    // missing key.
    if (!body.contains(name) || !body[name].is_string()) return std::nullopt;
    auto value = body[name].get<std::string>();
    if (value.empty()) return std::nullopt;
    return value;
}

std::optional<std::int64_t> ControlRequest::integer_field(const char* name) const {
    if (!body.contains(name)) return std::nullopt;
    const auto& value = body[name];
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_string()) {
        const auto text = value.get<std::string>();
        // Eighteen digits always fit in 64 bits, so std::stoll cannot overflow. A negative value
        // passes only as a JSON number: -5 is read, "-5" is not.
        if (text.empty() || text.size() > 18 ||
            text.find_first_not_of("0123456789") != std::string::npos) {
            return std::nullopt;
        }
        return std::stoll(text);
    }
    return std::nullopt;
}

ControlReply control_ok(nlohmann::json body) { return ControlReply{200, std::move(body)}; }

ControlReply control_error(int status, std::string text) {
    return ControlReply{status, nlohmann::json{{"error", std::move(text)}}};
}

void ControlRegistry::get(const std::string& path, ControlHandler handler) {
    add("GET", path, std::move(handler));
}

void ControlRegistry::post(const std::string& path, ControlHandler handler) {
    add("POST", path, std::move(handler));
}

void ControlRegistry::add(const char* method, const std::string& path, ControlHandler handler) {
    // Routes are matched as patterns; a plain path keeps them literal.
    if (path.empty() ||
        path.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_-/") != std::string::npos) {
        throw std::logic_error("sandbox control path must be plain lower-case words: " + path);
    }
    const std::string full = "/sandbox/" + path;
    for (const auto& route : routes_) {
        // Only the pair of method and path must be unique, so one path may serve both GET and
        // POST.
        if (route.method == method && route.path == full) {
            throw std::logic_error(std::string("sandbox control added twice: ") + method + " " +
                                   full);
        }
    }
    routes_.push_back(Route{method, full, std::move(handler)});
}

}  // namespace sandbox
