// The two update commands through the router, against a local HTTPS update service signed by
// the development authority: what the page gets, what reaches the disk, and what does not.
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include "commands/desktop_update.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cerrno>
#include <future>
#include <mutex>
#include <thread>

#include "app/permissions.h"
#include "host_test_support.h"
#include "plugins/updater/updater_plugin.h"
#include "update_fixture.h"

namespace tamwick {
namespace {

using namespace testing_update;
using namespace std::chrono_literals;
using testing::error_of;
using testing::main_window_caller;
using testing::PendingCall;

const std::string kDevDir = TAMWICK_DEV_DIR;

// Serves /update.json and /package.tar.gz with whatever the test sets, and remembers the
// requests' Accept and User-Agent.
class UpdateService {
  public:
    UpdateService()
        : server_((kDevDir + "/sandbox.crt").c_str(), (kDevDir + "/sandbox.key").c_str()) {
        server_.Get("/update.json", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            record(req);
            res.status = manifest_status_;
            if (res.status != 204) res.set_content(manifest_, "application/json");
        });
        server_.Get("/package.tar.gz", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            record(req);
            res.status = package_status_;
            res.set_content(std::string(package_.begin(), package_.end()),
                            "application/octet-stream");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!server_.is_running()) {
            if (std::chrono::steady_clock::now() > deadline) {
                throw std::runtime_error("the update service did not start");
            }
            std::this_thread::sleep_for(1ms);
        }
    }
    ~UpdateService() {
        server_.stop();
        thread_.join();
    }

    std::string url(const std::string& path) const {
        return "https://localhost:" + std::to_string(port_) + path;
    }
    void set_manifest(int status, std::string body = "") {
        std::lock_guard lock(mutex_);
        manifest_status_ = status;
        manifest_ = std::move(body);
    }
    void set_package(int status, std::vector<std::uint8_t> bytes) {
        std::lock_guard lock(mutex_);
        package_status_ = status;
        package_ = std::move(bytes);
    }
    // Each request as "path accept user-agent".
    std::vector<std::string> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

  private:
    void record(const httplib::Request& req) {
        requests_.push_back(req.path + " " + req.get_header_value("Accept") + " " +
                            req.get_header_value("User-Agent"));
    }

    httplib::SSLServer server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    int manifest_status_ = 204;
    std::string manifest_;
    int package_status_ = 200;
    std::vector<std::uint8_t> package_;
    std::vector<std::string> requests_;
};

class DesktopUpdateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(app_dir);
        write_text(app_dir / "tamwick-desktop", "#!/bin/sh\necho 1.0.1\n");
        fs::permissions(app_dir / "tamwick-desktop", static_cast<fs::perms>(0755));
        write_text(app_dir / "data.txt", "1.0.1 data");
        before = picture_of(app_dir);
    }

    updater::UpdaterConfig config() {
        return {
            .endpoint = service.url("/update.json"),
            .public_key = keys.public_key_setting(),
            .current_version = "1.0.1",
            .extra_ca_file = kDevDir + "/sandbox-ca.crt",
            .executable = app_dir / "tamwick-desktop",
        };
    }

    // A router serving the two commands with `updater`; the restart hook keeps the reply.
    void serve(updater::UpdaterConfig cfg) {
        router = std::make_unique<Router>(app_capabilities());
        register_desktop_update(*router, workers,
                                std::make_shared<updater::Updater>(std::move(cfg)),
                                [this](Reply reply) {
                                    held_reply = std::move(reply);
                                    restarted.set_value();
                                });
    }

    CommandResult call(const std::string& command) {
        PendingCall pending;
        router->dispatch(command, Json::object(), main_window_caller(), pending.reply());
        return pending.get();
    }

    // The manifest of `version`, its package at /package.tar.gz signed as `signature`.
    std::string manifest(const std::string& version, const std::string& signature,
                         const char* notes = "Release notes") {
        Json m = {{"version", version},
                  {"pub_date", "2025-03-01T08:30:00Z"},
                  {"platforms",
                   {{"linux-x86_64",
                     {{"url", service.url("/package.tar.gz")}, {"signature", signature}}}}}};
        if (notes) m["notes"] = notes;
        return m.dump();
    }

    void publish(const std::string& version, const std::vector<std::uint8_t>& package) {
        service.set_manifest(200, manifest(version, keys.sign(package)));
        service.set_package(200, package);
    }

    void expect_untouched() {
        EXPECT_EQ(picture_of(app_dir), before);
        EXPECT_EQ(names_beside(app_dir), std::vector<std::string>{"tamwick"});
    }

    UpdateService service;
    MinisignKeys keys;
    TempDir root;
    const fs::path app_dir = root.path() / "tamwick";
    std::map<std::string, std::string> before;
    WorkerPool workers{2};
    std::unique_ptr<Router> router;
    Reply held_reply;
    std::promise<void> restarted;
};

