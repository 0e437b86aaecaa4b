// Where the application keeps what outlives a run: the web view's storage and the HTTP
// client's cookie file. Follows the XDG base directories.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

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

// Creates `dir` and its parents (owner-only for what it creates). An error text on failure.
std::optional<std::string> ensure_private_dir(const std::filesystem::path& dir);

}  // namespace tamwick
