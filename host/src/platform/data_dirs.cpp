/*
 * Works out the user's data and cache folders from the environment, and creates folders on
 * request. app_data_dir and app_cache_dir read the variables and pass them to the _from functions,
 * which depend on their arguments alone and share under() for the rule. The lookups create
 * nothing; a caller that needs a folder to exist calls ensure_private_dir.
 */
#include "platform/data_dirs.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tamwick {

namespace {

std::optional<std::filesystem::path> under(const char* xdg, const char* home,
                                           const char* fallback) {
    // The fallback is left out here: "/x" gives /x/com.tamwick.desktop. An empty value fails the
    // slash test and is treated as unset.
    if (xdg && xdg[0] == '/') return std::filesystem::path(xdg) / kAppIdentifier;
    if (home && home[0] == '/') return std::filesystem::path(home) / fallback / kAppIdentifier;
    return std::nullopt;
}

const char* home_dir() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    // Also reached when HOME is empty or relative. The result points into storage that a later
    // getpwuid may overwrite, so use it at once.
    const passwd* pw = getpwuid(getuid());
    return pw ? pw->pw_dir : nullptr;
}

}  // namespace

std::optional<std::filesystem::path> app_data_dir_from(const char* xdg_data_home,
                                                       const char* home) {
    return under(xdg_data_home, home, ".local/share");
}

std::optional<std::filesystem::path> app_cache_dir_from(const char* xdg_cache_home,
                                                        const char* home) {
    return under(xdg_cache_home, home, ".cache");
}

std::optional<std::filesystem::path> app_data_dir() {
    return app_data_dir_from(std::getenv("XDG_DATA_HOME"), home_dir());
}

std::optional<std::filesystem::path> app_cache_dir() {
    return app_cache_dir_from(std::getenv("XDG_CACHE_HOME"), home_dir());
}

std::optional<AppDirs> app_dirs() {
    auto data = app_data_dir();
    auto cache = app_cache_dir();
    // One missing folder discards the other too, so an AppDirs holds two found paths.
    if (!data || !cache) return std::nullopt;
    return AppDirs{std::move(*data), std::move(*cache)};
}

Status ensure_private_dir(const std::filesystem::path& dir) {
    std::filesystem::path partial;
    for (const auto& part : dir) {
        partial /= part;
        // For /a/b this tries /, /a and /a/b in turn. Those that exist give EEXIST and keep their
        // permissions.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            return Error{"cannot create " + partial.string() + ": " + std::strerror(errno)};
        }
    }
    // EEXIST is also the answer when a plain file has the name, so the loop alone does not prove
    // that a folder is there.
    if (!std::filesystem::is_directory(dir)) return Error{dir.string() + " is not a directory"};
    return std::nullopt;
}

}  // namespace tamwick
