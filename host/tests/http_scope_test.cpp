// The HTTP scope against hostile URLs: each is refused as the page's own request and as a hop
// of a redirect from the service. The scope names the host localhost, so no other spelling of
// it (an address, an encoding, a lookalike) may pass.
#include "http_plugin_fixture.h"
#include "plugins/http/request_config.h"

namespace tamwick::testing_http {
namespace {

// A URL the page might send, and whether a redirect can carry it (header values cannot hold
// line breaks or NUL, so the server never sends those).
struct Hostile {
    std::string url;
    bool as_location = true;
};

std::vector<Hostile> hostile_urls(int port) {
    const std::string p = std::to_string(port);
    const std::string nul("\0", 1);
    return {
        // Other schemes.
        {"http://localhost:" + p + "/echo"},
        {"file:///etc/passwd"},
        {"data:text/plain,hello"},
        {"javascript:alert(1)"},
        {"ftp://localhost:" + p + "/echo"},
        {"wss://localhost:" + p + "/echo"},
        // Other ports, and ports out of range.
        {"https://localhost:" + std::to_string(port + 1) + "/echo"},
        {"https://localhost/echo"},
        {"https://localhost:65536/echo"},
        {"https://localhost:99999999999" + p + "/echo"},
        // Lookalike hosts.
        {"https://localhost.evil:" + p + "/echo"},
        {"https://localhost:" + p + ".evil.example/echo"},
        {"https://evil-localhost:" + p + "/echo"},
        {"https://localhost.:" + p + "/echo"},
        {"https://\xef\xbd\x8c\xef\xbd\x8f\xef\xbd\x83\xef\xbd\x81\xef\xbd\x8c\xef\xbd\x88"
         "\xef\xbd\x8f\xef\xbd\x93\xef\xbd\x94:" +
         p + "/echo"},  // fullwidth
        {"https://l\xd0\xbe"
         "calhost:" +
         p + "/echo"},                                // Cyrillic o
        {"https://xn--lcalhost-9wg:" + p + "/echo"},  // the same, as punycode
        // Encoded names, dots and slashes in the host.
        {"https://localhost%2eevil:" + p + "/echo"},
        {"https://localhost%2Eevil.example:" + p + "/echo"},
        {"https://evil.example%2flocalhost:" + p + "/echo"},
        // As a Location, libcurl resolves it to the service's own URL before it is checked.
        {"https://local%68ost:" + p + "/echo", false},
        {"https://localhost%00.evil:" + p + "/echo"},
        // User info and '@' tricks, backslashes.
        {"https://localhost:" + p + "@evil.example/echo"},
        {"https://evil.example@localhost:" + p + "/echo"},
        {"https://user:pw@localhost:" + p + "/echo"},
        {"https://localhost:" + p + "%40evil.example/echo"},
        {"https://localhost:" + p + "\\@evil.example/echo"},
        {"https://evil.example\\localhost:" + p + "/echo"},
        // Loopback by address: not the name the scope allows.
        {"https://127.0.0.1:" + p + "/echo"},
        {"https://2130706433:" + p + "/echo"},
        {"https://0x7f000001:" + p + "/echo"},
        {"https://0177.0.0.1:" + p + "/echo"},
        {"https://0x7f.0.0.1:" + p + "/echo"},
        {"https://127.1:" + p + "/echo"},
        {"https://[::1]:" + p + "/echo"},
        {"https://[::ffff:127.0.0.1]:" + p + "/echo"},
        // Control bytes and length.
        {"https://localhost:" + p + "/echo\r\nX-Injected: 1", false},
        {"https://local\thost:" + p + "/echo", false},
        {"https://localhost:" + p + "/echo" + nul + "@evil.example", false},
        {"https://localhost\x7f:" + p + "/echo"},
        // Too long for the redirect route's own URL as well.
        {"https://localhost:" + p + "/" + std::string(http::kMaxUrlLength, 'a'), false},
        // Not absolute.
        // As a Location, this one is the service itself (relative to the redirecting URL).
        {"//localhost:" + p + "/echo", false},
        {"localhost:" + p + "/echo"},
    };
}

TEST_F(HttpPluginTest, HostileUrlsAreRefusedAsRequestsAndAsRedirectHops) {
    const auto cases = hostile_urls(server_.port());
    ASSERT_GE(cases.size(), 30u);
    for (const auto& c : cases) {
        EXPECT_EQ(error_of(call("plugin:http|fetch", request(c.url))),
                  "url not allowed on the configured scope: " + c.url)
            << c.url;
        if (!c.as_location) continue;
        const std::string from =
            server_.url("/redirect-to?to=" + httplib::detail::encode_query_param(c.url));
        const std::string error = error_of(send(fetch(request(from))));
        const bool refused = (error.starts_with("url not allowed on the configured scope: ") &&
                              error.ends_with(" (redirected from " + from + ")")) ||
                             error == "redirect 302 without a usable location";
        EXPECT_TRUE(refused) << c.url << ": " << error;
    }
    // The service itself is still reached, under any spelling of its own origin.
    EXPECT_EQ(
        echo_of(head_of("https://LocalHost:" + std::to_string(server_.port()) + "/echo"))["method"],
        "GET");
}

}  // namespace
}  // namespace tamwick::testing_http
