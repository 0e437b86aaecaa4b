// The updater's downloads have an end, against a local HTTPS server that drips its answer, and
// the host runs one install at a time, on the update work's own thread.
#include "plugins/updater/update_download.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <string>

#include "commands/desktop_update.h"
#include "core/error_texts.h"
#include "drip_server.h"
#include "host_test_support.h"
#include "plugins/http/ca_bundle.h"
#include "plugins/updater/updater_plugin.h"
#include "shell/worker_pool.h"
#include "update_fixture.h"

namespace tamwick {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::error_of;
using testing::main_window_caller;
using testing::PendingCall;
using testing_update::DripServer;

const std::string kDevDir = TAMWICK_DEV_DIR;

TEST(UpdateDownloadTest, ADownloadEndsAtItsTimeLimitOrBelowItsMinimumSpeed) {
    struct Case {
        const char* name;
        DripServer::Pace pace;
        updater::TransferLimits limits;
        std::string expected;  // the error, or "" for the whole body
    };
    const Case cases[] = {
        // About 50 KiB/s, far above the old one byte a second, yet below the minimum.
        {"slower than the minimum",
         {1024, 20ms, 0},
         {60s, 1024 * 1024, 300ms},
         errors::download_failed(errors::download_too_slow(1024 * 1024, 300))},
        // Fast enough, but without end.
        {"past the time limit",
         {16 * 1024, 5ms, 0},
         {700ms, 1, 60s},
         errors::download_failed(errors::download_too_long(700))},
        {"within both", {1024, 5ms, 20}, {60s, 1, 60s}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared first, so that the server goes first and ends a download that has none.
        std::future<Result<updater::Download>> done;
        DripServer server;
        server.set_pace(c.pace);
        const updater::DownloadSettings settings{
            .ca_bundle = http::ca_bundle_with(kDevDir + "/sandbox-ca.crt"),
            .user_agent = "test",
            .max_bytes = 64 * 1024 * 1024,
            .limits = c.limits,
        };
        done = std::async(std::launch::async, [&] {
            return updater::download(server.url("/drip"), "application/octet-stream", settings);
        });
        // Without an end the download would outlast this.
        ASSERT_EQ(done.wait_for(20s), std::future_status::ready);
        const auto got = done.get();
        if (c.expected.empty()) {
            ASSERT_TRUE(std::holds_alternative<updater::Download>(got))
                << std::get<Error>(got).message;
            EXPECT_EQ(std::get<updater::Download>(got).status, 200);
            EXPECT_EQ(std::get<updater::Download>(got).body.size(), 20u * 1024);
        } else {
            ASSERT_TRUE(std::holds_alternative<Error>(got));
            EXPECT_EQ(std::get<Error>(got).message, c.expected);
        }
    }
}

// The update commands against an endpoint that holds its answer until released.
class OneInstallTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(app_dir);
        testing_update::write_text(app_dir / "tamwick-desktop", "#!/bin/sh\necho 1.0.1\n");
        router = std::make_unique<Router>(app_capabilities());
        register_desktop_update(*router, update_jobs,
                                std::make_shared<updater::Updater>(updater::UpdaterConfig{
                                    .endpoint = server.url("/update.json"),
                                    .public_key = keys.public_key_setting(),
                                    .current_version = "1.0.1",
                                    .extra_ca_file = kDevDir + "/sandbox-ca.crt",
                                    .executable = app_dir / "tamwick-desktop",
                                }),
                                [](Reply) { ADD_FAILURE() << "nothing is installed"; });
    }

    void dispatch(const char* command, PendingCall& call) {
        router->dispatch(command, Json::object(), main_window_caller(), call.reply());
    }

    DripServer server;
    testing_update::MinisignKeys keys;
    testing_update::TempDir root;
    const fs::path app_dir = root.path() / "tamwick";
    WorkerPool update_jobs{2};
    std::unique_ptr<Router> router;
};

TEST_F(OneInstallTest, ASecondInstallWhileOneRunsIsRefusedAtOnce) {
    PendingCall first;
    dispatch("install_desktop_update", first);
    ASSERT_TRUE(server.wait_for_held_requests(1));

    // A reloaded page asks again: refused without waiting for the first.
    PendingCall second;
    dispatch("install_desktop_update", second);
    EXPECT_EQ(error_of(second.get(5s)), errors::kUpdateInstallRunning);

    server.release();
    const CommandResult answer = first.get();
    ASSERT_TRUE(std::holds_alternative<Json>(answer)) << error_of(answer);
    EXPECT_EQ(std::get<Json>(answer), Json(nullptr));
    // Once the first has ended, an install may start again.
    PendingCall third;
    dispatch("install_desktop_update", third);
    const CommandResult again = third.get();
    ASSERT_TRUE(std::holds_alternative<Json>(again)) << error_of(again);
    EXPECT_EQ(std::get<Json>(again), Json(nullptr));
}

}  // namespace
}  // namespace tamwick
