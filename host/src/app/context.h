// Assembles the application context (shell/window_context.h) once at start-up, on its own
// thread (see startup.h).
#pragma once

#include <optional>
#include <span>
#include <string>

#include "platform/data_dirs.h"
#include "shell/embedded_assets.h"
#include "shell/window_context.h"

namespace tamwick {

// The embedded brand logo ("/assets/tamwick-logo*.png"), decoded and scaled to the icon size.
std::optional<WindowIcon> decode_window_icon(std::span<const EmbeddedAsset> assets);

// Builds the context from the static configuration, the build settings, the embedded files
// and the directories start-up resolved. May throw.
AppContext build_app_context(std::span<const EmbeddedAsset> assets, AppDirs dirs);

}  // namespace tamwick
