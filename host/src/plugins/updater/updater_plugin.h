// The updater: asks the update endpoint for the current release, and installs a newer one
// (download, signature check, atomic replace of the application's directory). The host's own
// commands drive it (commands/desktop_update.h); it offers the page no command of its own.
//
// It replaces only a folder that the application's own per-user install made (update_guard.h),
// as the member who runs it, and never asks for other rights: a Debian install is updated by
// the system's package manager.
//
// Both operations block: they run on the update work's own thread, never on the main thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "plugins/updater/manifest.h"
#include "plugins/updater/package_install.h"
#include "plugins/updater/update_download.h"

namespace tamwick::updater {

// The platform key this build looks for in a manifest's `platforms` and in a release's signed
// trusted comment (the build setting TAMWICK_PLATFORM_KEY).
const char* platform_target();

struct UpdaterConfig {
    std::string endpoint;    // the update endpoint (static configuration)
    std::string public_key;  // base64 of the minisign public key file (static configuration)
    std::string current_version;
    std::string target = platform_target();
    std::string extra_ca_file;         // the HTTP client's development trust, when it has one
    std::filesystem::path executable;  // the running executable; its directory is replaced
    PackageLimits limits{};
    std::uint64_t max_manifest_bytes = 1024 * 1024;
    std::uint64_t max_package_bytes = 512ull * 1024 * 1024;
    TransferLimits manifest_transfer = kManifestTransfer;
    TransferLimits package_transfer = kPackageTransfer;
};

class Updater {
  public:
    explicit Updater(UpdaterConfig config);

    // The release the endpoint offers when it is newer than the installed version; nothing
    // when the endpoint answers 204 or offers nothing newer.
    Result<std::optional<Release>> check() const;

    // Checks afresh; when a newer release is offered, downloads it, verifies its signature and
    // replaces the installed application. Answers whether it installed something. A failure at
    // any step leaves the installed application as it was.
    Result<bool> install() const;

    const UpdaterConfig& config() const { return config_; }

  private:
    UpdaterConfig config_;
    std::string ca_bundle_;
    std::string user_agent_;
};

}  // namespace tamwick::updater
