/*
 * Asks the update endpoint for a release and, when it is newer and properly signed, swaps it in
 * for the application's directory. The configuration is fixed at construction and both operations
 * are const, so nothing a check finds is remembered: install() runs check() itself and goes on
 * from the Release it returns. Control then passes through the folder check, the package download,
 * the signature over the package bytes and the swap; the first failure ends the run with its
 * Error.
 */
#include "plugins/updater/updater_plugin.h"

#include "build_config.h"
#include "core/error_texts.h"
#include "plugins/http/ca_bundle.h"
#include "plugins/updater/minisign.h"
#include "plugins/updater/update_download.h"
#include "plugins/updater/update_guard.h"

namespace tamwick::updater {

namespace fs = std::filesystem;

namespace {

bool success_status(long status) { return status >= 200 && status <= 299; }

}  // namespace

const char* platform_target() { return build::kPlatformKey; }

// Members are initialised in the order the class declares them, so config_ has already taken over
// the parameter when the other two read it. Declaring config_ after them would break both.
Updater::Updater(UpdaterConfig config)
    : config_(std::move(config)),
      ca_bundle_(http::ca_bundle_with(config_.extra_ca_file)),
      user_agent_("tamwick-desktop-updater/" + config_.current_version) {}

Result<std::optional<Release>> Updater::check() const {
    // Settings are checked before any request is sent, so a missing endpoint or an unreadable key
    // is reported as such and not as a failed download.
    if (config_.endpoint.empty()) return Error{errors::kUpdaterNoEndpoint};
    if (config_.public_key.empty()) return Error{errors::kUpdaterNoPublicKey};
    const auto key = decode_public_key(config_.public_key);
    if (auto* error = std::get_if<Error>(&key)) return *error;
    const auto installed = parse_semver(config_.current_version);
    if (!installed) return Error{errors::installed_version_invalid(config_.current_version)};

    auto fetched =
        download(config_.endpoint, "application/json",
                 {ca_bundle_, user_agent_, config_.max_manifest_bytes, config_.manifest_transfer});
    if (auto* error = std::get_if<Error>(&fetched)) {
        return Error{errors::release_json_not_fetched(error->message)};
    }
    const Download& answer = std::get<Download>(fetched);
    // 204 also lies between 200 and 299, so it has to be taken out before the general test;
    // otherwise its body would go to the manifest parser.
    if (answer.status == 204) return std::optional<Release>();
    if (!success_status(answer.status)) {
        return Error{errors::release_json_not_fetched("status " + std::to_string(answer.status))};
    }
    const std::string_view body(reinterpret_cast<const char*>(answer.body.data()),
                                answer.body.size());
    auto release = parse_manifest(body, config_.target);
    if (auto* error = std::get_if<Error>(&release)) return *error;
    const Release& offered = std::get<Release>(release);
    // Equal counts as not newer: with 1.4.0 installed, an offer of 1.4.0 or 1.3.9 ends here as
    // nothing, before its signature is looked at.
    if (compare_semver(offered.semver, *installed) <= 0) return std::optional<Release>();
    // Only what the publisher signed counts: the manifest's own version is anyone's to write.
    auto comment = verified_trusted_comment(offered.signature, std::get<MinisignPublicKey>(key));
    if (auto* error = std::get_if<Error>(&comment)) return *error;
    if (Status refused = check_signed_release(std::get<std::string>(comment), offered.version,
                                              config_.target, *installed)) {
        return *refused;
    }
    return std::optional<Release>(std::move(std::get<Release>(release)));
}

Result<bool> Updater::install() const {
    auto checked = check();
    if (auto* error = std::get_if<Error>(&checked)) return *error;
    const auto& release = std::get<std::optional<Release>>(checked);
    if (!release) return false;
    if (config_.executable.empty()) {
        return Error{errors::install_failed("locating the application", "unknown executable")};
    }
    const fs::path app_dir = config_.executable.parent_path();
    // Tested before the download, so a folder that may not be replaced doesn't cost a whole
    // package transfer.
    if (auto install = replaceable_install(app_dir); std::holds_alternative<Error>(install)) {
        return std::get<Error>(install);
    }

    auto fetched =
        download(release->url, "application/octet-stream",
                 {ca_bundle_, user_agent_, config_.max_package_bytes, config_.package_transfer});
    if (auto* error = std::get_if<Error>(&fetched)) return *error;
    const Download& package = std::get<Download>(fetched);
    if (!success_status(package.status))
        return Error{errors::download_failed_status(package.status)};

    // Nothing on disk is touched before the bytes are known to be the publisher's.
    const auto key = decode_public_key(config_.public_key);
    if (auto* error = std::get_if<Error>(&key)) return *error;
    const MinisignPublicKey& publisher = std::get<MinisignPublicKey>(key);
    if (Status bad = verify_signature(package.body, release->signature, publisher)) return *bad;
    // check() hands back the release without its trusted comment, so it is extracted again for the
    // test before the swap.
    auto comment = verified_trusted_comment(release->signature, publisher);
    if (auto* error = std::get_if<Error>(&comment)) return *error;

    // Right before the swap, the folder and the signed release are checked again as they are
    // then, and the new folder gets its marker.
    const auto running = parse_semver(config_.current_version);
    // `running` is dereferenced without a test because check() has already parsed this same
    // version string and would have failed on it.
    const auto before_swap = [&](const fs::path& staging) {
        return ready_to_replace(app_dir, staging, std::get<std::string>(comment), release->version,
                                config_.target, *running);
    };
    if (Status failed = install_package(package.body, app_dir, config_.limits, system_swap_steps(),
                                        before_swap)) {
        return *failed;
    }
    return true;
}

}  // namespace tamwick::updater
