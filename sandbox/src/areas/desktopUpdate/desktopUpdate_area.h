// The pieces of the desktopUpdate area (the published release, the manifest and the packages),
// joined into one area by desktopUpdate_area.cpp.
#pragma once

#include <httplib.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

#include "core/control_registry.h"
#include "core/db.h"
#include "core/state.h"

namespace sandbox::desktop_update {

// The release that the manifest offers: a version built by scripts/make-update-package, the
// notes to show (null: the manifest has none) and the form of its package ("" for the package
// as built, else one of the broken forms below).
struct Release {
    std::string version;
    std::optional<std::string> notes;
    std::string form;
};

// A semantic version (MAJOR.MINOR.PATCH with an optional pre-release and build): also a safe
// single directory name, since it holds no "/" and is never "." or "..".
bool is_release_version(const std::string& text);
// True for "" and for the broken forms: tampered, truncated, bad-signature, wrong-key, slow,
// hostile-absolute, hostile-parent, hostile-symlink, hostile-device.
bool is_package_form(const std::string& form);

// The manifest for `release` with package addresses under `origin`, or the reason it cannot
// be made from the files in `updates_dir` (a version or form that was never built).
std::variant<nlohmann::json, std::string> release_manifest(const std::filesystem::path& updates_dir,
                                                           const std::string& origin,
                                                           const Release& release);

// The notes that `version` was built with (its update.json), if any.
std::optional<std::string> built_notes(const std::filesystem::path& updates_dir,
                                       const std::string& version);

std::optional<Release> published_release(Db& db);

// The folder of the built packages, one directory per version: the area's --updates option,
// else updates/ in the data directory.
std::filesystem::path updates_dir(const AreaSettings& settings);

// GET /app/desktop/linux/update.json and the packages it points at.
void add_routes(httplib::Server& server, SandboxState& state);
// /sandbox/desktop-update/publish and /sandbox/desktop-update/withdraw.
void add_controls(ControlRegistry& registry);

}  // namespace sandbox::desktop_update
