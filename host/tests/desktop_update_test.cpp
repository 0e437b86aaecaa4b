// The two update commands through the router, against a local HTTPS update service signed by
// the development authority: what the page gets, what reaches the disk, and what does not.
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include "commands/desktop_update.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cerrno>
#include <functional>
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

// The build passes this folder in. It holds the certificate and key the service presents, and the
// CA that config() makes the updater trust.
const std::string kDevDir = TAMWICK_DEV_DIR;

// Serves /update.json and /package.tar.gz with whatever the test sets, and remembers the
// requests' Accept and User-Agent.
class UpdateService {
  public:
    // The port is bound before the thread starts to listen, so url() is final as soon as the
    // constructor returns. The handlers capture this, so the object must stay where it was built.
    UpdateService()
        : server_((kDevDir + "/sandbox.crt").c_str(), (kDevDir + "/sandbox.key").c_str()) {
        server_.Get("/update.json", [this](const httplib::Request& req, httplib::Response& res) {
            // Handlers run on the server's threads while the test changes the answers, so one
            // mutex guards both the answers and the request log.
            std::lock_guard lock(mutex_);
            record(req);
            res.status = manifest_status_;
            // A 204 answer has no body, so the manifest text is left out.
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
        // Waits until the server runs, so that a test's first request cannot fail merely because
        // the thread was slow to start.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!server_.is_running()) {
            if (std::chrono::steady_clock::now() > deadline) {
                throw std::runtime_error("the update service did not start");
            }
            std::this_thread::sleep_for(1ms);
        }
    }
    ~UpdateService() {
        // stop() makes listen_after_bind() return, which is what lets the join finish. The join
        // has to come before the members the handlers use are destroyed.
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
    // The caller must hold mutex_. Locking it here again would deadlock, since std::mutex is not
    // recursive.
    void record(const httplib::Request& req) {
        requests_.push_back(req.path + " " + req.get_header_value("Accept") + " " +
                            req.get_header_value("User-Agent"));
    }

    httplib::SSLServer server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    // Until a test sets a manifest, the service says that there is no update.
    int manifest_status_ = 204;
    std::string manifest_;
    int package_status_ = 200;
    std::vector<std::uint8_t> package_;
    std::vector<std::string> requests_;
};

// Gives each test its own service, signing keys and temporary folder with a small 1.0.1 install in
// it. A test calls serve() to wire the commands to an updater, sets what the service answers, runs
// a command, and then compares the folder with the picture taken in SetUp.
class DesktopUpdateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(app_dir);
        write_text(app_dir / "tamwick-desktop", "#!/bin/sh\necho 1.0.1\n");
        fs::permissions(app_dir / "tamwick-desktop", static_cast<fs::perms>(0755));
        write_text(app_dir / "data.txt", "1.0.1 data");
        write_marker("user");
        // Taken after the marker is written, so the marker is part of the picture. A test that
        // alters the folder on purpose has to take a new one.
        before = picture_of(app_dir);
    }

    // The install marker of a 1.0.1 install of `kind` that made the folder as SetUp does.
    void write_marker(const std::string& kind) {
        // "files" must name what the folder holds apart from the marker itself, or the install
        // refuses to replace the folder.
        write_text(app_dir / "tamwick-install.json",
                   Json{{"format", 1},
                        {"app", "tamwick-desktop"},
                        {"version", "1.0.1"},
                        {"install", kind},
                        {"files", {"tamwick-desktop", "data.txt"}}}
                       .dump());
    }

    // A signature of `package` whose trusted comment names `version` for `platform`.
    std::string signed_as(const std::vector<std::uint8_t>& package, const std::string& version,
                          const std::string& platform = updater::platform_target()) {
        // The whole comment reads, for example, "tamwick-desktop 1.0.2 linux-x86_64". The updater
        // compares its version with the manifest's and its platform with this build's.
        return keys.sign_as(package, "tamwick-desktop " + version + " " + platform);
    }

