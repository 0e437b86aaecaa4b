#include "plugins/updater/package_install.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "update_fixture.h"

namespace tamwick::updater {
namespace {

using namespace testing_update;

// An installed application (version 1.0.1) in its own folder, inside a private folder so that
// whatever an install leaves beside it can be seen.
class PackageInstallTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(app_dir / "lib");
        write_text(app_dir / "tamwick-desktop", "#!/bin/sh\necho 1.0.1\n");
        fs::permissions(app_dir / "tamwick-desktop", static_cast<fs::perms>(0755));
        write_text(app_dir / "lib" / "libtamwick.so.1", "library 1.0.1");
        fs::create_symlink("libtamwick.so.1", app_dir / "lib" / "libtamwick.so");
        write_text(app_dir / "old-only.txt", "gone after an update");
        before = picture_of(app_dir);
        beside_before = names_beside(app_dir);
    }

    // The installed application is exactly as it was, and nothing was left beside it.
    void expect_untouched() {
        EXPECT_EQ(picture_of(app_dir), before);
        EXPECT_EQ(names_beside(app_dir), beside_before);
    }

    TempDir root;
    const fs::path app_dir = root.path() / "tamwick";
    std::map<std::string, std::string> before;
    std::vector<std::string> beside_before;
};

TEST_F(PackageInstallTest, ReplacesTheApplicationDirectoryWhole) {
    const auto package = make_package(good_entries("1.0.2"));
    const mode_t saved_umask = ::umask(022);
    const Status installed = install_package(package, app_dir);
    ::umask(saved_umask);
    ASSERT_EQ(installed, std::nullopt);

    EXPECT_EQ(read_text(app_dir / "tamwick-desktop"), "#!/bin/sh\necho 1.0.2\n");
    EXPECT_EQ(fs::status(app_dir / "tamwick-desktop").permissions() & fs::perms::all,
              static_cast<fs::perms>(0755));
    EXPECT_EQ(read_text(app_dir / "lib" / "libtamwick.so"), "library 1.0.2");
    EXPECT_EQ(read_text(app_dir / "share" / "notes.txt"), "notes 1.0.2");
    // A folder the package did not list is still open to every user of a system install.
    EXPECT_EQ(fs::status(app_dir / "share").permissions() & fs::perms::all,
              static_cast<fs::perms>(0755));
    EXPECT_FALSE(fs::exists(app_dir / "old-only.txt"));
    // The installed folder keeps its own mode; nothing is left beside it.
    EXPECT_EQ(picture_of(app_dir)["."], before["."]);
    EXPECT_EQ(names_beside(app_dir), beside_before);
}

