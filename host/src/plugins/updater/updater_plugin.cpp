#include "plugins/updater/updater_plugin.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/error_texts.h"
#include "plugins/http/ca_bundle.h"
#include "plugins/updater/minisign.h"
#include "plugins/updater/update_download.h"

extern char** environ;

namespace tamwick::updater {

namespace fs = std::filesystem;

namespace {

bool directory_writable(const fs::path& dir) { return ::access(dir.c_str(), W_OK) == 0; }

bool success_status(long status) { return status >= 200 && status <= 299; }

// A private folder for the package the administrator's half reads; removed with its content.
class PrivateFolder {
  public:
    PrivateFolder() {
        std::string pattern = (fs::temp_directory_path() / "tamwick-update-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~PrivateFolder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

}  // namespace

const char* platform_target() {
#if defined(__x86_64__)
    return "linux-x86_64";
#elif defined(__aarch64__)
    return "linux-aarch64";
#elif defined(__i386__)
    return "linux-i686";
#elif defined(__arm__)
    return "linux-armv7";
#else
    return "linux-unknown";
#endif
}

PrivilegedRunner pkexec_runner() {
    return [](const std::vector<std::string>& args) -> Result<int> {
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t child = 0;
        if (const int rc = ::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ);
            rc != 0) {
            return Error{std::strerror(rc), rc};
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0) {
            if (errno != EINTR) return Error{std::strerror(errno), errno};
        }
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    };
}

Updater::Updater(UpdaterConfig config)
    : config_(std::move(config)),
      ca_bundle_(http::ca_bundle_with(config_.extra_ca_file)),
      user_agent_("tamwick-desktop-updater/" + config_.current_version) {
    if (!config_.needs_administrator) {
        config_.needs_administrator = [](const fs::path& app_dir) {
            return !directory_writable(app_dir) || !directory_writable(app_dir.parent_path());
        };
    }
}

Result<std::optional<Release>> Updater::check() const {
    if (config_.endpoint.empty()) return Error{errors::kUpdaterNoEndpoint};
    if (config_.public_key.empty()) return Error{errors::kUpdaterNoPublicKey};
    if (auto key = decode_public_key(config_.public_key); std::holds_alternative<Error>(key)) {
        return std::get<Error>(key);
    }
    const auto installed = parse_semver(config_.current_version);
    if (!installed) return Error{errors::installed_version_invalid(config_.current_version)};

    auto fetched =
        download(config_.endpoint, "application/json",
                 {ca_bundle_, user_agent_, config_.max_manifest_bytes, config_.manifest_transfer});
    if (auto* error = std::get_if<Error>(&fetched)) {
        return Error{errors::release_json_not_fetched(error->message)};
    }
    const Download& answer = std::get<Download>(fetched);
    if (answer.status == 204) return std::optional<Release>();
    if (!success_status(answer.status)) {
        return Error{errors::release_json_not_fetched("status " + std::to_string(answer.status))};
    }
    const std::string_view body(reinterpret_cast<const char*>(answer.body.data()),
                                answer.body.size());
    auto release = parse_manifest(body, config_.target);
    if (auto* error = std::get_if<Error>(&release)) return *error;
    if (compare_semver(std::get<Release>(release).semver, *installed) <= 0) {
        return std::optional<Release>();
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
    if (Status bad =
            verify_signature(package.body, release->signature, std::get<MinisignPublicKey>(key))) {
        return *bad;
    }

    const fs::path app_dir = config_.executable.parent_path();
    const Status installed = config_.needs_administrator(app_dir)
                                 ? replace_with_administrator(package.body, release->signature)
                                 : install_package(package.body, app_dir, config_.limits);
    if (installed) return *installed;
    return true;
}

Status Updater::replace_with_administrator(const std::vector<std::uint8_t>& package,
                                           const std::string& signature) const {
    const std::string app_dir = config_.executable.parent_path().string();
    PrivateFolder folder;
    if (folder.path().empty()) {
        return Error{errors::install_failed("saving the package", std::strerror(errno))};
    }
    const fs::path file = folder.path() / "package.tar.gz";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(package.data()),
                  static_cast<std::streamsize>(package.size()));
        if (!out.good()) return Error{errors::install_failed("saving the package", file.string())};
    }
    // pkexec wants an absolute program; it prompts through the desktop's polkit agent.
    auto ran = config_.run_privileged(
        {"pkexec", config_.executable.string(), kApplyUpdateFlag, file.string(), signature});
    if (auto* error = std::get_if<Error>(&ran)) {
        if (error->code == ENOENT) return Error{errors::administrator_unavailable(app_dir)};
        return Error{errors::install_failed("asking for administrator rights", error->message)};
    }
    if (const int status = std::get<int>(ran); status != 0) {
        return Error{errors::administrator_refused(app_dir, status)};
    }
    return std::nullopt;
}

bool apply_update_requested(int argc, char** argv) {
    return argc >= 2 && argv[1] != nullptr && std::string_view(argv[1]) == kApplyUpdateFlag;
}

int apply_update_main(int argc, char** argv, const std::string& public_key, const fs::path& app_dir,
                      const PackageLimits& limits) {
    const auto fail = [](const std::string& why) {
        std::fprintf(stderr, "tamwick-desktop %s: %s\n", kApplyUpdateFlag, why.c_str());
        return 1;
    };
    if (argc != 4) return fail("usage: tamwick-desktop --apply-update PACKAGE SIGNATURE");
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) return fail(std::string("cannot read ") + argv[2]);
    const std::vector<std::uint8_t> package((std::istreambuf_iterator<char>(in)),
                                            std::istreambuf_iterator<char>());
    const auto key = decode_public_key(public_key);
    if (auto* error = std::get_if<Error>(&key)) return fail(error->message);
    if (Status bad = verify_signature(package, argv[3], std::get<MinisignPublicKey>(key))) {
        return fail(bad->message);
    }
    if (Status failed = install_package(package, app_dir, limits)) return fail(failed->message);
    return 0;
}

}  // namespace tamwick::updater
