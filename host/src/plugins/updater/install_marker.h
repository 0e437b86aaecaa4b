// The install marker: the file an install of the application writes into the application's own
// folder, saying which version it holds, which kind of install made it and which files it holds.
// The updater replaces a folder only when its marker is valid, so that a copy of the executable
// in a shared folder (~/.local/bin, a build tree) never has its neighbours swapped away:
//
//   {"format": 1, "app": "tamwick-desktop", "version": "1.0.1", "install": "user",
//    "files": ["tamwick-desktop"]}
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "plugins/updater/semver.h"

namespace tamwick::updater {

inline constexpr const char* kInstallMarkerName = "tamwick-install.json";

// "user": the per-user install, which the updater replaces. "debian": the Debian package, which
// only the system's package manager changes.
enum class InstallKind { user, debian };

struct InstallMarker {
    std::string version;
    SemVer semver;
    InstallKind kind = InstallKind::user;
    std::vector<std::string> files;  // sorted
};

// Reads the marker of `dir` and checks it against the folder: format 1, app "tamwick-desktop",
// a semantic version, a known kind of install, and `files` plain names that are exactly the
// folder's entries other than the marker. The error says why not, in a few words.
Result<InstallMarker> read_install_marker(const std::filesystem::path& dir);

// Writes the marker of `dir` as it is now: `version`, `kind`, and the folder's entries.
Status write_install_marker(const std::filesystem::path& dir, std::string_view version,
                            InstallKind kind);

}  // namespace tamwick::updater
