/*
 * Tests how a request path on the app scheme becomes an answer: resolve_asset_key picks a table
 * key, percent_decode and content_type_for handle the text, and serve_asset returns a file or an
 * Error. scheme_answer returns a servable answer in both cases, with a fixed page and a status for
 * a failure. The fixture runs the serving tests on a small table made afresh for each of them; the
 * last test walks the table generated by the build.
 */
#include "shell/app_scheme.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "asset_fixture.h"

namespace tamwick {
namespace {

TEST(AppSchemeResolve, PathsResolveThroughTheFallbacksInOrder) {
    // std::less<> lets count take a string_view without building a string. The keys overlap: /docs
    // exists beside /docs.html, and /deep/x.html beside /deep/x/index.html, so a wrong order of
    // fallbacks gives a different key.
    const std::set<std::string, std::less<>> keys = {
        "/index.html",       "/assets/app.js", "/docs.html",   "/docs",
        "/guide/index.html", "/a b.txt",       "/deep/x.html", "/deep/x/index.html"};
    const auto exists = [&](std::string_view k) { return keys.count(k) > 0; };
    struct Case {
        const char* path;
        const char* key;  // nullptr: refused
    };
    // Take /guide: neither /guide nor /guide.html is a key, so /guide/index.html is chosen. /mall
    // matches none of its three forms and gets /index.html, whereas a path that climbs is refused
    // and gets no fallback.
    const Case cases[] = {
        {"", "/index.html"},
        {"/", "/index.html"},
        {"/index.html", "/index.html"},
        {"/assets/app.js", "/assets/app.js"},
        {"/assets/app.js/", "/assets/app.js"},  // one trailing slash dropped
        {"/docs", "/docs"},                     // the name itself wins over name.html
        {"/deep/x", "/deep/x.html"},            // name.html wins over name/index.html
        {"/guide", "/guide/index.html"},
        {"/guide/", "/guide/index.html"},
        {"/mall", "/index.html"},  // a route-like path falls back to the document
        {"/assets/missing.js", "/index.html"},
        {"/a%20b.txt", "/a b.txt"},
        {"/assets/%61pp.js", "/assets/app.js"},
        {"//", "/index.html"},
        {"/../etc/passwd", nullptr},
        {"/assets/..", nullptr},
        {"/assets/%2e%2E/index.html", nullptr},  // decoded before the check
        {"/x%00.html", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto key = resolve_asset_key(c.path, exists);
        if (c.key) {
            ASSERT_TRUE(key.has_value());
            EXPECT_EQ(*key, c.key);
        } else {
            EXPECT_FALSE(key.has_value());
        }
    }
}

TEST(AppSchemeResolve, NothingWhenEvenTheDocumentIsMissing) {
    // The lookup denies each key, the fallback document included, so the result is empty instead
    // of a key that cannot be served.
    EXPECT_FALSE(resolve_asset_key("/x", [](std::string_view) { return false; }).has_value());
}

TEST(AppSchemeResolve, DotsInsideNamesAreNotClimbing) {
    // Only a whole segment of two dots climbs; here the dots are part of the segments a..b and
    // ..c. The lookup knows just this key, so it must come through unchanged.
    auto key = resolve_asset_key("/a..b/..c", [](std::string_view k) { return k == "/a..b/..c"; });
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(*key, "/a..b/..c");
}

TEST(AppSchemePercentDecode, KeepsMalformedEscapes) {
    // Hex digits work in either case: %2f is a slash, and the last three escapes give the UTF-8
    // bytes of one character.
    EXPECT_EQ(percent_decode("%41%2f%E4%B8%AD"), "A/\xE4\xB8\xAD");
    EXPECT_EQ(percent_decode("100%"), "100%");
    // An escape needs two hex digits: one cut short by the end of the text, or holding a letter
    // past f, stays as written.
    EXPECT_EQ(percent_decode("%4"), "%4");
    EXPECT_EQ(percent_decode("%zz%4g"), "%zz%4g");
}

TEST(AppSchemeContentType, ByKind) {
    // The kind comes from the extension of the last segment: in /dir.js/file the .js belongs to a
    // directory, so the generic type applies.
    const std::pair<const char*, const char*> cases[] = {
        {"/index.html", "text/html"},
        {"/assets/index-6cjYa3Bz.js", "text/javascript"},
        {"/assets/index-B4ZMBEtV.css", "text/css"},
        {"/assets/tamwick-logo-BFZOeaur.png", "image/png"},
        {"/favicon.svg", "image/svg+xml"},
        {"/data.json", "application/json"},
        {"/font.woff2", "font/woff2"},
        {"/photo.jpeg", "image/jpeg"},
        {"/blob", "application/octet-stream"},
        {"/.html", "application/octet-stream"},  // a bare extension is not a kind
        {"/dir.js/file", "application/octet-stream"},
    };
    for (const auto& [key, type] : cases) {
        EXPECT_EQ(content_type_for(key), type) << key;
    }
}

class ServeAssetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        table_.add("/index.html", kDocument);
        table_.add("/assets/app.js", "console.log('hi')");
        table_.add("/empty.txt", "");
        // These five bytes are not valid compressed data, so serving this key fails with 500,
        // which the failure tests rely on.
        table_.add_raw("/broken.css", {1, 2, 3, 4, 5}, 100);
    }
    static std::string text(const ServedAsset& a) {
        return std::string(a.body.begin(), a.body.end());
    }
    static const std::string* header(const ServedAsset& a, std::string_view name) {
        // Gives the first header whose name matches exactly, or nullptr. The pointer is into the
        // asset, so the asset must outlive it.
        for (const auto& [n, v] : a.headers) {
            if (n == name) return &v;
        }
        return nullptr;
    }

