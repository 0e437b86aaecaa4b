// The opener and clipboard commands, driven through the router with recording platform seams:
// nothing is launched and the real clipboard is left alone.
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/permissions.h"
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
    Router router{app_capabilities()};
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

// Hostile links in scope: each is either rebuilt into exactly the text below or refused with
// the reason below, and nothing else reaches the system's handler.
TEST_F(OpenerPluginTest, HandsTheSystemOnlySafeLinks) {
    struct Case {
        const char* url;
        const char* opened;  // the exact text the system opener gets; null when refused
        const char* reason;  // the refusal's reason when refused
    };
    // Refused by the scope already: not one clean URI (blanks, control characters, bad escapes).
    const char* const kScope = "<scope>";
    const char* const kTelReason =
        "a telephone number holds only digits, a leading '+', spaces, '-', '.', '(' and ')'";
    const char* const kRecipient = "a recipient is not a plain mail address";
    const Case cases[] = {
        // mailto: fields that make a mail client attach a file are dropped, however spelt.
        {"mailto:a@example.com?attach=/home/u/.ssh/id_rsa", "mailto:a@example.com", nullptr},
        {"mailto:a@example.com?subject=Hi&ATTACH=/etc/passwd&body=x",
         "mailto:a@example.com?subject=Hi&body=x", nullptr},
        {"mailto:a@example.com?Attachment=%2Fhome%2Fu%2F.ssh%2Fid_rsa", "mailto:a@example.com",
         nullptr},
        {"mailto:a@example.com?attach%6Dent=/etc/shadow&Subject=%E9%97%B2%E7%BD%AE",
         "mailto:a@example.com?subject=%E9%97%B2%E7%BD%AE", nullptr},
        {"mailto:a@example.com?in-reply-to=x&X-Mailer=y&from=boss@example.com&cc=b@example.com",
         "mailto:a@example.com?cc=b@example.com", nullptr},
        {"mailto:a@example.com,b.c+d@example.org?bcc=e@example.net&body=line%0D%0Anext",
         "mailto:a@example.com,b.c+d@example.org?bcc=e@example.net&body=line%0D%0Anext", nullptr},
        {"mailto:a@example.com?subject=x%26attach%3D/etc/passwd",
         "mailto:a@example.com?subject=x%26attach%3D%2Fetc%2Fpasswd", nullptr},
        {"mailto:a@example.com#attach=/etc/passwd", "mailto:a@example.com", nullptr},
        // A recipient that hides a field, or a header broken into two.
        {"mailto:a@example.com%3Fattach%3D%2Fetc%2Fpasswd", nullptr, kRecipient},
        {"mailto:Boss%20%3Cboss@example.com%3E", nullptr, kRecipient},
        {"mailto:a@example.com?cc=b@example.com%0D%0ABcc:%20spy@example.com", nullptr, kRecipient},
        {"mailto:a@example.com?subject=Hi%0D%0AX-Attach:%20/etc/passwd", nullptr,
         "a field holds a control character"},
        {"mailto:a@example.com?body=%00", nullptr, kScope},
        {"mailto:a@example.com?subject=%G1", nullptr, kScope},
        // tel: a plain number only.
        {"tel:+86%20(138)%200013-8000", "tel:+86%20(138)%200013-8000", nullptr},
        {"tel:+86.138.0013.8000", "tel:+86.138.0013.8000", nullptr},
        {"tel:1-800-FLOWERS", nullptr, kTelReason},
        {"tel:13800138000;ext=12", nullptr, kTelReason},
        {"tel:13800138000,,1234", nullptr, kTelReason},
        {"tel:13800138000%00", nullptr, kScope},
        {"tel:13800138000%3Bext%3D12", nullptr, kTelReason},
        {"tel:138%2000%0A13", nullptr, kTelReason},
        {"tel:*21*13800138000%23", nullptr, kTelReason},
        {"tel:138+0013", nullptr, kTelReason},
        {"tel:+", nullptr, kTelReason},
        // Web addresses: the host must be the host it looks like.
        {"https://docs.example.com/terms?lang=ko#top", "https://docs.example.com/terms?lang=ko#top",
         nullptr},
        {"https://docs.example.com@evil.example/", nullptr, "it carries a user name"},
        {"http://user:pass@example.com/", nullptr, "it carries a user name"},
        {"https://evil.example\\@docs.example.com/", nullptr, "it holds a backslash"},
        {"https://docs.example.com\\.evil.example/", nullptr, "it holds a backslash"},
        {"https:///evil.example", nullptr, "it names no host"},
        {"http://exa%6Dple.com/", nullptr, "its host is malformed"},
        {"https://example.com:8x/", nullptr, kScope},
        {"https://example.com/\r\nSet-Cookie: a=b", nullptr, kScope},
        {"http://example.com/\n", nullptr, kScope},
        {"http://example.com:99999999999/", nullptr, kScope},
    };
    std::vector<std::string> expected_opened;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto answer = call(router, "plugin:opener|open_url", {{"url", c.url}});
        ASSERT_TRUE(answer);
        if (c.opened != nullptr) {
            EXPECT_EQ(error_of(*answer), "<not an error>");
            expected_opened.emplace_back(c.opened);
        } else if (c.reason == kScope) {
            EXPECT_EQ(error_of(*answer),
                      std::string("url not allowed on the configured scope: ") + c.url);
        } else {
            EXPECT_EQ(error_of(*answer),
                      std::string("link not opened, ") + c.reason + ": " + c.url);
        }
    }
    EXPECT_EQ(opener->opened, expected_opened);

    // Schemes beyond web, mail and telephone never get that far.
    for (const char* url : {"javascript:alert(1)", "file:///home/u/.ssh/id_rsa",
                            "data:text/html,<script>alert(1)</script>", "smb://evil.example/share",
                            "ssh://evil.example", "tamwick-helper://run?cmd=rm", "MAILTO:a@b.c",
                            " https://example.com/"}) {
        EXPECT_EQ(error_of(call(router, "plugin:opener|open_url", {{"url", url}})),
                  std::string("url not allowed on the configured scope: ") + url);
    }
    EXPECT_EQ(opener->opened, expected_opened);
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
    Router router{app_capabilities()};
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
