// What must hold before an update replaces the installed application: the signed release and
// the folder, at the offer and again right before the swap.
#include "plugins/updater/update_guard.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "update_fixture.h"

namespace tamwick::updater {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using testing_update::picture_of;
using testing_update::read_text;
using testing_update::TempDir;
using testing_update::write_text;

// The parse result is dereferenced unchecked, so this takes only text known to be a valid semantic
// version.
SemVer version(const char* text) { return *parse_semver(text); }

// The first two rows pass. The rest are refused, each by the exact text of its reason, so a check
// that refuses for the wrong reason fails here too.
TEST(SignedRelease, TheCommentMustNameTheOfferedVersionForThisPlatformNewerThanInstalled) {
    const std::string mismatch = "the update's signature does not vouch for this release: ";
    // The signed comment is appended as it was given, so the empty comment expects this text
    // alone, ending in its colon and space.
    const std::string form =
        mismatch + "its trusted comment is not \"tamwick-desktop VERSION PLATFORM\": ";
    // The comment carries the signed version and offered the one from the release JSON; the two
    // must agree before either is compared with installed.
    struct Case {
        std::string comment;
        std::string offered;
        const char* installed;
        std::string error;  // empty: accepted
    };
    // 1.0.2-rc.1 passes because it ranks above 1.0.1, while 1.0.1-rc.1 ranks below 1.0.1 and is
    // refused. The rows for old versions and for v2 offer the same text as they sign, so that the
    // mismatch of names cannot answer first. A doubled or trailing space already breaks the form:
    // the three parts are split by exactly one space each.
    const std::vector<Case> cases = {
        {"tamwick-desktop 1.0.2 linux-x86_64", "1.0.2", "1.0.1", ""},
        {"tamwick-desktop 1.0.2-rc.1 linux-x86_64", "1.0.2-rc.1", "1.0.1", ""},
        {"tamwick-desktop 1.0.3 linux-x86_64", "1.0.2", "1.0.1",
         mismatch + "it names version 1.0.3, the release JSON offers 1.0.2"},
        // Build metadata counts for nothing in the order, but the text must be the same.
        {"tamwick-desktop 1.0.2+b1 linux-x86_64", "1.0.2", "1.0.1",
         mismatch + "it names version 1.0.2+b1, the release JSON offers 1.0.2"},
        {"tamwick-desktop 1.0.2 linux-aarch64", "1.0.2", "1.0.1",
         mismatch + "it names platform linux-aarch64, this build is linux-x86_64"},
        {"tamwick-desktop 1.0.1 linux-x86_64", "1.0.1", "1.0.1",
         mismatch + "version 1.0.1 is not newer than the installed one"},
        {"tamwick-desktop 1.0.0 linux-x86_64", "1.0.0", "1.0.1",
         mismatch + "version 1.0.0 is not newer than the installed one"},
        {"tamwick-desktop 1.0.1-rc.1 linux-x86_64", "1.0.1-rc.1", "1.0.1",
         mismatch + "version 1.0.1-rc.1 is not newer than the installed one"},
        {"tamwick-desktop v2 linux-x86_64", "v2", "1.0.1",
         mismatch + "its version is not a semantic version: v2"},
        {"other-app 1.0.2 linux-x86_64", "1.0.2", "1.0.1", form + "other-app 1.0.2 linux-x86_64"},
        {"tamwick-desktop 1.0.2", "1.0.2", "1.0.1", form + "tamwick-desktop 1.0.2"},
        {"tamwick-desktop 1.0.2 linux-x86_64 extra", "1.0.2", "1.0.1",
         form + "tamwick-desktop 1.0.2 linux-x86_64 extra"},
        {"tamwick-desktop  1.0.2 linux-x86_64", "1.0.2", "1.0.1",
         form + "tamwick-desktop  1.0.2 linux-x86_64"},
        {"tamwick-desktop 1.0.2 linux-x86_64 ", "1.0.2", "1.0.1",
         form + "tamwick-desktop 1.0.2 linux-x86_64 "},
        {"", "1.0.2", "1.0.1", form},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment);
        // The platform of this build is the same for all rows, so a row tests the platform through
        // its comment alone.
        const Status checked =
            check_signed_release(c.comment, c.offered, "linux-x86_64", version(c.installed));
        if (c.error.empty()) {
            EXPECT_EQ(checked, std::nullopt);
        } else {
            // Stops the test here when nothing was refused, as the next line reads through the
            // optional.
            ASSERT_NE(checked, std::nullopt);
            EXPECT_EQ(checked->message, c.error);
        }
    }
}

// Sets up an installed folder at 1.0.1 with a valid marker and, beside it, a staging folder at
// 1.0.2 that has none. Tests change the installed side or the signed comment, call ready(), and
// then look at whether staging got a marker.
class ReplaceGuardTest : public ::testing::Test {
  protected:
    // The marker lists tamwick-desktop, the one file in the folder besides the marker itself, so
    // the untouched fixture is a replaceable install. Staging is left unmarked on purpose: a
    // marker found there later can only come from the code under test.
    void SetUp() override {
        fs::create_directories(app_dir);
        write_text(app_dir / "tamwick-desktop", "1.0.1");
        write_marker("user", "1.0.1");
        fs::create_directories(staging);
        write_text(staging / "tamwick-desktop", "1.0.2");
    }
    // Removing a marker that does not exist is no error, so this also works in SetUp and after a
    // case has deleted the marker. The file list is fixed, whatever else lies in the folder; that
    // is how an added file comes to contradict it.
    void write_marker(const std::string& kind, const std::string& installed) {
        fs::remove(app_dir / kInstallMarkerName);
        write_text(app_dir / kInstallMarkerName, Json{{"format", 1},
                                                      {"app", "tamwick-desktop"},
                                                      {"version", installed},
                                                      {"install", kind},
                                                      {"files", {"tamwick-desktop"}}}
                                                     .dump());
    }
    // The installed version passed here stays 1.0.1 even when a test writes another one into the
    // marker. A refusal because of 1.0.5 therefore shows that the marker is read again.
    Status ready(const std::string& comment = "tamwick-desktop 1.0.2 linux-x86_64") {
        return ready_to_replace(app_dir, staging, comment, "1.0.2", "linux-x86_64",
                                version("1.0.1"));
    }

