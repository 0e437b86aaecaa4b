// The /sandbox/ development controls that areas add: JSON in, JSON out, run under the database
// lock. They stand in for what lies outside the service (the SMS gateway, the mobile app) and
// let tests steer it. Controls are never part of /v1.
#pragma once

#include <httplib.h>

#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/area_settings.h"
#include "core/db.h"

namespace sandbox {

struct ControlRequest {
    // Query parameters of the request.
    const httplib::Params& query;
    // The JSON object the request carried; {} for an empty body.
    const nlohmann::json& body;
    std::int64_t now_ms;
    // The areas' own options (see area_settings.h).
    const AreaSettings& settings;

    std::string query_text(const std::string& name) const;
    // A non-empty text field of the body.
    std::optional<std::string> text_field(const char* name) const;
    // A whole-number field of the body, given as a number or as digits.
    std::optional<std::int64_t> integer_field(const char* name) const;
};

struct ControlReply {
    int status = 200;
    nlohmann::json body;
};

ControlReply control_ok(nlohmann::json body = {{"ok", true}});
// {"error": text} with an HTTP error status.
ControlReply control_error(int status, std::string text);

using ControlHandler = std::function<ControlReply(Db& db, const ControlRequest& request)>;

class ControlRegistry {
  public:
    // `path` is below /sandbox/, e.g. "sms/last" for GET /sandbox/sms/last.
    void get(const std::string& path, ControlHandler handler);
    void post(const std::string& path, ControlHandler handler);

    struct Route {
        std::string method;  // "GET" or "POST"
        std::string path;    // the full path, "/sandbox/..."
        ControlHandler handler;
    };
    const std::vector<Route>& routes() const { return routes_; }

  private:
    void add(const char* method, const std::string& path, ControlHandler handler);
    std::vector<Route> routes_;
};

}  // namespace sandbox
