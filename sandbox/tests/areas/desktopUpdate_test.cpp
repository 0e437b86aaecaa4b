// The desktopUpdate area: the manifest (204 while nothing is published), the packages it points
// at, every broken form, and the publisher's controls. The files stand in for what
// scripts/make-update-package writes; the sandbox serves them and never reads inside them.
#include <openssl/evp.h>

#include <fstream>

#include "sandbox_fixture.h"

namespace sandbox::testing {
namespace {

// Encodes as the manifest does its signatures, so tests can compare against the plain text of a
// signature file.
std::string base64(const std::string& bytes) {
    // Base64 turns each started group of three bytes into four characters: the 25 bytes of the
    // package signature give 4 * 9 = 36. EVP_EncodeBlock also writes a zero after them, which
    // falls on the string's own terminator and needs no extra room.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    out.resize(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                               reinterpret_cast<const unsigned char*>(bytes.data()),
                               static_cast<int>(bytes.size())));
    return out;
}

// Lays out one built version, 1.0.2, before each test. Nothing is published by that, so a test has
// to call publish before it reads manifest() or package_path().
class DesktopUpdateTest : public SandboxTest {
  protected:
    void SetUp() override {
        // The base fixture goes first, since the files are placed under its data_dir_.
        SandboxTest::SetUp();
        release_dir_ = data_dir_ / "updates" / "1.0.2";
        // Makes the whole chain of folders, release_dir_ included; an ofstream would not create
        // them and would write nothing.
        std::filesystem::create_directories(release_dir_ / "broken");
        // The address and the signature in this entry differ on purpose from what the sandbox must
        // offer, so a manifest that merely passes them on is noticed.
        write("update.json",
              R"({"version":"1.0.2","notes":"Faster chat.","pub_date":"2026-12-01T08:00:00Z",)"
              R"("platforms":{"linux-x86_64":{"url":"https://elsewhere/x","signature":"c2ln"}}})");
        write("tamwick-desktop.tar.gz", package_);
        write("tamwick-desktop.tar.gz.minisig", "signature of the package\n");
        // These two forms have only a signature of their own, as they come with the ordinary
        // package. The tampered, truncated and slow forms have no file here at all and must be
        // made from the built package.
        write("broken/bad-signature.minisig", "damaged signature\n");
        write("broken/wrong-key.minisig", "signature by another key\n");
        // Each text carries the form's name, so serving the wrong package or signature shows up.
        for (const char* name : {"absolute", "parent", "symlink", "device"}) {
            write(std::string("broken/hostile-") + name + ".tar.gz",
                  std::string("hostile ") + name);
            write(std::string("broken/hostile-") + name + ".tar.gz.minisig",
                  std::string("signature of hostile ") + name);
        }
    }

    void write(const std::string& name, const std::string& bytes) const {
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before the next step. Binary mode keeps line ends as given.
        std::ofstream(release_dir_ / name, std::ios::binary) << bytes;
    }

    // The status is not checked here, because some tests publish in order to be refused.
    Reply publish(const json& body) const {
        return post_json_text("/sandbox/desktop-update/publish", body.dump());
    }

    // For use while a version is published: otherwise the answer is 204 with an empty body, which
    // has no JSON to read.
    json manifest() const {
        const auto reply = get("/app/desktop/linux/update.json");
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.parsed();
    }

    // The path of the package address that the manifest gives.
    std::string package_path(const json& manifest) const {
        const std::string url = manifest["platforms"]["linux-x86_64"]["url"];
        // The port belongs to the running server, so the expected origin is put together at each
        // call.
        const std::string origin = "https://localhost:" + std::to_string(server_->port());
        // rfind from position 0 can match only at the start, so this asks whether the address
        // begins with the origin.
        EXPECT_EQ(url.rfind(origin, 0), 0u) << url;
        return url.substr(origin.size());
    }

    std::filesystem::path release_dir_;
    // Long enough for the slow form to come in several pieces.
    std::string package_ = std::string(3000, 'p') + "middle" + std::string(3000, 'q');
};

TEST_F(DesktopUpdateTest, PublishesABuiltVersionAndWithdrawsIt) {
    // The files of 1.0.2 are already in place, so this shows that a built version is not offered
    // until it is published.
    const auto nothing = get("/app/desktop/linux/update.json");
    EXPECT_EQ(nothing.status, 204);
    EXPECT_EQ(nothing.body, "");

    ASSERT_EQ(publish({{"version", "1.0.2"}}).status, 200);
    auto offered = manifest();
    // The built entry's version, notes and date; the package at this sandbox's own address.
    EXPECT_EQ(offered["version"], "1.0.2");
    EXPECT_EQ(offered["notes"], "Faster chat.");
    EXPECT_EQ(offered["pub_date"], "2026-12-01T08:00:00Z");
    EXPECT_EQ(offered["platforms"].size(), 1u);
    // Comes from the signature file beside the package, encoded, and not from the entry in
    // update.json.
    EXPECT_EQ(offered["platforms"]["linux-x86_64"]["signature"],
              base64("signature of the package\n"));
    EXPECT_EQ(package_path(offered), "/app/desktop/linux/packages/1.0.2/tamwick-desktop.tar.gz");
    const auto package = get(package_path(offered));
    EXPECT_EQ(package.status, 200);
    EXPECT_EQ(package.content_type, "application/octet-stream");
    EXPECT_EQ(package.body, package_);

    // Notes given at publishing replace the built ones; null leaves the manifest without any.
    ASSERT_EQ(publish({{"version", "1.0.2"}, {"notes", "  \n"}}).status, 200);
    // Blank notes are still notes: they are neither trimmed nor taken as absent, which only null
    // brings about.
    EXPECT_EQ(manifest()["notes"], "  \n");
    ASSERT_EQ(publish({{"version", "1.0.2"}, {"notes", nullptr}}).status, 200);
    EXPECT_FALSE(manifest().contains("notes"));

    // What was published survives a restart; a withdrawal and a reset each end it.
    restart();
    EXPECT_EQ(manifest()["version"], "1.0.2");
    EXPECT_EQ(post_json_text("/sandbox/desktop-update/withdraw", "").status, 200);
    EXPECT_EQ(get("/app/desktop/linux/update.json").status, 204);
    // Published anew so that the 204 after the reset is the reset's doing. It also shows that a
    // withdrawal leaves the built files in place.
    ASSERT_EQ(publish({{"version", "1.0.2"}}).status, 200);
    EXPECT_EQ(post_json_text("/sandbox/reset", "").status, 200);
    EXPECT_EQ(get("/app/desktop/linux/update.json").status, 204);
}

TEST_F(DesktopUpdateTest, ServesEachBrokenFormWithItsSignature) {
    std::string tampered = package_;
    // Flips the lowest bit of one byte and keeps the length. The package has 6006 bytes, so this
    // is byte 3003, the second d of "middle", which becomes an e.
    tampered[tampered.size() / 2] ^= 0x01;
    struct Case {
        const char* form;
        std::string bytes;
        std::string signature;
    };
    // The first two rows pair a changed package with the true signature, the next one serves the
    // package unchanged, and bad-signature and wrong-key pair it with another signature. The
    // hostile rows have both files of their own. The truncated form is the first 3003 bytes,
    // ending in "mid".
    const Case cases[] = {
        {"tampered", tampered, "signature of the package\n"},
        {"truncated", package_.substr(0, package_.size() / 2), "signature of the package\n"},
        {"slow", package_, "signature of the package\n"},
        {"bad-signature", package_, "damaged signature\n"},
        {"wrong-key", package_, "signature by another key\n"},
        {"hostile-absolute", "hostile absolute", "signature of hostile absolute"},
        {"hostile-parent", "hostile parent", "signature of hostile parent"},
        {"hostile-symlink", "hostile symlink", "signature of hostile symlink"},
        {"hostile-device", "hostile device", "signature of hostile device"},
    };
    // No withdrawal comes between the rows, so each publishing has to replace the one before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        const auto published = publish({{"version", "1.0.2"}, {"form", c.form}});
        ASSERT_EQ(published.status, 200) << published.body;
        const auto offered = manifest();
        EXPECT_EQ(offered["version"], "1.0.2");
        EXPECT_EQ(offered["platforms"]["linux-x86_64"]["signature"], base64(c.signature));
        // The form's name becomes the file name, so each form has an address of its own.
        EXPECT_EQ(package_path(offered),
                  std::string("/app/desktop/linux/packages/1.0.2/") + c.form + ".tar.gz");
        const auto package = get(package_path(offered));
        EXPECT_EQ(package.status, 200);
        EXPECT_EQ(package.body, c.bytes);
    }
}