    // The executable lies in the temporary folder, so an install replaces that folder and not the
    // one the test program runs from.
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
        // Builds a new router each time, so a test can call this again to go on with other
        // settings.
        router = std::make_unique<Router>(app_capabilities());
        register_desktop_update(*router, workers,
                                std::make_shared<updater::Updater>(std::move(cfg)),
                                [this](Reply reply) {
                                    // The reply is stored before the promise is fulfilled, so a
                                    // test that waits on the future finds it in place.
                                    held_reply = std::move(reply);
                                    restarted.set_value();
                                });
    }

    // Blocks until the command is answered. An install that succeeds is never answered, so the
    // test for it dispatches by itself.
    CommandResult call(const std::string& command) {
        PendingCall pending;
        router->dispatch(command, Json::object(), main_window_caller(), pending.reply());
        return pending.get();
    }

    // The manifest of `version`, its package at /package.tar.gz signed as `signature`.
    std::string manifest(const std::string& version, const std::string& signature,
                         const char* notes = "Release notes") {
        // Only linux-x86_64 has an entry, so an updater for another platform would find nothing to
        // offer.
        Json m = {{"version", version},
                  {"pub_date", "2025-03-01T08:30:00Z"},
                  {"platforms",
                   {{"linux-x86_64",
                     {{"url", service.url("/package.tar.gz")}, {"signature", signature}}}}}};
        // A null pointer leaves the key out of the manifest altogether. The check still answers
        // with "notes" set to null.
        if (notes) m["notes"] = notes;
        return m.dump();
    }

    // Signs the very bytes it serves and names the same version in the manifest and the trusted
    // comment, so the release passes every signature check.
    void publish(const std::string& version, const std::vector<std::uint8_t>& package) {
        service.set_manifest(200, manifest(version, signed_as(package, version)));
        service.set_package(200, package);
    }

    // Besides the unchanged content, the application's folder must be alone in its parent, which
    // shows that no unpacked or set-aside copy was left next to it.
    void expect_untouched() {
        EXPECT_EQ(picture_of(app_dir), before);
        EXPECT_EQ(names_beside(app_dir), std::vector<std::string>{"tamwick"});
    }

    UpdateService service;
    MinisignKeys keys;
    TempDir root;
    // Initialized from root, so it must stay declared after it.
    const fs::path app_dir = root.path() / "tamwick";
    std::map<std::string, std::string> before;
    WorkerPool workers{2};
    std::unique_ptr<Router> router;
    // Filled only by the restart hook. While it is empty, no restart has been asked for.
    Reply held_reply;
    // A promise takes a single value, so one test can go through at most one restart. A second
    // would throw inside the hook.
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
    // The first four cases answer null, and "s" is no real signature: it goes unnoticed because
    // nothing newer is on offer. The two newer versions need a real one, since the offer checks
    // the trusted comment. The signed bytes "p" are never downloaded. By version precedence
    // 1.0.1-rc.1 comes before 1.0.1, so it is older than the installed version.
    const std::vector<Case> cases = {
        {"no update", 204, "", Json(nullptr)},
        {"the installed version", 200, manifest("1.0.1", "s"), Json(nullptr)},
        {"an older version", 200, manifest("1.0.0", "s"), Json(nullptr)},
        {"a pre-release of the installed version", 200, manifest("1.0.1-rc.1", "s"), Json(nullptr)},
        {"a newer version", 200, manifest("1.0.2", signed_as(bytes_of("p"), "1.0.2")),
         Json{{"version", "1.0.2"}, {"notes", "Release notes"}}},
        {"a newer version without notes", 200,
         manifest("1.1.0", signed_as(bytes_of("p"), "1.1.0"), nullptr),
         Json{{"version", "1.1.0"}, {"notes", nullptr}}},
    };
    // One updater serves all the cases, so each check has to fetch the manifest anew for its
    // answer to match.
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
    // The last manifest has url and signature at its top level and no platforms map, and the error
    // is still about the date. The third has a platforms map without this platform, which is an
    // error and not a null answer.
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
    // An empty setting does not stop the updater from being built or registered. It comes back as
    // the answer to the command.
    no_key.public_key.clear();
    serve(no_key);
    EXPECT_EQ(error_of(call("check_desktop_update")), "the updater has no public key");
    // Starts from config() again, so the public key is back and the endpoint is the only thing
    // missing.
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
    // rfind() from position 0 tests for a prefix. The text after it comes from the failed
    // connection and is not pinned down.
    EXPECT_EQ(error.rfind("Could not fetch a valid release JSON from the remote (Download request "
                          "failed: ",
                          0),
              0u)
        << error;
    // The connection fails during the TLS handshake, before any request reaches a handler.
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(DesktopUpdateTest, InstallTakesTheNewestReleaseReplacesTheAppAndRestarts) {
    serve(config());
    // This first release is only offered, never installed, so no package needs to be served for
    // it.
    service.set_manifest(200, manifest("1.0.2", signed_as(bytes_of("p"), "1.0.2")));
    ASSERT_EQ(std::get<Json>(call("check_desktop_update"))["version"], "1.0.2");
    // Published meanwhile: the install checks afresh and takes 1.0.3.
    publish("1.0.3", make_package(good_entries("1.0.3")));

    // Dispatched directly, as call() would wait for an answer that a successful install does not
    // give.
    PendingCall install;
    router->dispatch("install_desktop_update", Json::object(), main_window_caller(),
                     install.reply());
    // The hook runs once the new folder is in place, so this wait is what makes it right to read
    // the files below. Checking them earlier would race with the worker.
    ASSERT_EQ(restarted.get_future().wait_for(20s), std::future_status::ready);
    EXPECT_EQ(read_text(app_dir / "tamwick-desktop"), "#!/bin/sh\necho 1.0.3\n");
    // The new package has no data.txt. Its absence shows that the folder is replaced as a whole,
    // not that new files are copied over the old ones.
    EXPECT_FALSE(fs::exists(app_dir / "data.txt"));
    // The new folder carries the marker of what it now holds, the kind of install kept.
    EXPECT_EQ(Json::parse(read_text(app_dir / "tamwick-install.json")),
              (Json{{"format", 1},
                    {"app", "tamwick-desktop"},
                    {"version", "1.0.3"},
                    {"install", "user"},
                    {"files", {"lib", "share", "tamwick-desktop"}}}));
    // Neither the old folder nor a working copy remains beside the new one.
    EXPECT_EQ(names_beside(app_dir), std::vector<std::string>{"tamwick"});
    // The last request is the download, and it still names 1.0.1, the version that is running,
    // rather than the one being fetched.
    EXPECT_EQ(service.requests().back(),
              "/package.tar.gz application/octet-stream tamwick-desktop-updater/1.0.1");
    // The call stays unanswered: the process is replaced instead.
    EXPECT_TRUE(held_reply);
}

