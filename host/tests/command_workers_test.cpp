// Where the commands that wait on the network run, wired as start-up wires them: an update
// server that does not answer holds the update's work, never the page's requests.
#include "app/command_workers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/permissions.h"
#include "drip_server.h"
#include "host_test_support.h"
#include "http_plugin_fixture.h"
#include "update_fixture.h"

namespace tamwick {
namespace {

using namespace std::chrono_literals;
using testing::error_of;
using testing::PendingCall;

class CommandWorkersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        workers.add_desktop_update(
            router,
            std::make_shared<updater::Updater>(updater::UpdaterConfig{
                .endpoint = update_server.url("/update.json"),
                .public_key = keys.public_key_setting(),
                .current_version = "1.0.1",
                .extra_ca_file = testing_http::kDevDir + "/sandbox-ca.crt",
                // The hold ends when the test releases it, never at the updater's own limits.
                .manifest_transfer = {10min, 1, 10min},
            }),
            [](Reply) { ADD_FAILURE() << "nothing is installed"; });
    }
    // Whatever the test's outcome, the update's thread can then finish its work.
    void TearDown() override { update_server.release(); }

    void dispatch(const std::string& command, const Json& args, PendingCall& pending) {
        router.dispatch(command, args, testing_http::main_window(), pending.reply());
    }
    CommandResult call(const std::string& command, const Json& args) {
        PendingCall pending;
        dispatch(command, args, pending);
        return pending.get(10s);
    }

    testing_http::TestServer page_server;
    testing_update::DripServer update_server;
    testing_update::MinisignKeys keys;
    testing_update::TempDir data;
    Router router{app_capabilities()};
    CommandWorkers workers;
    HttpPlugin http = workers.http_plugin(
        router,
        HttpPluginConfig{http_scope_for_origin(page_server.origin()), data.path() / ".cookies",
                         testing_http::kPageOrigin, testing_http::kDevDir + "/sandbox-ca.crt"});
};

// As many update checks as the page has workers, all held by the update server: on the page's
// workers they would take every one, and the page's request would wait as long as the server.
TEST_F(CommandWorkersTest, AnUpdateServerThatDoesNotAnswerNeverHoldsThePagesRequests) {
    std::vector<PendingCall> checks(CommandWorkers::kPageThreads);
    for (PendingCall& check : checks) dispatch("check_desktop_update", Json::object(), check);
    ASSERT_TRUE(update_server.wait_for_held_requests(1));

    // A request of the page, from start to end, while the checks are held.
    const CommandResult id = call("plugin:http|fetch", {{"clientConfig",
                                                         {{"method", "GET"},
                                                          {"url", page_server.url("/echo")},
                                                          {"headers", Json::array()},
                                                          {"data", nullptr}}}});
    ASSERT_TRUE(std::holds_alternative<Json>(id)) << error_of(id);
    const CommandResult head = call("plugin:http|fetch_send", {{"rid", std::get<Json>(id)}});
    ASSERT_TRUE(std::holds_alternative<Json>(head)) << error_of(head);
    EXPECT_EQ(std::get<Json>(head).at("status"), 200);
    std::string body;
    for (;;) {
        const CommandResult frame =
            call("plugin:http|fetch_read_body", {{"rid", std::get<Json>(head).at("rid")}});
        ASSERT_TRUE(std::holds_alternative<Bytes>(frame)) << error_of(frame);
        const Bytes& bytes = std::get<Bytes>(frame);
        ASSERT_FALSE(bytes.empty());
        if (bytes.back() == 1) break;  // the end
        body.append(bytes.begin(), bytes.end() - 1);
    }
    EXPECT_EQ(Json::parse(body).at("method"), "GET");

    // All of it while the update server held on: no check has been answered yet.
    for (const PendingCall& check : checks) EXPECT_FALSE(check.answered());
    update_server.release();
    for (PendingCall& check : checks) {
        const CommandResult answer = check.get(10s);
        ASSERT_TRUE(std::holds_alternative<Json>(answer)) << error_of(answer);
        EXPECT_EQ(std::get<Json>(answer), Json(nullptr));
    }
}

}  // namespace
}  // namespace tamwick