TEST_F(DesktopUpdateTest, RefusesWhatWasNeverBuiltAndBadNames) {
    struct Case {
        json body;
        int status;
        const char* says;
    };
    // A proper version that was never built gives 404 and names the command that builds it; a
    // malformed one gives 400. An empty form is refused and does not mean the ordinary package,
    // and notes may be text or null but not a number.
    const Case cases[] = {
        {{{"version", "1.0.3"}}, 404, "scripts/make-update-package 1.0.3"},
        {{{"version", "../1.0.2"}}, 400, "semantic version"},
        {{{"version", "1.0"}}, 400, "semantic version"},
        {json::object(), 400, "version"},
        {{{"version", "1.0.2"}, {"form", "broken"}}, 400, "form must be one of"},
        {{{"version", "1.0.2"}, {"form", ""}}, 400, "form must be one of"},
        {{{"version", "1.0.2"}, {"notes", 7}}, 400, "notes must be"},
    };
    for (const auto& c : cases) {
        const auto reply = publish(c.body);
        // Here the HTTP status itself carries the refusal, unlike the board's methods, which put
        // it in the envelope.
        EXPECT_EQ(reply.status, c.status) << c.body.dump() << ": " << reply.body;
        EXPECT_NE(reply.body.find(c.says), std::string::npos) << reply.body;
    }
    // None of the refused calls may have published anything.
    EXPECT_EQ(get("/app/desktop/linux/update.json").status, 204);

    // A form whose files were not made cannot be published.
    std::filesystem::remove(release_dir_ / "broken" / "wrong-key.minisig");
    // The form's name is a known one, so the answer is 404 for the absent file and not 400. The
    // removal comes after the table because it changes the release for the rest of the test.
    EXPECT_EQ(publish({{"version", "1.0.2"}, {"form", "wrong-key"}}).status, 404);

    for (const char* path : {"/app/desktop/linux/packages/1.0.3/tamwick-desktop.tar.gz",
                             "/app/desktop/linux/packages/1.0.2/update.tar.gz",
                             "/app/desktop/linux/packages/..%2F1.0.2/tamwick-desktop.tar.gz",
                             "/app/desktop/linux/packages/1.0.2/../1.0.2/tamwick-desktop.tar.gz"}) {
        // The paths name a version that was not built, a file name that is not offered, a parent
        // step with its slash encoded as %2F, and a detour through .. that would lead back to the
        // real package. Each must be answered as not found.
        EXPECT_EQ(get(path).status, 404) << path;
    }
}

}  // namespace
}  // namespace sandbox::testing
