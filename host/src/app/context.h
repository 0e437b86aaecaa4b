// The application context: everything the shell needs to open the window, assembled once at
// start-up (on its own thread, see startup.h) and read-only afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/config.h"
#include "platform/data_dirs.h"
#include "shell/embedded_assets.h"

namespace tamwick {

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

// The embedded brand logo ("/assets/tamwick-logo*.png"), decoded and scaled to the icon size.
std::optional<WindowIcon> decode_window_icon(std::span<const EmbeddedAsset> assets);

// Builds the context from the static configuration, the build settings, the embedded files
// and the directories start-up resolved. May throw.
AppContext build_app_context(std::span<const EmbeddedAsset> assets, AppDirs dirs);

}  // namespace tamwick
