/*
 * Checks the content security policy text, the wss form of an origin and the fixed settings for
 * identity, window and updater. The first two policy tests pass their own origins to
 * build_content_security_policy, so their results do not depend on the build; the third takes the
 * build's values.
 */
#include <gtest/gtest.h>

#include "app/config.h"
#include "build_config.h"

namespace tamwick::config {
namespace {

TEST(ContentSecurityPolicy, SixDirectivesInOrderWithTheServiceOrigin) {
    const std::string policy = build_content_security_policy(
        {"https://api.example.test:8443", "http://ipc.localhost", "http://asset.localhost", {}});
    EXPECT_EQ(policy,
              "default-src 'self'; "
              "connect-src 'self' ipc: http://ipc.localhost https://api.example.test:8443 "
              "wss://api.example.test:8443; "
              "img-src 'self' asset: http://asset.localhost https: data: blob:; "
              "media-src 'self' asset: http://asset.localhost https: blob:; "
              "style-src 'self' 'unsafe-inline'; "
              "font-src 'self' data:");
}

TEST(ContentSecurityPolicy, ShellScriptSourcesGoToDefaultSrcOnly) {
    const std::string policy = build_content_security_policy(
        {"https://s.test", "http://i", "http://a", {"'sha256-abc='"}});
    // The text up to the first semicolon is the whole default-src directive, since that one comes
    // first.
    EXPECT_EQ(policy.substr(0, policy.find(';')), "default-src 'self' 'sha256-abc='");
    // With the hash found above, first and last match coincide only if it appears once, so no
    // other directive received it.
    EXPECT_EQ(policy.find("sha256"), policy.rfind("sha256"));
}

TEST(ContentSecurityPolicy, ThisBuildNamesItsServiceOriginOverHttpsAndWss) {
    const std::string policy = content_security_policy();
    const std::string origin = build::kServiceOrigin;
    // The closing semicolon is part of the search, so an extra source after the wss origin fails
    // the test.
    const std::string connect = "connect-src 'self' ipc: " + std::string(kIpcEndpoint) + " " +
                                origin + " " + secure_websocket_origin(origin) + ";";
    EXPECT_NE(policy.find(connect), std::string::npos) << policy;
    // Without script-src, browsers apply default-src to scripts, which is where the shell's script
    // hashes go.
    EXPECT_EQ(policy.find("script-src"), std::string::npos);
}

TEST(ContentSecurityPolicy, WebSocketOriginSwapsOnlyTheScheme) {
    EXPECT_EQ(secure_websocket_origin("https://localhost:8443"), "wss://localhost:8443");
    // The host also begins with https, which catches a replacement of more than the leading
    // scheme.
    EXPECT_EQ(secure_websocket_origin("https://https.example"), "wss://https.example");
    EXPECT_EQ(secure_websocket_origin("http://plain"), "http://plain");
}

TEST(StaticConfiguration, IdentityAndWindowAreTheShippedOnes) {
    // The literal, not the build constant it came from: a wrong project version must fail here
    // (update checks compare against it). A build for another version sets TAMWICK_VERSION.
    EXPECT_EQ(std::string(TAMWICK_PROJECT_VERSION), "1.0.1");
    EXPECT_EQ(identity().version, std::string(build::kVersion));
    EXPECT_EQ(identity().identifier, "com.tamwick.desktop");
    EXPECT_EQ(main_window().url, "tamwick://localhost/index.html");
    EXPECT_EQ(page_origin(), "tamwick://localhost");
}

TEST(StaticConfiguration, TheUpdaterHasTheEndpointAndThePublicKeyOnly) {
    EXPECT_EQ(updater_settings().endpoint,
              std::string(build::kServiceOrigin) + "/app/desktop/linux/update.json");
    EXPECT_EQ(updater_settings().public_key, std::string(build::kUpdaterPubkey));
    EXPECT_FALSE(updater_settings().public_key.empty());
}

}  // namespace
}  // namespace tamwick::config
