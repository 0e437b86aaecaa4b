// The static capability table and the URL scopes handed to the plugins.
#include "app/permissions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "build_config.h"
#include "plugins/http/request_config.h"
#include "shell/command_names.h"

namespace tamwick {
namespace {

// The names are compared as sets, so their order and any repeats in the table do not matter, but
// one name too many or too few fails. A new plugin command on the page needs an edit here as well
// as in the table.
TEST(PermissionsTest, MainWindowHoldsExactlyThePluginCommandsThePageUses) {
    const CapabilityTable& table = app_capabilities();
    std::set<std::string> granted;
    for (const Capability& capability : table.capabilities) {
        // The union built below no longer tells who holds a command, so each entry is first pinned
        // to local content and to the window "main" alone.
        EXPECT_TRUE(capability.local_only) << capability.identifier;
        EXPECT_EQ(capability.windows, std::vector<std::string>{"main"}) << capability.identifier;
        granted.insert(capability.commands.begin(), capability.commands.end());
    }
    EXPECT_EQ(granted, (std::set<std::string>{
                           "plugin:http|fetch",
                           "plugin:http|fetch_send",
                           "plugin:http|fetch_read_body",
                           "plugin:http|fetch_cancel",
                           "plugin:http|fetch_cancel_body",
                           "plugin:opener|open_url",
                           "plugin:opener|reveal_item_in_dir",
                           "plugin:clipboard-manager|write_text",
                       }));
    // Host commands stand in a list apart from the capabilities and carry no window label there,
    // so only their names can be compared here.
    EXPECT_EQ(std::set<std::string>(table.host_commands.begin(), table.host_commands.end()),
              (std::set<std::string>{"load_auth_session", "save_auth_session", "clear_auth_session",
                                     "check_desktop_update", "install_desktop_update"}));
}

// The host's one list of names (command_names.json, which the bridge's script and the page's
// HostCommand read as well) and its table hold the same commands.
TEST(PermissionsTest, TableGrantsEveryCommandOfTheOneListAndNothingElse) {
    const CapabilityTable& table = app_capabilities();
    std::set<std::string> in_table(table.host_commands.begin(), table.host_commands.end());
    for (const Capability& capability : table.capabilities) {
        in_table.insert(capability.commands.begin(), capability.commands.end());
    }
    // Equality of the two sets works both ways: it catches a listed command that was never granted
    // and a granted one that is missing from the list.
    const std::set<std::string> listed(std::begin(commands::kAll), std::end(commands::kAll));
    EXPECT_EQ(in_table, listed);
}

struct ScopeCase {
    std::string url;
    bool allowed;
};

TEST(PermissionsTest, OpenerScopeAllowsWebMailAndTelephoneAddressesOnly) {
    const OpenerScope scope = app_opener_scope();
    // The explicit length of 21 keeps the NUL in its case: the address before it has 20
    // characters, and a plain C string would end there, so the NUL would go untested.
    const std::vector<ScopeCase> cases = {
        {"https://docs.example.com/terms?lang=ko#top", true},
        {"http://example.com", true},
        {"mailto:help@example.com", true},
        {"tel:+8613800000000", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"tamwick://localhost/index.html", false},
        {"ftp://example.com/file", false},
        {"smb://server/share", false},
        {"HTTPS://EXAMPLE.COM", false},  // the page sends the normalised, lower-case scheme
        {"https://exa mple.com/", false},
        {std::string("https://example.com/\0x", 21), false},
        {"https://example.com/\n", false},
        {"", false},
        {"https", false},
    };
    for (const ScopeCase& c : cases) {
        EXPECT_EQ(scope.allows(c.url), c.allowed) << c.url;
    }
}

// The scope the host hands the HTTP plugin at start-up, checked the way the plugin checks
// every request and every redirect hop.
TEST(PermissionsTest, HttpScopeIsEveryPathOnTheServiceOriginOverHttps) {
    const HttpScope scope = app_http_scope();
    const std::string origin = build::kServiceOrigin;
    ASSERT_EQ(scope.urls.allow, std::vector<std::string>{origin + "/**"});
    EXPECT_TRUE(scope.urls.deny.empty());
    const std::vector<ScopeCase> cases = {
        {origin + "/v1/items/items_list?page=1", true},
        {origin + "/", true},
        {origin, true},  // read as the origin's root, "/"
        {origin + "/app/desktop/linux/update.json", true},
        {"HTTPS" + origin.substr(5) + "/v1", true},  // the scheme's case does not matter
        {origin + ".evil.example/v1", false},
        {origin + "@evil.example/v1", false},
        {"https://user@" + origin.substr(8) + "/v1", false},
        {"http" + origin.substr(5) + "/v1", false},
        {"https://evil.example/" + origin, false},
        {"https://evil.example/?" + origin, false},
        {"not a url", false},
    };
    for (const ScopeCase& c : cases) {
        EXPECT_EQ(http::scoped_url(scope, c.url).has_value(), c.allowed) << c.url;
    }
}

TEST(PermissionsTest, DenyPatternsWinOverAllowPatterns) {
    // The allow pattern matches both addresses below, since a star also runs across slashes, so
    // the refusal of the second can come only from the deny list.
    const UrlScope scope{.allow = {"https://*"}, .deny = {"https://blocked.example/*"}};
    EXPECT_TRUE(scope.allows("https://open.example/a"));
    EXPECT_FALSE(scope.allows("https://blocked.example/a"));
}

TEST(PermissionsTest, GlobStarsMatchAnyRunOfCharacters) {
    EXPECT_TRUE(glob_match("a*c", "ac"));
    EXPECT_TRUE(glob_match("a*c", "abbbc"));
    EXPECT_TRUE(glob_match("a**", "a/b/c"));
    // The first "b" of the pattern can take the first "b" of the text, but the last one has to
    // land on the final "b", so the second star must grow over "xby" and not settle for the
    // nearest match.
    EXPECT_TRUE(glob_match("*b*b", "abxbyb"));
    // A pattern has to cover the whole text: "a*c" fits "abc", and the "d" left over makes it
    // fail.
    EXPECT_FALSE(glob_match("a*c", "abcd"));
    EXPECT_FALSE(glob_match("abc", "ab"));
    EXPECT_FALSE(glob_match("", "a"));
    // Long inputs stay fast: one backtrack point, no recursion.
    EXPECT_FALSE(glob_match("*a*a*a*a*a*b", std::string(20000, 'a')));
}

}  // namespace
}  // namespace tamwick