TEST_F(DesktopUpdateTest, CheckAnswersTheOfferOrNull) {
    serve(config());
    struct Case {
        std::string name;
        int status;
        std::string body;
        Json answer;
    };
    const std::vector<Case> cases = {
        {"no update", 204, "", Json(nullptr)},
        {"the installed version", 200, manifest("1.0.1", "s"), Json(nullptr)},
        {"an older version", 200, manifest("1.0.0", "s"), Json(nullptr)},
        {"a pre-release of the installed version", 200, manifest("1.0.1-rc.1", "s"), Json(nullptr)},
        {"a newer version", 200, manifest("1.0.2", "s"),
         Json{{"version", "1.0.2"}, {"notes", "Release notes"}}},
        {"a newer version without notes", 200, manifest("1.1.0", "s", nullptr),
         Json{{"version", "1.1.0"}, {"notes", nullptr}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.set_manifest(c.status, c.body);
        const CommandResult answer = call("check_desktop_update");
        ASSERT_TRUE(std::holds_alternative<Json>(answer)) << error_of(answer);
        EXPECT_EQ(std::get<Json>(answer), c.answer);
    }
    // The manifest is asked for as JSON, under the updater's own name.
    EXPECT_EQ(service.requests().front(),
              "/update.json application/json tamwick-desktop-updater/1.0.1");
}

TEST_F(DesktopUpdateTest, CheckFailuresAnswerTheUpdatersText) {
    serve(config());
    struct Case {
        std::string name;
        int status;
        std::string body;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"server error", 500, "{}",
         "Could not fetch a valid release JSON from the remote (status 500)"},
        {"not JSON", 200, "<html></html>",
         "Could not fetch a valid release JSON from the remote (the answer is not a JSON object)"},
        {"no entry for this platform", 200,
         R"({"version":"1.0.2","platforms":{"darwin-x86_64":{"url":"https://x.example/p","signature":"s"}}})",
         "the platform linux-x86_64 was not found in the release JSON's platforms"},
        {"bad pub_date", 200,
         R"({"version":"1.0.2","pub_date":"soon","url":"https://x.example/p","signature":"s"})",
         "the release JSON's pub_date is not an RFC 3339 date: soon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.set_manifest(c.status, c.body);
        EXPECT_EQ(error_of(call("check_desktop_update")), c.error);
    }

    // The updater's settings must be there.
    auto no_key = config();
    no_key.public_key.clear();
    serve(no_key);
    EXPECT_EQ(error_of(call("check_desktop_update")), "the updater has no public key");
    auto no_endpoint = config();
    no_endpoint.endpoint.clear();
    serve(no_endpoint);
    EXPECT_EQ(error_of(call("install_desktop_update")), "the updater has no endpoint");
}

TEST_F(DesktopUpdateTest, CertificatesAreCheckedWithoutTheDevelopmentTrust) {
    auto untrusted = config();
    untrusted.extra_ca_file.clear();  // the system store alone does not know the sandbox's CA
    serve(untrusted);
    service.set_manifest(200, manifest("1.0.2", "s"));
    const std::string error = error_of(call("check_desktop_update"));
    EXPECT_EQ(error.rfind("Could not fetch a valid release JSON from the remote (Download request "
                          "failed: ",
                          0),
              0u)
        << error;
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(DesktopUpdateTest, InstallTakesTheNewestReleaseReplacesTheAppAndRestarts) {
    serve(config());
    service.set_manifest(200, manifest("1.0.2", "s"));
    ASSERT_EQ(std::get<Json>(call("check_desktop_update"))["version"], "1.0.2");
    // Published meanwhile: the install checks afresh and takes 1.0.3.
    publish("1.0.3", make_package(good_entries("1.0.3")));

    PendingCall install;
    router->dispatch("install_desktop_update", Json::object(), main_window_caller(),
                     install.reply());
    ASSERT_EQ(restarted.get_future().wait_for(20s), std::future_status::ready);
    EXPECT_EQ(read_text(app_dir / "tamwick-desktop"), "#!/bin/sh\necho 1.0.3\n");
    EXPECT_FALSE(fs::exists(app_dir / "data.txt"));
    EXPECT_EQ(names_beside(app_dir), std::vector<std::string>{"tamwick"});
    EXPECT_EQ(service.requests().back(),
              "/package.tar.gz application/octet-stream tamwick-desktop-updater/1.0.1");
    // The call stays unanswered: the process is replaced instead.
    EXPECT_TRUE(held_reply);
}

TEST_F(DesktopUpdateTest, NothingToInstallAnswersNull) {
    serve(config());
    service.set_manifest(204);
    const CommandResult answer = call("install_desktop_update");
    ASSERT_TRUE(std::holds_alternative<Json>(answer)) << error_of(answer);
    EXPECT_EQ(std::get<Json>(answer), Json(nullptr));
    EXPECT_EQ(service.requests().size(), 1u);  // no download
    expect_untouched();
}

TEST_F(DesktopUpdateTest, FailedInstallsChangeNothing) {
    serve(config());
    const auto package = make_package(good_entries("1.0.2"));
    auto tampered = package;
    tampered[tampered.size() / 2] ^= 0x20;
    auto truncated = package;
    truncated.resize(truncated.size() - 10);
    MinisignKeys other_keys;
    const auto hostile = make_package({{.path = "tamwick-desktop", .content = "x", .mode = 0755},
                                       {.path = "../evil", .content = "x"}});
    struct Case {
        std::string name;
        int package_status;
        std::vector<std::uint8_t> served;
        std::string signature;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"download refused", 404, package, keys.sign(package),
         "Download request failed with status: 404"},
        {"tampered in transit", 200, tampered, keys.sign(package),
         "the update's signature does not match the package"},
        {"truncated in transit", 200, truncated, keys.sign(package),
         "the update's signature does not match the package"},
        {"signed with another key", 200, package, other_keys.sign(package),
         "the update was signed with another key than the updater's public key"},
        {"signature cannot be decoded", 200, package, "@@@",
         "the update's signature cannot be decoded: not base64"},
        {"hostile package, properly signed", 200, hostile, keys.sign(hostile),
         "the update package is refused: ../evil: a path with an empty, \".\" or \"..\" part"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.set_manifest(200, manifest("1.0.2", c.signature));
        service.set_package(c.package_status, c.served);
        EXPECT_EQ(error_of(call("install_desktop_update")), c.error);
        expect_untouched();
    }
    EXPECT_FALSE(held_reply);
}

TEST_F(DesktopUpdateTest, ASystemInstallAsksForAdministratorRightsForTheReplaceOnly) {
    const auto package = make_package(good_entries("1.0.2"));
    publish("1.0.2", package);
    auto cfg = config();
    cfg.needs_administrator = [](const fs::path&) { return true; };

    // The privileged half is refused, or pkexec is missing: nothing changes.
    std::vector<std::string> asked;
    cfg.run_privileged = [&asked](const std::vector<std::string>& argv) -> Result<int> {
        asked = argv;
        return 126;  // the administrator dismissed the prompt
    };
    serve(cfg);
    EXPECT_EQ(error_of(call("install_desktop_update")),
              "the update was not installed in " + app_dir.string() +
                  ": administrator rights were not granted or the privileged install failed "
                  "(pkexec exit status 126)");
    ASSERT_EQ(asked.size(), 5u);
    EXPECT_EQ(asked[0], "pkexec");
    EXPECT_EQ(asked[1], (app_dir / "tamwick-desktop").string());
    EXPECT_EQ(asked[2], "--apply-update");
    EXPECT_FALSE(fs::exists(asked[3]));  // the saved package is removed afterwards
    expect_untouched();

    cfg.run_privileged = [](const std::vector<std::string>&) -> Result<int> {
        return Error{"No such file or directory", ENOENT};
    };
    serve(cfg);
    EXPECT_EQ(error_of(call("install_desktop_update")),
              "the application's directory " + app_dir.string() +
                  " is not writable, and pkexec is not available to ask for administrator rights");
    expect_untouched();

    // Granted: the privileged half checks the saved package again and replaces the directory.
    const std::string key = keys.public_key_setting();
    cfg.run_privileged = [&](const std::vector<std::string>& argv) -> Result<int> {
        std::vector<std::string> args(argv.begin() + 1, argv.end());
        // A package swapped for another one on the way is refused by the privileged half.
        const std::string saved = read_text(args[2]);
        write_text(args[2], saved.substr(0, saved.size() - 1));
        std::vector<char*> bad_argv;
        for (auto& a : args) bad_argv.push_back(a.data());
        EXPECT_EQ(updater::apply_update_main(4, bad_argv.data(), key, app_dir), 1);
        EXPECT_EQ(picture_of(app_dir), before);
        write_text(args[2], saved);
        return updater::apply_update_main(4, bad_argv.data(), key, app_dir);
    };
    serve(cfg);
    PendingCall install;
    router->dispatch("install_desktop_update", Json::object(), main_window_caller(),
                     install.reply());
    ASSERT_EQ(restarted.get_future().wait_for(20s), std::future_status::ready);
    EXPECT_EQ(read_text(app_dir / "tamwick-desktop"), "#!/bin/sh\necho 1.0.2\n");
}

}  // namespace
}  // namespace tamwick
