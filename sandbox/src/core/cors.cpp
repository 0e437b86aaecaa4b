// CORS for the browser build of the interface, which calls the sandbox from another origin
// with the `token` header (so every call is preflighted).
#include "core/routes.h"

namespace sandbox {

namespace {

bool is_cors_path(const std::string& path) {
    return path == "/v1" || path.rfind("/v1/", 0) == 0 || path == "/sandbox" ||
           path.rfind("/sandbox/", 0) == 0;
}

void add_cors_headers(const httplib::Request& request, httplib::Response& response) {
    const auto origin = request.get_header_value("Origin");
    if (origin.empty()) return;
    response.set_header("Access-Control-Allow-Origin", origin);
    response.set_header("Vary", "Origin");
    response.set_header("Access-Control-Allow-Headers", "token, content-type, accept");
    response.set_header("Access-Control-Allow-Methods", "GET, POST, DELETE, OPTIONS");
    response.set_header("Access-Control-Max-Age", "600");
}

}  // namespace

void install_cors(httplib::Server& server) {
    server.Options(R"(/.*)", [](const httplib::Request& request, httplib::Response& response) {
        response.status = is_cors_path(request.path) ? 204 : 404;
    });
    server.set_post_routing_handler(
        [](const httplib::Request& request, httplib::Response& response) {
            if (is_cors_path(request.path)) add_cors_headers(request, response);
        });
}

}  // namespace sandbox
