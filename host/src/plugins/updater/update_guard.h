// What must hold before an update may replace the installed application, checked at the offer
// and again right before the replace:
//  - the release's signed trusted comment is exactly "tamwick-desktop VERSION PLATFORM", VERSION
//    the one the manifest offers and newer than the version running (and than the one now
//    installed), PLATFORM this build's;
//  - the application's folder carries a valid install marker of a per-user install (a Debian
//    install is the package manager's), and the member may write it and the folder around it.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "core/error.h"
#include "plugins/updater/install_marker.h"
#include "plugins/updater/semver.h"

namespace tamwick::updater {

// The trusted comment `comment` against the offered `version`, this build's `platform` and the
// version that the release must be newer than.
Status check_signed_release(std::string_view comment, std::string_view version,
                            std::string_view platform, const SemVer& newer_than);

// Whether the member may write `dir` (access(2) by default).
using WritableCheck = std::function<bool(const std::filesystem::path& dir)>;
bool writable_by_member(const std::filesystem::path& dir);

// The marker of `app_dir`, when the updater may replace that folder; else why not. A Debian
// install answers errors::kUpdatedByPackageManager.
Result<InstallMarker> replaceable_install(const std::filesystem::path& app_dir,
                                          const WritableCheck& writable = writable_by_member);

// The last step before the swap: `app_dir` is checked again as it is now, the signed comment
// again against what is installed now and `running`, and `staging` (the unpacked new version)
// is given its marker: the signed version, the kind of install kept.
Status ready_to_replace(const std::filesystem::path& app_dir, const std::filesystem::path& staging,
                        std::string_view comment, std::string_view version,
                        std::string_view platform, const SemVer& running);

}  // namespace tamwick::updater
