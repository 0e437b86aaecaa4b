/*
 * Decides whether a given release may replace a given installed folder. One check compares the
 * signed comment with the offer, another reads the folder's install marker and tests write access,
 * and ready_to_replace runs both against the state on disk just before the swap, then writes the
 * marker of the new version. A Status holding an error means refusal, and an empty one means go
 * ahead. The first failed check ends the work, so the marker is written only after the others have
 * passed.
 */
#include "plugins/updater/update_guard.h"

#include <unistd.h>

#include <string>

#include "core/error_texts.h"

namespace tamwick::updater {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kCommentApp = "tamwick-desktop";

}  // namespace

// Compares text only; the signature over the comment is not checked here. The version must match
// the offer character for character, build part included, before it is parsed and ranked.
Status check_signed_release(std::string_view comment, std::string_view version,
                            std::string_view platform, const SemVer& newer_than) {
    // Exactly three words, one space apart.
    const auto first = comment.find(' ');
    const auto second =
        first == std::string_view::npos ? std::string_view::npos : comment.find(' ', first + 1);
    // In "tamwick-desktop 1.4.0 x" the spaces are at 15 and 21, so the version is the 5 characters
    // from 16. A doubled space gives first + 1 == second and is refused, as are a third space and
    // an empty last word.
    const bool three_words = second != std::string_view::npos &&
                             comment.find(' ', second + 1) == std::string_view::npos &&
                             second + 1 < comment.size() && first + 1 < second;
    if (!three_words || comment.substr(0, first) != kCommentApp) {
        return Error{errors::signed_release_mismatch(
            "its trusted comment is not \"tamwick-desktop VERSION PLATFORM\": " +
            std::string(comment))};
    }
    const std::string_view signed_version = comment.substr(first + 1, second - first - 1);
    const std::string_view signed_platform = comment.substr(second + 1);
    if (signed_version != version) {
        return Error{
            errors::signed_release_mismatch("it names version " + std::string(signed_version) +
                                            ", the release JSON offers " + std::string(version))};
    }
    if (signed_platform != platform) {
        return Error{errors::signed_release_mismatch("it names platform " +
                                                     std::string(signed_platform) +
                                                     ", this build is " + std::string(platform))};
    }
    const auto parsed = parse_semver(signed_version);
    if (!parsed) {
        return Error{errors::signed_release_mismatch("its version is not a semantic version: " +
                                                     std::string(signed_version))};
    }
    // Equal versions are refused too, and since build metadata has no rank, 1.4.0+b does not count
    // as newer than 1.4.0.
    if (compare_semver(*parsed, newer_than) <= 0) {
        return Error{errors::signed_release_mismatch("version " + std::string(signed_version) +
                                                     " is not newer than the installed one")};
    }
    return std::nullopt;
}

// access(2) answers for the real user id, and a folder that does not exist counts as not writable.
bool writable_by_member(const fs::path& dir) { return ::access(dir.c_str(), W_OK) == 0; }

Result<InstallMarker> replaceable_install(const fs::path& app_dir, const WritableCheck& writable) {
    auto marker = read_install_marker(app_dir);
    if (auto* error = std::get_if<Error>(&marker)) {
        return Error{errors::install_marker_invalid(app_dir.string(), error->message)};
    }
    // Tested before the write access, so a Debian install is refused even for a user who could
    // write its folder.
    if (std::get<InstallMarker>(marker).kind == InstallKind::debian) {
        return Error{errors::kUpdatedByPackageManager};
    }
    // Swapping a directory changes entries in its parent, and removing the old version changes
    // entries in the folder itself, so both must be writable. `app_dir` must not end in a slash,
    // or parent_path() gives the same folder again.
    if (!writable(app_dir) || !writable(app_dir.parent_path())) {
        return Error{errors::install_folder_not_writable(app_dir.string())};
    }
    return marker;
}

Status ready_to_replace(const fs::path& app_dir, const fs::path& staging, std::string_view comment,
                        std::string_view version, std::string_view platform,
                        const SemVer& running) {
    auto installed = replaceable_install(app_dir);
    if (auto* error = std::get_if<Error>(&installed)) return *error;
    const InstallMarker& marker = std::get<InstallMarker>(installed);
    // The folder may have been updated while this process kept running: with 1.4.0 running and
    // 1.5.0 installed, a release of 1.5.0 is refused. The reference points into `installed` or
    // `running`, so both must stay alive while it is used.
    const SemVer& newest = compare_semver(marker.semver, running) > 0 ? marker.semver : running;
    if (Status refused = check_signed_release(comment, version, platform, newest)) return refused;
    // The kind comes from the marker of the installed folder, so the next update finds the same
    // kind of install. An error here comes before the swap and leaves `app_dir` untouched.
    if (Status failed = write_install_marker(staging, version, marker.kind)) {
        return Error{errors::install_failed("staging", failed->message)};
    }
    return std::nullopt;
}

}  // namespace tamwick::updater