    // Must stay the first member: both paths below are built from it, and members are initialised
    // in the order of declaration. It is also destroyed last, taking both folders with it.
    TempDir root;
    const fs::path app_dir = root.path() / "app";
    const fs::path staging = root.path() / ".app.update-test";
};

TEST_F(ReplaceGuardTest, GivesTheNewFolderItsMarkerKeepingTheKindOfInstall) {
    ASSERT_EQ(ready(), std::nullopt);
    // The version is that of the release, 1.0.2, while the install kind is carried over from the
    // old marker. Comparing parsed JSON leaves key order and spacing out of the test.
    EXPECT_EQ(Json::parse(read_text(staging / kInstallMarkerName)),
              (Json{{"format", 1},
                    {"app", "tamwick-desktop"},
                    {"version", "1.0.2"},
                    {"install", "user"},
                    {"files", {"tamwick-desktop"}}}));
}

// What changed since the offer is seen at the swap: each refusal leaves both folders unmarked.
TEST_F(ReplaceGuardTest, ChecksTheFolderAndTheSignedReleaseAgainRightBeforeTheSwap) {
    // Shared start of the marker refusals; each case adds what is wrong with the marker or the
    // folder.
    const std::string not_ours = "the application's folder " + app_dir.string() +
                                 " holds no valid install marker, so the update does not replace "
                                 "it: ";
    // The meanwhile step stands for what happens to the installed folder between the offer and the
    // swap.
    struct Case {
        std::string name;
        std::function<void()> meanwhile;
        std::string error;
    };
    // With 1.0.5 in the marker, the offered 1.0.2 would be a downgrade. In the case of the added
    // file the marker itself is intact, but its list no longer equals the folder's content; the
    // marker's own name is not part of that comparison.
    const std::vector<Case> cases = {
        {"a newer version was installed meanwhile", [&] { write_marker("user", "1.0.5"); },
         "the update's signature does not vouch for this release: version 1.0.2 is not newer "
         "than the installed one"},
        {"the marker was removed", [&] { fs::remove(app_dir / kInstallMarkerName); },
         not_ours + "there is no tamwick-install.json"},
        {"another file was put in the folder", [&] { write_text(app_dir / "other-program", "x"); },
         not_ours + "it lists [\"tamwick-desktop\"], the folder holds "
                    "[\"other-program\",\"tamwick-desktop\"]"},
        {"the folder now belongs to the package manager", [&] { write_marker("debian", "1.0.1"); },
         "PACKAGE_MANAGER: this copy of the application is updated through the system's package "
         "manager"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.meanwhile();
        // Taken after the change and before the check, so that a difference below can only be the
        // work of ready().
        const auto installed = picture_of(app_dir);
        const Status refused = ready();
        ASSERT_NE(refused, std::nullopt);
        EXPECT_EQ(refused->message, c.error);
        EXPECT_FALSE(fs::exists(staging / kInstallMarkerName));
        EXPECT_EQ(picture_of(app_dir), installed);
        // Puts the folder back for the next case; without this an added file or a foreign marker
        // would decide the later refusals. Removing a file that is not there does nothing.
        fs::remove(app_dir / "other-program");
        write_marker("user", "1.0.1");
    }
    // The signed release is checked again too, not taken from the offer.
    const Status other = ready("tamwick-desktop 1.0.2 linux-aarch64");
    // The loop has restored the folder by now, so the platform in the comment is the one thing
    // left to refuse.
    ASSERT_NE(other, std::nullopt);
    EXPECT_EQ(other->message,
              "the update's signature does not vouch for this release: it names platform "
              "linux-aarch64, this build is linux-x86_64");
    EXPECT_FALSE(fs::exists(staging / kInstallMarkerName));
}

// Nothing asks for other rights: a folder the member cannot write, or whose parent the member
// cannot write (the swap renames in it), is refused. The check is given, as root may write all.
TEST_F(ReplaceGuardTest, AFolderTheMemberCannotWriteIsRefusedWithAClearText) {
    const std::string refused = "the application's folder " + app_dir.string() +
                                " or the folder that holds it is not writable: the update cannot "
                                "be installed there";
    // The given check denies one folder per round, first the application's, then its parent. Both
    // rounds must be refused, which proves that both folders are asked about.
    for (const fs::path& locked : {app_dir, root.path()}) {
        SCOPED_TRACE(locked.string());
        const auto answer =
            replaceable_install(app_dir, [&locked](const fs::path& dir) { return dir != locked; });
        ASSERT_TRUE(std::holds_alternative<Error>(answer));
        EXPECT_EQ(std::get<Error>(answer).message, refused);
    }
    // With every folder writable the same install is accepted, so the refusals above come from the
    // write check and not from the marker.
    EXPECT_TRUE(std::holds_alternative<InstallMarker>(
        replaceable_install(app_dir, [](const fs::path&) { return true; })));
}

}  // namespace
}  // namespace tamwick::updater