TEST_F(DesktopUpdateTest, NothingToInstallAnswersNull) {
    serve(config());
    service.set_manifest(204);
    // A null answer means that there was nothing to do. An install that goes through gives no
    // answer, so the two cannot be confused.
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
    // Flips a single bit in the middle and keeps the length, so only a check of the content can
    // notice it.
    tampered[tampered.size() / 2] ^= 0x20;
    auto truncated = package;
    truncated.resize(truncated.size() - 10);
    // A second key pair signs the right bytes with the right comment, which leaves the key as the
    // only thing wrong.
    MinisignKeys other_keys;
    // The first entry is an ordinary one and the second climbs out of the folder. The package is
    // signed with the expected key, so the signature passes and the refusal has to come from the
    // check of the entries' paths. The good first entry must leave no trace either.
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
        {"download refused", 404, package, signed_as(package, "1.0.2"),
         "Download request failed with status: 404"},
        {"tampered in transit", 200, tampered, signed_as(package, "1.0.2"),
         "the update's signature does not match the package"},
        {"truncated in transit", 200, truncated, signed_as(package, "1.0.2"),
         "the update's signature does not match the package"},
        {"signed with another key", 200, package,
         other_keys.sign_as(package,
                            "tamwick-desktop 1.0.2 " + std::string(updater::platform_target())),
         "the update was signed with another key than the updater's public key"},
        {"signature cannot be decoded", 200, package, "@@@",
         "the update's signature cannot be decoded: not base64"},
        {"hostile package, properly signed", 200, hostile, signed_as(hostile, "1.0.2"),
         "the update package is refused: ../evil: a path with an empty, \".\" or \"..\" part"},
    };
    // All the cases share one application folder, so checking it after each also proves that the
    // next starts from the same state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.set_manifest(200, manifest("1.0.2", c.signature));
        service.set_package(c.package_status, c.served);
        EXPECT_EQ(error_of(call("install_desktop_update")), c.error);
        expect_untouched();
    }
    // None of the failures reached the restart hook.
    EXPECT_FALSE(held_reply);
}

