// The opener and clipboard commands, driven through the router with recording platform seams:
// nothing is launched and the real clipboard is left alone.
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "host_test_support.h"
#include "plugins/clipboard/clipboard_plugin.h"
#include "plugins/opener/opener_plugin.h"

namespace tamwick {
namespace {

class RecordingClipboard final : public ClipboardWriter {
  public:
    Status write_text(const std::string& text) override {
        written.push_back(text);
        return failure;
    }
    std::vector<std::string> written;
    Status failure;
};

using testing::error_of;
using testing::RecordingOpener;

std::optional<CommandResult> call(const Router& router, const std::string& command,
                                  const Json& args) {
    return testing::call_on_main_loop(router, command, args);
}

class OpenerPluginTest : public ::testing::Test {
  protected:
    OpenerPluginTest() { register_opener_plugin(router, opener, app_opener_scope()); }
    Router router;
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
};

TEST_F(OpenerPluginTest, OpensAddressesInScopeWithTheSystemHandler) {
    for (const char* url :
         {"https://docs.example.com/privacy", "mailto:help@example.com", "tel:+8613800000000"}) {
        auto answer = call(router, "plugin:opener|open_url", {{"url", url}});
        ASSERT_TRUE(answer) << url;
        EXPECT_EQ(std::get<Json>(*answer), Json(nullptr)) << url;
    }
    EXPECT_EQ(opener->opened,
              (std::vector<std::string>{"https://docs.example.com/privacy",
                                        "mailto:help@example.com", "tel:+8613800000000"}));
}

TEST_F(OpenerPluginTest, RefusesAddressesOutsideTheScopeWithoutOpeningThem) {
    for (const char* url : {"file:///etc/passwd", "tamwick://localhost/", "ssh://host"}) {
        EXPECT_EQ(error_of(call(router, "plugin:opener|open_url", {{"url", url}})),
                  std::string("url not allowed on the configured scope: ") + url);
    }
    EXPECT_TRUE(opener->opened.empty());
}

TEST_F(OpenerPluginTest, RefusesAChosenApplicationAndPassesTheSystemsFailureOn) {
    EXPECT_EQ(error_of(call(router, "plugin:opener|open_url",
                            {{"url", "https://a.example"}, {"with", "/usr/bin/xterm"}})),
              "opening with a chosen application is not supported");
    EXPECT_TRUE(opener->opened.empty());

    opener->failure = Error{"no application handles tel"};
    EXPECT_EQ(error_of(call(router, "plugin:opener|open_url", {{"url", "tel:123"}})),
              "no application handles tel");
}

TEST_F(OpenerPluginTest, RevealItemInDirIsGrantedButNotServed) {
    EXPECT_EQ(error_of(call(router, "plugin:opener|reveal_item_in_dir", {{"path", "/tmp"}})),
              "command plugin:opener|reveal_item_in_dir not found");
    EXPECT_TRUE(opener->opened.empty());
}

TEST(ClipboardPluginTest, WritesTheTextAndReportsFailures) {
    Router router;
    auto clipboard = std::make_shared<RecordingClipboard>();
    register_clipboard_plugin(router, clipboard);

    auto answer = call(router, "plugin:clipboard-manager|write_text",
                       {{"text", "闲置 자전거 https://x.example/i/7"}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(std::get<Json>(*answer), Json(nullptr));
    EXPECT_EQ(clipboard->written, std::vector<std::string>{"闲置 자전거 https://x.example/i/7"});

    clipboard->failure = Error{"no display to hold the clipboard"};
    EXPECT_EQ(error_of(call(router, "plugin:clipboard-manager|write_text", {{"text", "a"}})),
              "no display to hold the clipboard");
    // Reading stays out of reach, served or not.
    EXPECT_EQ(error_of(call(router, "plugin:clipboard-manager|read_text", Json::object()))
                  .rfind("plugin:clipboard-manager|read_text not allowed", 0),
              0u);
}

}  // namespace
}  // namespace tamwick
