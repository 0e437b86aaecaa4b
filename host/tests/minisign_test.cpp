#include "plugins/updater/minisign.h"

#include <gtest/gtest.h>

#include "core/base64.h"
#include "update_fixture.h"

namespace tamwick::updater {
namespace {

using testing_update::base64_of;
using testing_update::bytes_of;
using testing_update::MinisignKeys;

MinisignPublicKey key_of(const MinisignKeys& keys) {
    auto key = decode_public_key(keys.public_key_setting());
    if (auto* error = std::get_if<Error>(&key)) ADD_FAILURE() << error->message;
    return std::get<MinisignPublicKey>(key);
}

// The signature file behind a manifest's signature, with line `index` replaced.
std::string with_line(const std::string& encoded, std::size_t index, const std::string& line) {
    const auto decoded = base64_decode(encoded);
    std::string text(decoded->begin(), decoded->end());
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    lines.at(index) = line;
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return base64_of(out);
}

class MinisignTest : public ::testing::Test {
  protected:
    MinisignKeys keys;
    MinisignKeys other_keys;
    const std::vector<std::uint8_t> package = bytes_of(std::string("package bytes\0\x01\xff", 17));
};

TEST_F(MinisignTest, AcceptsThePublishersSignaturesPlainAndPreHashed) {
    const MinisignPublicKey key = key_of(keys);
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "plain (Ed)" : "pre-hashed (ED)");
        const std::string signature = keys.sign(package, legacy);
        const auto decoded = decode_signature(signature);
        ASSERT_TRUE(std::holds_alternative<MinisignSignature>(decoded));
        EXPECT_EQ(std::get<MinisignSignature>(decoded).prehashed, !legacy);
        EXPECT_EQ(std::get<MinisignSignature>(decoded).trusted_comment, "tamwick test package");
        EXPECT_EQ(verify_signature(package, signature, key), std::nullopt);
        // The manifest may carry the base64 wrapped over several lines.
        std::string wrapped = signature;
        for (std::size_t at = 76; at < wrapped.size(); at += 77) wrapped.insert(at, "\n");
        EXPECT_EQ(verify_signature(package, wrapped, key), std::nullopt);
    }
}

TEST_F(MinisignTest, RefusesTamperedBytesOtherKeysAndForgedComments) {
    const MinisignPublicKey key = key_of(keys);
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "plain (Ed)" : "pre-hashed (ED)");
        const std::string signature = keys.sign(package, legacy);

        auto tampered = package;
        tampered.back() ^= 0x01;
        EXPECT_EQ(verify_signature(tampered, signature, key)->message,
                  "the update's signature does not match the package");
        auto truncated = package;
        truncated.pop_back();
        EXPECT_EQ(verify_signature(truncated, signature, key)->message,
                  "the update's signature does not match the package");

        EXPECT_EQ(verify_signature(package, other_keys.sign(package, legacy), key)->message,
                  "the update was signed with another key than the updater's public key");

        // Another key that claims the right key id: the signature itself fails.
        MinisignPublicKey impostor = key_of(other_keys);
        impostor.key_id = key.key_id;
        EXPECT_EQ(verify_signature(package, signature, impostor)->message,
                  "the update's signature does not match the package");

        // The trusted comment is covered by the global signature.
        EXPECT_EQ(verify_signature(package,
                                   with_line(signature, 2, "trusted comment: version 9.9.9"), key)
                      ->message,
                  "the update signature's trusted comment does not verify");

        // The comment alone, as the offer reads it before any package is fetched.
        const auto comment = verified_trusted_comment(signature, key);
        ASSERT_TRUE(std::holds_alternative<std::string>(comment));
        EXPECT_EQ(std::get<std::string>(comment), "tamwick test package");
        EXPECT_EQ(
            std::get<Error>(verified_trusted_comment(
                                with_line(signature, 2, "trusted comment: version 9.9.9"), key))
                .message,
            "the update signature's trusted comment does not verify");
        EXPECT_EQ(std::get<Error>(verified_trusted_comment(other_keys.sign(package, legacy), key))
                      .message,
                  "the update was signed with another key than the updater's public key");
    }
}

TEST_F(MinisignTest, SignaturesThatCannotBeDecodedAreRefused) {
    const MinisignPublicKey key = key_of(keys);
    const std::string good = keys.sign(package);
    const auto decoded = base64_decode(good);
    ASSERT_TRUE(decoded);
    const std::string file(decoded->begin(), decoded->end());
    const std::size_t line_2 = file.find('\n') + 1;
    const std::string good_line_2 = file.substr(line_2, file.find('\n', line_2) - line_2);
    struct Case {
        std::string name;
        std::string signature;
        std::string why;
    };
    const std::vector<Case> cases = {
        {"empty", "", "not four lines"},
        {"not base64", "not base64!", "not base64"},
        {"the file itself, not its base64", file, "not base64"},
        {"three lines",
         base64_of("untrusted comment: x\n" + good_line_2 + "\ntrusted comment: y\n"),
         "not four lines"},
        {"no untrusted comment", with_line(good, 0, "comment: x"), "no untrusted comment"},
        {"short signature line", with_line(good, 1, "RUQAAAAA"), "the signature line is malformed"},
        {"unknown algorithm", with_line(good, 1, "X" + good_line_2.substr(1)),
         "unknown signature algorithm"},
        {"no trusted comment", with_line(good, 2, "comment: x"), "no trusted comment"},
        {"bad global signature", with_line(good, 3, "AAAA"), "the global signature is malformed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Status refused = verify_signature(package, c.signature, key);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->message, "the update's signature cannot be decoded: " + c.why);
    }
}

TEST_F(MinisignTest, ReadsThePublicKeySettingAndRefusesAnythingElse) {
    // The setting is the base64 of the two-line file; CRLF endings are read as well.
    std::string crlf = keys.key_file_text();
    crlf.replace(crlf.find('\n'), 1, "\r\n");
    const auto key = key_of(keys);
    const auto from_crlf = decode_public_key(base64_of(crlf));
    ASSERT_TRUE(std::holds_alternative<MinisignPublicKey>(from_crlf));
    EXPECT_EQ(std::get<MinisignPublicKey>(from_crlf).key, key.key);

    const std::string key_line = keys.key_file_text().substr(keys.key_file_text().find('\n') + 1);
    for (const std::string& bad :
         {std::string(""), std::string("%%%"), base64_of(key_line),
          base64_of("untrusted comment: x\nRWQAAAA=\n"),
          base64_of("untrusted comment: x\n" + key_line + "untrusted comment: y\n")}) {
        const auto decoded = decode_public_key(bad);
        ASSERT_TRUE(std::holds_alternative<Error>(decoded)) << bad;
        EXPECT_EQ(std::get<Error>(decoded).message.rfind(
                      "the updater's public key cannot be decoded: ", 0),
                  0u);
    }
}

}  // namespace
}  // namespace tamwick::updater