TEST_F(PackageInstallTest, HostilePackagesChangeNothing) {
    const std::string exe = "#!/bin/sh\n";
    const PackageEntry executable{.path = "tamwick-desktop", .content = exe, .mode = 0755};
    struct Case {
        std::string name;
        std::vector<std::uint8_t> package;
        std::string error;
    };
    auto with = [&](std::vector<PackageEntry> extra) {
        std::vector<PackageEntry> entries = {executable};
        entries.insert(entries.end(), extra.begin(), extra.end());
        return make_package(entries);
    };
    const std::string refused = "the update package is refused: ";
    auto good = make_package(good_entries("1.0.2"));
    auto truncated = good;
    truncated.resize(truncated.size() / 2);
    std::vector<PackageEntry> big = {executable};
    for (int i = 0; i < 3; ++i) {
        big.push_back({.path = "big" + std::to_string(i), .content = std::string(400 * 1024, 'x')});
    }
    std::vector<PackageEntry> many = {executable};
    for (int i = 0; i < 40; ++i) many.push_back({.path = "f" + std::to_string(i), .content = "x"});

    const std::vector<Case> cases = {
        {"absolute path", with({{.path = "/tmp/evil", .content = "x"}}),
         refused + "/tmp/evil: an absolute path"},
        {"climbs out", with({{.path = "../evil", .content = "x"}}),
         refused + "../evil: a path with an empty, \".\" or \"..\" part"},
        {"climbs out midway", with({{.path = "lib/../../evil", .content = "x"}}),
         refused + "lib/../../evil: a path with an empty, \".\" or \"..\" part"},
        {"absolute link", with({{.path = "etc", .type = AE_IFLNK, .link = "/etc"}}),
         refused + "etc: a link that leads out of the application's directory"},
        {"link out", with({{.path = "lib/up", .type = AE_IFLNK, .link = "../.."}}),
         refused + "lib/up: a link that leads out of the application's directory"},
        {"write through a link",
         with({{.path = "here", .type = AE_IFLNK, .link = "."},
               {.path = "here/evil", .content = "x"}}),
         refused + "here/evil: a path through a link or a file"},
        {"link through a link",
         with({{.path = "a", .type = AE_IFLNK, .link = "."},
               {.path = "b", .type = AE_IFLNK, .link = "a/.."}}),
         refused + "b: a link that leads out of the application's directory, or to nothing"},
        {"dangling link", with({{.path = "nowhere", .type = AE_IFLNK, .link = "missing"}}),
         refused + "nowhere: a link that leads out of the application's directory, or to nothing"},
        {"hard link", with({{.path = "hard", .link = "/etc/passwd", .hard_link = true}}),
         refused + "hard: a hard link"},
        {"device", with({{.path = "null", .type = AE_IFCHR}}),
         refused + "null: not a file, a directory or a link"},
        {"pipe", with({{.path = "pipe", .type = AE_IFIFO}}),
         refused + "pipe: not a file, a directory or a link"},
        {"listed twice", with({{.path = "tamwick-desktop", .content = "again", .mode = 0755}}),
         refused + "tamwick-desktop: listed twice"},
        {"file where a directory goes",
         with({{.path = "lib", .content = "x"}, {.path = "lib/inner", .content = "x"}}),
         refused + "lib/inner: a path through a link or a file"},
        {"no executable", make_package({{.path = "tool", .content = "x", .mode = 04755}}),
         "the update package holds no executable tamwick-desktop"},
        {"executable is a link",
         make_package({{.path = "real", .content = exe, .mode = 0755},
                       {.path = "tamwick-desktop", .type = AE_IFLNK, .link = "real"}}),
         "the update package holds no executable tamwick-desktop"},
        {"executable not executable", make_package({{.path = "tamwick-desktop", .content = exe}}),
         "the update package holds no executable tamwick-desktop"},
        {"empty package", make_package({}),
         "the update package holds no executable tamwick-desktop"},
        {"not gzip", make_package(good_entries("1.0.2"), false),
         "the update package cannot be read: it is not gzip-compressed"},
        {"not an archive", bytes_of("this is no package"), ""},
        {"truncated", truncated, ""},
        {"too large", make_package(big), "the update package unpacks to more than 1048576 bytes"},
        {"too many entries", make_package(many), "the update package holds more than 32 entries"},
    };
    const PackageLimits limits{.max_unpacked_bytes = 1024 * 1024, .max_entries = 32};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Status failed = install_package(c.package, app_dir, limits);
        ASSERT_TRUE(failed);
        if (c.error.empty()) {
            EXPECT_EQ(failed->message.rfind("the update package cannot be read: ", 0), 0u)
                << failed->message;
        } else {
            EXPECT_EQ(failed->message, c.error);
        }
        expect_untouched();
    }
    // Nothing escaped beside or above the application either.
    EXPECT_FALSE(fs::exists(root.path() / "evil"));
}

TEST_F(PackageInstallTest, AFailedSwapLeavesTheOldVersion) {
    const auto package = make_package(good_entries("1.0.2"));
    SwapSteps failing = system_swap_steps();
    failing.exchange = [](const char*, const char*) {
        errno = EIO;
        return -1;
    };
    Status failed = install_package(package, app_dir, {}, failing);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->message,
              "the update could not be installed (replacing the application): Input/output error");
    expect_untouched();

    // Without the exchange, two renames; when the second fails the first is undone.
    SwapSteps no_exchange = system_swap_steps();
    no_exchange.exchange = [](const char*, const char*) {
        errno = EINVAL;
        return -1;
    };
    int renames = 0;
    no_exchange.rename = [&renames](const char* from, const char* to) {
        if (++renames == 2) {
            errno = ENOSPC;
            return -1;
        }
        return ::rename(from, to);
    };
    failed = install_package(package, app_dir, {}, no_exchange);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->message,
              "the update could not be installed (moving the new version in): No space left on "
              "device");
    EXPECT_EQ(renames, 3);
    expect_untouched();

    // And when both renames work, the new version is in place.
    no_exchange.rename = [](const char* from, const char* to) { return ::rename(from, to); };
    ASSERT_EQ(install_package(package, app_dir, {}, no_exchange), std::nullopt);
    EXPECT_EQ(read_text(app_dir / "tamwick-desktop"), "#!/bin/sh\necho 1.0.2\n");
    EXPECT_EQ(names_beside(app_dir), beside_before);
}

TEST_F(PackageInstallTest, ARefusalRightBeforeTheSwapChangesNothing) {
    fs::path seen;
    const Status failed = install_package(
        make_package(good_entries("1.0.2")), app_dir, {}, system_swap_steps(),
        [&seen](const fs::path& staging) -> Status {
            seen = staging;
            // The new version is complete when it is asked.
            EXPECT_EQ(read_text(staging / "tamwick-desktop"), "#!/bin/sh\necho 1.0.2\n");
            return Error{"refused at the last moment"};
        });
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->message, "refused at the last moment");
    EXPECT_FALSE(seen.empty());
    EXPECT_FALSE(fs::exists(seen));
    expect_untouched();
}

}  // namespace
}  // namespace tamwick::updater
