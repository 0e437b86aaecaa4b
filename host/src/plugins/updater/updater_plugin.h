// The updater: asks the update endpoint for the current release, and installs a newer one
// (download, signature check, atomic replace of the application's directory). The host's own
// commands drive it (commands/desktop_update.h); it offers the page no command of its own.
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

// The platform key this build looks for in a manifest's `platforms`.
const char* platform_target();

// How the replace step runs with administrator rights: `argv` is run (argv[0] looked up in the
// PATH) and its exit status answered; an error when it cannot be started (errno in `code`).
using PrivilegedRunner = std::function<Result<int>(const std::vector<std::string>& argv)>;
PrivilegedRunner pkexec_runner();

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
    // Whether the replace step needs administrator rights (the directory, or the one that holds
    // it, is not writable).
    std::function<bool(const std::filesystem::path& app_dir)> needs_administrator{};
    PrivilegedRunner run_privileged = pkexec_runner();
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
    Status replace_with_administrator(const std::vector<std::uint8_t>& package,
                                      const std::string& signature) const;

    UpdaterConfig config_;
    std::string ca_bundle_;
    std::string user_agent_;
};

// The administrator's half of a system install, run through pkexec as
//   tamwick-desktop --apply-update PACKAGE_FILE SIGNATURE_BASE64
// It trusts nothing it is given: it checks the package's signature again with its own compiled-in
// key and replaces the directory of its own executable only.
inline constexpr const char* kApplyUpdateFlag = "--apply-update";
bool apply_update_requested(int argc, char** argv);
int apply_update_main(int argc, char** argv, const std::string& public_key,
                      const std::filesystem::path& app_dir, const PackageLimits& limits = {});

}  // namespace tamwick::updater
