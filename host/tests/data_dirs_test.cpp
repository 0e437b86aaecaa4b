/*
 * Pins down how the data and cache folders follow from an XDG value and a home value, both passed
 * in as arguments, and how a private folder is made on disk.
 */
#include "platform/data_dirs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

namespace tamwick {
namespace {

TEST(DataDirs, XdgFirstThenHome) {
    EXPECT_EQ(app_data_dir_from("/x/data", "/home/a"),
              std::filesystem::path("/x/data/com.tamwick.desktop"));
    EXPECT_EQ(app_data_dir_from(nullptr, "/home/a"),
              std::filesystem::path("/home/a/.local/share/com.tamwick.desktop"));
    // The XDG rules say relative values are invalid and must be ignored.
    EXPECT_EQ(app_data_dir_from("relative", "/home/a"),
              std::filesystem::path("/home/a/.local/share/com.tamwick.desktop"));
    EXPECT_EQ(app_data_dir_from("", "/home/a"),
              std::filesystem::path("/home/a/.local/share/com.tamwick.desktop"));
    // With no absolute path among the two values there is no folder at all, rather than one
    // relative to the working directory.
    EXPECT_FALSE(app_data_dir_from(nullptr, nullptr).has_value());
    EXPECT_FALSE(app_data_dir_from("rel", "also-rel").has_value());
    EXPECT_EQ(app_cache_dir_from(nullptr, "/home/a"),
              std::filesystem::path("/home/a/.cache/com.tamwick.desktop"));
    EXPECT_EQ(app_cache_dir_from("/c", "/home/a"), std::filesystem::path("/c/com.tamwick.desktop"));
}

TEST(DataDirs, EnsurePrivateDirCreatesNestedOwnerOnlyDirs) {
    char tmpl[] = "/tmp/tamwick-dirs-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::filesystem::path base(tmpl);
    const auto dir = base / "a" / "b";
    // The optional carries an error, so an empty one means success. Both "a" and "b" are missing
    // here.
    EXPECT_FALSE(ensure_private_dir(dir).has_value());
    struct stat st {};
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    // The mask drops the file type bits that stat also reports in st_mode.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_FALSE(ensure_private_dir(dir).has_value());  // existing is fine

    const auto file = base / "file";
    {
        std::FILE* f = std::fopen(file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    // A regular file stands where a parent folder is needed. The message names the whole path
    // asked for.
    auto err = ensure_private_dir(file / "sub");
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err->message, "cannot create " + (file / "sub").string() + ": Not a directory");
    std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace tamwick