// A release whose signed trusted comment does not name exactly what the manifest offers, for
// this platform, newer than the running version, is refused at the offer and at the install.
TEST_F(DesktopUpdateTest, TheSignedCommentMustNameTheOfferedReleaseForThisPlatform) {
    serve(config());
    const auto package = make_package(good_entries("1.0.2"));
    const std::string platform = updater::platform_target();
    // Picks whichever name this build does not have, so that the comment is wrong on either
    // platform.
    const std::string other_platform =
        platform == "linux-x86_64" ? "linux-aarch64" : "linux-x86_64";
    struct Case {
        std::string name;
        std::string signature;
        std::string error;
    };
    // Every signature here is made with the expected key over the very package served, so the
    // trusted comment alone is at fault. With the manifest fixed at 1.0.2, a comment naming 1.0.3
    // is refused just like one naming 1.0.1: the versions must be equal, and a newer one does not
    // do.
    const std::vector<Case> cases = {
        {"another version", signed_as(package, "1.0.3"),
         "the update's signature does not vouch for this release: it names version 1.0.3, the "
         "release JSON offers 1.0.2"},
        {"the installed version, offered as newer", signed_as(package, "1.0.1"),
         "the update's signature does not vouch for this release: it names version 1.0.1, the "
         "release JSON offers 1.0.2"},
        {"an older version, offered as newer", signed_as(package, "0.9.0"),
         "the update's signature does not vouch for this release: it names version 0.9.0, the "
         "release JSON offers 1.0.2"},
        {"another platform", signed_as(package, "1.0.2", other_platform),
         "the update's signature does not vouch for this release: it names platform " +
             other_platform + ", this build is " + platform},
        {"a comment of another form", keys.sign(package),
         "the update's signature does not vouch for this release: its trusted comment is not "
         "\"tamwick-desktop VERSION PLATFORM\": tamwick test package"},
    };
    service.set_package(200, package);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.set_manifest(200, manifest("1.0.2", c.signature));
        // The trusted comment travels inside the manifest's signature, so the check can refuse the
        // release without the package. The install gives the same text.
        EXPECT_EQ(error_of(call("check_desktop_update")), c.error);
        EXPECT_EQ(error_of(call("install_desktop_update")), c.error);
        expect_untouched();
    }
    EXPECT_FALSE(held_reply);
}

// Only a folder that the application's own install made, as its marker says, is replaced.
TEST_F(DesktopUpdateTest, AFolderWithoutAValidInstallMarkerIsNeverReplaced) {
    // The release is valid in every respect, so what stops the install can only be the folder.
    publish("1.0.2", make_package(good_entries("1.0.2")));
    serve(config());
    const fs::path marker = app_dir / "tamwick-install.json";
    struct Case {
        std::string name;
        std::function<void()> change;
        std::string why;
    };
    // The first two cases expect the same reason: without a marker, it makes no difference what
    // else lies in the folder. In the third the marker is there, but its list is one name short.
    // Both lists in that message are sorted, although write_marker() puts "tamwick-desktop" first,
    // and the marker does not count itself.
    const std::vector<Case> cases = {
        {"no marker", [&] { fs::remove(marker); }, "there is no tamwick-install.json"},
        {"a build tree beside the executable",
         [&] {
             // Needed again here, because the end of the previous round put the marker back.
             fs::remove(marker);
             write_text(app_dir / "CMakeCache.txt", "# a build");
         },
         "there is no tamwick-install.json"},
        {"the folder holds more than the marker lists",
         [&] { write_text(app_dir / "other-program", "#!/bin/sh\n"); },
         "it lists [\"data.txt\",\"tamwick-desktop\"], the folder holds "
         "[\"data.txt\",\"other-program\",\"tamwick-desktop\"]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        // Taken after the change, since the fixture's picture no longer fits. The refused install
        // must leave even the altered folder as it was.
        const auto changed = picture_of(app_dir);
        const std::string error = error_of(call("install_desktop_update"));
        EXPECT_EQ(error, "the application's folder " + app_dir.string() +
                             " holds no valid install marker, so the update does not replace it: " +
                             c.why);
        EXPECT_EQ(picture_of(app_dir), changed);
        // Back as SetUp made it.
        fs::remove(app_dir / "CMakeCache.txt");
        // Removing a file that does not exist is no error for fs::remove, so the same clean-up
        // serves every case.
        fs::remove(app_dir / "other-program");
        // Written back in each round, also after the case that did not remove it.
        write_marker("user");
    }
    EXPECT_FALSE(held_reply);
}

// The system's package manager owns a Debian install: the update is offered, never installed.
TEST_F(DesktopUpdateTest, ADebianInstallIsLeftToThePackageManager) {
    // Only the kind of install differs from what SetUp wrote. The file list still fits the folder,
    // so the marker is valid and the kind alone decides.
    write_marker("debian");
    // The marker has just changed, so expect_untouched() needs a new picture to compare with.
    before = picture_of(app_dir);
    publish("1.0.2", make_package(good_entries("1.0.2")));
    serve(config());
    // The check does not depend on the kind of install, so the page still learns of the new
    // version.
    EXPECT_EQ(std::get<Json>(call("check_desktop_update"))["version"], "1.0.2");
    EXPECT_EQ(error_of(call("install_desktop_update")),
              "PACKAGE_MANAGER: this copy of the application is updated through the system's "
              "package manager");
    expect_untouched();
    // No package was even fetched.
    for (const auto& request : service.requests()) EXPECT_FALSE(request.starts_with("/package"));
}

}  // namespace
}  // namespace tamwick
