// Where the application keeps what outlives a run: the web view's storage and the HTTP
// client's cookie file. Follows the XDG base directories.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/error.h"

namespace tamwick {

inline constexpr const char* kAppIdentifier = "com.tamwick.desktop";

// $XDG_DATA_HOME/com.tamwick.desktop, else $HOME/.local/share/com.tamwick.desktop. A relative
// XDG value is ignored, as the XDG rules say. Nothing when no home can be found.
std::optional<std::filesystem::path> app_data_dir_from(const char* xdg_data_home, const char* home);
// The same for caches: $XDG_CACHE_HOME, else $HOME/.cache.
std::optional<std::filesystem::path> app_cache_dir_from(const char* xdg_cache_home,
                                                        const char* home);

// From the environment (and the password database when HOME is unset).
std::optional<std::filesystem::path> app_data_dir();
std::optional<std::filesystem::path> app_cache_dir();

// Both, resolved once at start-up and carried by the application context.
struct AppDirs {
    std::filesystem::path data;
    std::filesystem::path cache;
};
std::optional<AppDirs> app_dirs();

// Creates `dir` and its parents (owner-only for what it creates).
Status ensure_private_dir(const std::filesystem::path& dir);

}  // namespace tamwick
