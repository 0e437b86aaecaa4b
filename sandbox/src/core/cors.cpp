// CORS for the interface while it is developed: the Vite dev server and the browser tests'
// static server (plain-http loopback origins on any port) and the app's own page, which calls
// the sandbox with the `token` header (so every call is preflighted). Only /v1 is shared with
// them; the /sandbox/ controls (SMS codes, QR approval, reset, faults) are for tests on this
// machine, never for a page in a browser, whichever site it comes from.
#include <string_view>

#include "core/routes.h"

namespace sandbox {

namespace {

bool is_v1_path(const std::string& path) { return path == "/v1" || path.rfind("/v1/", 0) == 0; }

bool is_control_path(const std::string& path) {
    return path == "/sandbox" || path.rfind("/sandbox/", 0) == 0;
}

// "http://localhost", "http://127.0.0.1", each with or without a port.
bool is_loopback_dev_origin(std::string_view origin) {
    for (const std::string_view host : {"http://localhost", "http://127.0.0.1"}) {
        if (origin.substr(0, host.size()) != host) continue;
        const std::string_view port = origin.substr(host.size());
        if (port.empty()) return true;
        if (port.front() != ':' || port.size() < 2 || port.size() > 6) return false;
        return port.find_first_not_of("0123456789", 1) == std::string_view::npos;
    }
    return false;
}

constexpr std::string_view kAppOrigin = "tamwick://localhost";

bool is_allowed_origin(std::string_view origin) {
    return origin == kAppOrigin || is_loopback_dev_origin(origin);
}

void add_cors_headers(const httplib::Request& request, httplib::Response& response) {
    // The answer differs by origin, so caches must keep them apart.
    response.set_header("Vary", "Origin");
    const auto origin = request.get_header_value("Origin");
    if (!is_allowed_origin(origin)) return;
    response.set_header("Access-Control-Allow-Origin", origin);
    response.set_header("Access-Control-Allow-Headers", "token, content-type, accept");
    response.set_header("Access-Control-Allow-Methods", "GET, POST, DELETE, OPTIONS");
    response.set_header("Access-Control-Max-Age", "600");
}

// A page may send a form POST anywhere without asking first, so leaving out CORS headers does
// not keep it from the controls: a control request that a browser page sent (it carries an
// Origin) is refused before it runs. The app's own page is ours and may use them.
bool is_refused_control_call(const httplib::Request& request) {
    if (!is_control_path(request.path)) return false;
    if (request.method == "GET" || request.method == "HEAD" || request.method == "OPTIONS") {
        return false;
    }
    return request.has_header("Origin") && request.get_header_value("Origin") != kAppOrigin;
}

}  // namespace

void install_cors(httplib::Server& server) {
    server.Options(R"(/.*)", [](const httplib::Request& request, httplib::Response& response) {
        response.status = is_v1_path(request.path) ? 204 : 404;
    });
    server.set_pre_routing_handler(
        [](const httplib::Request& request, httplib::Response& response) {
            if (!is_refused_control_call(request))
                return httplib::Server::HandlerResponse::Unhandled;
            response.status = 403;
            response.set_content(R"({"error":"the sandbox controls do not answer web pages"})",
                                 "application/json; charset=utf-8");
            return httplib::Server::HandlerResponse::Handled;
        });
    server.set_post_routing_handler(
        [](const httplib::Request& request, httplib::Response& response) {
            if (is_v1_path(request.path)) add_cors_headers(request, response);
        });
}

}  // namespace sandbox
