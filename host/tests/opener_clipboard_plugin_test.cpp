// The opener and clipboard commands, driven through the router with recording platform seams:
// nothing is launched and the real clipboard is left alone.
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "plugins/clipboard/clipboard_plugin.h"
#include "plugins/opener/opener_plugin.h"

namespace tamwick {
namespace {

class RecordingOpener final : public UrlOpener {
  public:
    void open(const std::string& url, Done done) override {
        opened.push_back(url);
        done(failure);
    }
    std::vector<std::string> opened;
    std::optional<std::string> failure;
};

class RecordingClipboard final : public ClipboardWriter {
  public:
    std::optional<std::string> write_text(const std::string& text) override {
        written.push_back(text);
        return failure;
    }
    std::vector<std::string> written;
    std::optional<std::string> failure;
};

// Dispatches from the main window and waits for the answer, turning the main loop meanwhile
// (the plugins hop to the main thread when called from outside it).
std::optional<CommandResult> call(const Router& router, const std::string& command,
                                  const Json& args) {
    std::optional<CommandResult> answer;
    int answers = 0;
    router.dispatch(command, args, Caller{1, "main", "tamwick://localhost", true},
                    [&](CommandResult result) {
                        ++answers;
                        answer = std::move(result);
                    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!answer && std::chrono::steady_clock::now() < deadline) {
        g_main_context_iteration(nullptr, FALSE);
    }
    EXPECT_LE(answers, 1);
    return answer;
}

std::string error_of(const std::optional<CommandResult>& answer) {
    if (!answer) return "<no answer>";
    const auto* error = std::get_if<CommandError>(&*answer);
    return error != nullptr ? error->message : "<not an error>";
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

    opener->failure = "no application handles tel";
    EXPECT_EQ(error_of(call(router, "plugin:opener|open_url", {{"url", "tel:123"}})),
              "no application handles tel");
}

TEST_F(OpenerPluginTest, RevealItemInDirIsNotServed) {
    EXPECT_EQ(error_of(call(router, "plugin:opener|reveal_item_in_dir", {{"path", "/tmp"}})),
              "command plugin:opener|reveal_item_in_dir not found");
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

    clipboard->failure = "no display to hold the clipboard";
    EXPECT_EQ(error_of(call(router, "plugin:clipboard-manager|write_text", {{"text", "a"}})),
              "no display to hold the clipboard");
    // Reading stays out of reach, served or not.
    EXPECT_NE(error_of(call(router, "plugin:clipboard-manager|read_text", Json::object()))
                  .find("not allowed"),
              std::string::npos);
}

}  // namespace
}  // namespace tamwick