    static constexpr const char* kDocument = "<!doctype html><html><body>app</body></html>";
    static constexpr const char* kPolicy = "default-src 'self'";
    testing::AssetTable table_;
};

TEST_F(ServeAssetTest, FilesAreServedWithTheirKind) {
    auto doc = serve_asset("/", table_.span(), kPolicy);
    ASSERT_TRUE(std::holds_alternative<ServedAsset>(doc));
    const auto& html = std::get<ServedAsset>(doc);
    EXPECT_EQ(html.key, "/index.html");
    EXPECT_EQ(text(html), kDocument);
    EXPECT_EQ(*header(html, "Content-Type"), "text/html");

    auto js = serve_asset("/assets/app.js", table_.span(), kPolicy);
    ASSERT_TRUE(std::holds_alternative<ServedAsset>(js));
    EXPECT_EQ(text(std::get<ServedAsset>(js)), "console.log('hi')");
    EXPECT_EQ(*header(std::get<ServedAsset>(js), "Content-Type"), "text/javascript");
}

// Every answer of the scheme, files and failures alike, carries the policy and nosniff; a
// failure is our fixed page with its status and nothing of the request in it.
TEST_F(ServeAssetTest, EveryAnswerCarriesThePolicyAndFailuresEchoNothing) {
    // Added to this test's own table; GoogleTest builds a new fixture for each test, so the others
    // do not see these files.
    table_.add("/icon.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    table_.add("/assets/style.css", "body{}");
    table_.add("/assets/logo.png", "\x89PNG");
    struct Case {
        const char* path;
        int status;
        const char* type;
    };
    const Case cases[] = {
        {"/index.html", 200, "text/html"},
        {"/icon.svg", 200, "image/svg+xml"},
        {"/assets/app.js", 200, "text/javascript"},
        {"/assets/style.css", 200, "text/css"},
        {"/assets/logo.png", 200, "image/png"},
        {"/%2e%2e/<script>alert(1)</script>", 400, "text/html"},
        {"/broken.css", 500, "text/html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const ServedAsset answer = scheme_answer(c.path, table_.span(), kPolicy);
        EXPECT_EQ(answer.status, c.status);
        ASSERT_NE(header(answer, "Content-Type"), nullptr);
        EXPECT_EQ(*header(answer, "Content-Type"), c.type);
        ASSERT_NE(header(answer, "Content-Security-Policy"), nullptr);
        EXPECT_EQ(*header(answer, "Content-Security-Policy"), kPolicy);
        ASSERT_NE(header(answer, "X-Content-Type-Options"), nullptr);
        EXPECT_EQ(*header(answer, "X-Content-Type-Options"), "nosniff");
        if (c.status != 200) {
            EXPECT_EQ(text(answer), kSchemeErrorPage);
            // Each failing path above holds one of these words, script or broken, so a page that
            // echoed the path would be caught.
            EXPECT_EQ(text(answer).find("script"), std::string::npos);
            EXPECT_EQ(text(answer).find("broken"), std::string::npos);
        }
    }
    // Nothing to serve at all: still the fixed page, never the path.
    const ServedAsset missing =
        scheme_answer("/<img src=x onerror=alert(1)>", std::span<const EmbeddedAsset>{}, kPolicy);
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(text(missing), kSchemeErrorPage);
    EXPECT_EQ(*header(missing, "X-Content-Type-Options"), "nosniff");
}

TEST_F(ServeAssetTest, UnknownPathsServeTheDocumentWithThePolicy) {
    auto res = serve_asset("/orders/42", table_.span(), kPolicy);
    ASSERT_TRUE(std::holds_alternative<ServedAsset>(res));
    EXPECT_EQ(std::get<ServedAsset>(res).key, "/index.html");
    EXPECT_NE(header(std::get<ServedAsset>(res), "Content-Security-Policy"), nullptr);
}

TEST_F(ServeAssetTest, EmptyFileDecompressesToNothing) {
    auto res = serve_asset("/empty.txt", table_.span(), kPolicy);
    ASSERT_TRUE(std::holds_alternative<ServedAsset>(res));
    EXPECT_TRUE(std::get<ServedAsset>(res).body.empty());
}

TEST_F(ServeAssetTest, FailuresAreErrorsNotCrashes) {
    // The path is refused after decoding, %2e%2e being two dots, and the message must not quote
    // it.
    auto refused = serve_asset("/%2e%2e/secret", table_.span(), kPolicy);
    ASSERT_TRUE(std::holds_alternative<Error>(refused));
    EXPECT_EQ(std::get<Error>(refused).code, 400);
    EXPECT_EQ(std::get<Error>(refused).message.find("secret"), std::string::npos);

    auto corrupt = serve_asset("/broken.css", table_.span(), kPolicy);
    ASSERT_TRUE(std::holds_alternative<Error>(corrupt));
    EXPECT_EQ(std::get<Error>(corrupt).code, 500);

    // With an empty table even the fallback to /index.html finds nothing, which is a 404; a known
    // key with bad data is the 500 above.
    auto missing = serve_asset("/x", std::span<const EmbeddedAsset>{}, kPolicy);
    ASSERT_TRUE(std::holds_alternative<Error>(missing));
    EXPECT_EQ(std::get<Error>(missing).code, 404);
}

// The table the build generated from the user interface: every entry must round-trip.
TEST(EmbeddedAssets, GeneratedTableDecompressesAndHoldsTheDocument) {
    const auto assets = embedded_assets();
    ASSERT_FALSE(assets.empty());
    bool has_document = false;
    for (std::size_t i = 0; i < assets.size(); ++i) {
        SCOPED_TRACE(std::string(assets[i].key));
        // Resolved keys begin with a slash, so an entry without one could not be found by path.
        EXPECT_EQ(assets[i].key.front(), '/');
        if (i > 0) EXPECT_LT(assets[i - 1].key, assets[i].key);  // sorted, no duplicates
        auto body = decompress_asset(assets[i]);
        ASSERT_TRUE(body.has_value());
        EXPECT_EQ(body->size(), assets[i].original_size);
        if (assets[i].key == "/index.html") {
            has_document = true;
            EXPECT_NE(std::string(body->begin(), body->end()).find("<html"), std::string::npos);
        }
    }
    EXPECT_TRUE(has_document);
}

}  // namespace
}  // namespace tamwick
