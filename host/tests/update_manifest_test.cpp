/*
 * Checks how versions are parsed and ordered, and how a release JSON becomes either a release for
 * one platform or an error. The tests are tables: a row's text goes through the parser, and the
 * outcome is compared field by field or as the exact error message. The two halves meet in the
 * manifest's version, which must itself be a semantic version. No network or files are involved,
 * so a row is all that a new case needs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/updater/manifest.h"
#include "plugins/updater/semver.h"

namespace tamwick::updater {
namespace {

// The list covers the rules of precedence: numeric identifiers compare as numbers (2 before 10),
// and rank below words (10 before alpha); a longer list of equal start ranks higher (alpha before
// alpha.1); a release ranks above its own pre-releases. 1.2.0 before 1.10.0 would fail if the
// parts were compared as text. A new version must go in at its rank.
TEST(SemVer, OrdersByPrecedence) {
    // Each version is lower than the next.
    const std::vector<std::string> ascending = {
        "0.9.99",
        "1.0.0-0",
        "1.0.0-2",
        "1.0.0-10",
        "1.0.0-alpha",
        "1.0.0-alpha.1",
        "1.0.0-alpha.beta",
        "1.0.0-beta",
        "1.0.0-beta.2",
        "1.0.0-beta.11",
        "1.0.0-rc.1",
        "1.0.0",
        "1.0.1",
        "1.0.2",
        "1.2.0",
        "1.10.0",
        "2.0.0",
        "18446744073709551615.0.0",
    };
    // Compares neighbours only: 18 versions give 17 pairs. Writing i + 1 on the left keeps the
    // last index in range.
    for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
        SCOPED_TRACE(ascending[i] + " < " + ascending[i + 1]);
        const auto lower = parse_semver(ascending[i]);
        const auto higher = parse_semver(ascending[i + 1]);
        ASSERT_TRUE(lower && higher);
        EXPECT_TRUE(compare_semver(*lower, *higher) < 0);
        // The reverse must hold as well, or a comparison that answers "lower" to everything would
        // pass.
        EXPECT_TRUE(compare_semver(*higher, *lower) > 0);
    }
    // Build metadata is no part of the order.
    EXPECT_TRUE(compare_semver(*parse_semver("1.0.1+linux.7"), *parse_semver("1.0.1")) == 0);
}

TEST(SemVer, RefusesWhatIsNotASemanticVersion) {
    // Leading zeros are refused in the numbers and in numeric pre-release identifiers, so 1.0.0-01
    // fails although 1.0.0-0 is valid. 18446744073709551616 is one more than 64 unsigned bits
    // hold: it must be refused, not wrapped to 0, while the value just below it is accepted in the
    // test above.
    for (const char* text : {"", "1", "1.0", "1.0.0.0", "v1.0.2", "01.0.0", "1.02.0", "1.0.0-",
                             "1.0.0-01", "1.0.0-a..b", "1.0.0+", "1.0.0+a_b", " 1.0.0", "1.0.x",
                             "18446744073709551616.0.0", "-1.0.0"}) {
        EXPECT_FALSE(parse_semver(text)) << text;
    }
    const auto full = parse_semver("1.2.3-rc.1+build.5");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->major, 1u);
    EXPECT_EQ(full->minor, 2u);
    EXPECT_EQ(full->patch, 3u);
    // The pre-release is split at its dots and its numbers stay text, whereas the build metadata
    // is kept whole, without the plus sign.
    EXPECT_EQ(full->pre_release, (std::vector<std::string>{"rc", "1"}));
    EXPECT_EQ(full->build, "build.5");
}

// The key looked up in a manifest's platforms.
constexpr const char* kTarget = "linux-x86_64";

TEST(UpdateManifest, ReadsTheAcceptedShapes) {
    struct Case {
        const char* name;
        const char* body;
        const char* version;
        const char* notes;  // nullptr: none
        const char* url;
    };
    // In the first row the other platform is signed "m", so reading the wrong entry shows in both
    // url and signature. The second takes its version from name, as it has no version key. The
    // last date is valid in each odd part: 2024 is a leap year, the t may be lower case, and
    // second 60 is a leap second.
    const Case cases[] = {
        {"platforms",
         R"({"version":"1.0.2","notes":"Fixes","pub_date":"2025-03-01T08:30:00Z",
             "platforms":{"darwin-x86_64":{"url":"https://a.example/mac","signature":"m"},
                          "linux-x86_64":{"url":"https://a.example/linux.tar.gz","signature":"s"}}})",
         "1.0.2", "Fixes", "https://a.example/linux.tar.gz"},
        {"top-level package, name for version, other keys ignored",
         R"({"name":"2.0.0-rc.1","url":"https://a.example/all.tar.gz","signature":"s","extra":[1]})",
         "2.0.0-rc.1", nullptr, "https://a.example/all.tar.gz"},
        {"null notes and pub_date count as absent",
         R"({"version":"1.0.2","notes":null,"pub_date":null,"url":"https://a.example/p","signature":"s"})",
         "1.0.2", nullptr, "https://a.example/p"},
        {"fractional seconds and an offset",
         R"({"version":"1.0.2","pub_date":"2024-02-29t23:59:60.123+09:00","url":"https://a.example/p","signature":"s"})",
         "1.0.2", nullptr, "https://a.example/p"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parse_manifest(c.body, kTarget);
        // The message is evaluated only when the assertion fails, so the error is not taken from a
        // result that holds a release.
        ASSERT_TRUE(std::holds_alternative<Release>(parsed)) << std::get<Error>(parsed).message;
        const Release& release = std::get<Release>(parsed);
        EXPECT_EQ(release.version, c.version);
        // A null pointer must not reach the string constructor, hence the choice before the
        // comparison.
        EXPECT_EQ(release.notes, c.notes ? std::optional<std::string>(c.notes) : std::nullopt);
        EXPECT_EQ(release.url, c.url);
        EXPECT_EQ(release.signature, "s");
    }
}

TEST(UpdateManifest, RefusesBrokenManifestsWithTheirReason) {
    struct Case {
        const char* body;
        const char* error;
    };
    // An empty version counts as a missing one, but a number in its place is an error of type.
    // 2023-02-29 fails because 2023 has no leap day, and 2025-03-01T08:30:00 because it lacks an
    // offset. Where platforms is present but lacks this target, the package at the top level is
    // not used instead, even though it is complete.
    const Case cases[] = {
        {"<html>",
         "Could not fetch a valid release JSON from the remote (the answer is not a JSON object)"},
        {"[1,2]",
         "Could not fetch a valid release JSON from the remote (the answer is not a JSON object)"},
        {R"({"url":"https://a.example/p","signature":"s"})", "the release JSON has no version"},
        {R"({"version":"","url":"https://a.example/p","signature":"s"})",
         "the release JSON has no version"},
        {R"({"version":102,"url":"https://a.example/p","signature":"s"})",
         "the release JSON's version must be a string"},
        {R"({"version":"v1.0.2","url":"https://a.example/p","signature":"s"})",
         "the release JSON's version is not a semantic version: v1.0.2"},
        {R"({"version":"1.0.2","notes":["a"],"url":"https://a.example/p","signature":"s"})",
         "the release JSON's notes must be a string"},
        {R"({"version":"1.0.2","pub_date":"yesterday","url":"https://a.example/p","signature":"s"})",
         "the release JSON's pub_date is not an RFC 3339 date: yesterday"},
        {R"({"version":"1.0.2","pub_date":"2023-02-29T00:00:00Z","url":"https://a.example/p","signature":"s"})",
         "the release JSON's pub_date is not an RFC 3339 date: 2023-02-29T00:00:00Z"},
        {R"({"version":"1.0.2","pub_date":"2025-03-01T08:30:00","url":"https://a.example/p","signature":"s"})",
         "the release JSON's pub_date is not an RFC 3339 date: 2025-03-01T08:30:00"},
        {R"({"version":"1.0.2","platforms":{"darwin-x86_64":{"url":"https://a.example/p","signature":"s"}},
             "url":"https://a.example/p","signature":"s"})",
         "the platform linux-x86_64 was not found in the release JSON's platforms"},
        {R"({"version":"1.0.2","platforms":[]})", "the release JSON's platforms must be an object"},
        {R"({"version":"1.0.2","platforms":{"linux-x86_64":{"signature":"s"}}})",
         "the release JSON has no url"},
        {R"({"version":"1.0.2","url":"https://a.example/p"})", "the release JSON has no signature"},
        {R"({"version":"1.0.2","url":"http://a.example/p","signature":"s"})",
         "the release's url is not an https address: http://a.example/p"},
        {R"({"version":"1.0.2","url":"not a url","signature":"s"})",
         "the release's url is not an https address: not a url"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const auto parsed = parse_manifest(c.body, kTarget);
        // Ends the test if a broken manifest was accepted; std::get would throw on the next line.
        ASSERT_TRUE(std::holds_alternative<Error>(parsed));
        EXPECT_EQ(std::get<Error>(parsed).message, c.error);
    }
}

}  // namespace
}  // namespace tamwick::updater
