/*
 * Supplies the host's fixed settings and composes its content security policy. The settings are
 * function-local statics, built on first call and then shared by reference. The policy is built
 * afresh per call: content_security_policy gathers the origins, and build_content_security_policy
 * turns them into directives, deriving the socket origin on the way.
 */
#include "app/config.h"

#include "build_config.h"
#include "platform/data_dirs.h"
#include "shell/app_scheme.h"

namespace tamwick::config {

const Identity& identity() {
    static const Identity id{
        "Tamwick",
        build::kVersion,
        kAppIdentifier,
        "tamwick-desktop",
        "Tamwick desktop application for macOS and Windows",
        "Tamwick",
    };
    return id;
}

const UpdaterSettings& updater_settings() {
    static const UpdaterSettings settings{
        std::string(build::kServiceOrigin) + std::string(kUpdateEndpointPath),
        build::kUpdaterPubkey,
    };
    return settings;
}

const Window& main_window() {
    static const Window w{
        "main", "Tamwick · Tamwick", kAppStartUrl, 1360, 860, 760, 620, true,
    };
    return w;
}

std::string page_origin() { return kAppOrigin; }

std::string secure_websocket_origin(std::string_view https_origin) {
    constexpr std::string_view kHttps = "https://";
    if (https_origin.substr(0, kHttps.size()) != kHttps) return std::string(https_origin);
    return "wss://" + std::string(https_origin.substr(kHttps.size()));
}

std::string build_content_security_policy(const CspSources& s) {
    auto directive = [](std::string_view name, const std::vector<std::string>& sources) {
        std::string out(name);
        for (const auto& src : sources) out += " " + src;
        return out;
    };
    std::vector<std::string> default_src{"'self'"};
    // There is no script-src directive, so browsers fall back to default-src for scripts; extra
    // script sources therefore have to go here.
    default_src.insert(default_src.end(), s.script_sources.begin(), s.script_sources.end());
    const std::string directives[] = {
        directive("default-src", default_src),
        directive("connect-src", {"'self'", "ipc:", s.ipc_endpoint, s.service_origin,
                                  secure_websocket_origin(s.service_origin)}),
        directive("img-src", {"'self'", "asset:", s.asset_endpoint, "https:", "data:", "blob:"}),
        directive("media-src", {"'self'", "asset:", s.asset_endpoint, "https:", "blob:"}),
        directive("style-src", {"'self'", "'unsafe-inline'"}),
        directive("font-src", {"'self'", "data:"}),
    };
    std::string policy;
    for (const auto& d : directives) {
        if (!policy.empty()) policy += "; ";
        policy += d;
    }
    return policy;
}

std::string content_security_policy() {
    // Filled by position, and three of the fields are strings: swapping two would still compile
    // but put an origin in the wrong directive.
    return build_content_security_policy(
        {build::kServiceOrigin, std::string(kIpcEndpoint), std::string(kAssetEndpoint), {}});
}

}  // namespace tamwick::config
