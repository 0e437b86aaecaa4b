// The application context: everything the shell needs to open the window, assembled once at
// start-up by app/context.h and read-only afterwards. The identity and window shapes are the
// static configuration's (their values are in app/config.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/data_dirs.h"
#include "shell/embedded_assets.h"

namespace tamwick {

namespace config {

struct Identity {
    std::string product_name;
    std::string version;     // semantic version; update checks compare against it
    std::string identifier;  // also the credential-store service and the data directory name
    std::string executable;
    std::string description;
    std::string authors;
};

struct Window {
    std::string label;
    std::string title;
    std::string url;  // the document, on the app's own scheme
    int width;        // initial inner size, logical pixels
    int height;
    int min_width;
    int min_height;
    bool resizable;
};

}  // namespace config

// The default window icon: 32 x 32 pixels, RGBA, 4 bytes a pixel, rows top to bottom.
struct WindowIcon {
    static constexpr int kSize = 32;
    std::vector<std::uint8_t> rgba;  // kSize * kSize * 4 bytes
};

struct AppContext {
    config::Identity identity;
    config::Window window;
    std::string content_security_policy;
    std::span<const EmbeddedAsset> assets;
    std::optional<WindowIcon> icon;  // none when the build embeds no logo
    AppDirs dirs;                    // the web view keeps its storage and cache under these
    std::string service_origin;      // https://host[:port], from the build
    // Development builds against a loopback service: the PEM of the authority whose certificate
    // for the service origin the web view is told to accept (see shell/webkit/dev_trust.h).
    // Empty otherwise, and in release builds.
    std::string dev_trust_cert;
};

}  // namespace tamwick
