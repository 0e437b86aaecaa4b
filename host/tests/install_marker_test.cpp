// The install marker: what makes a folder one that the updater may replace.
#include "plugins/updater/install_marker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "update_fixture.h"

namespace tamwick::updater {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using testing_update::read_text;
using testing_update::TempDir;
using testing_update::write_text;

Json good_marker() {
    return {{"format", 1},
            {"app", "tamwick-desktop"},
            {"version", "1.0.1"},
            {"install", "user"},
            {"files", {"tamwick-desktop", "lib"}}};
}

class InstallMarkerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        write_text(dir.path() / "tamwick-desktop", "app");
        fs::create_directory(dir.path() / "lib");
    }
    void write_marker(const std::string& text) {
        write_text(dir.path() / kInstallMarkerName, text);
    }
    TempDir dir;
};

TEST_F(InstallMarkerTest, ReadsAValidMarkerOfEitherKind) {
    write_marker(good_marker().dump());
    auto read = read_install_marker(dir.path());
    ASSERT_TRUE(std::holds_alternative<InstallMarker>(read)) << std::get<Error>(read).message;
    const auto& marker = std::get<InstallMarker>(read);
    EXPECT_EQ(marker.version, "1.0.1");
    EXPECT_EQ(marker.kind, InstallKind::user);
    EXPECT_EQ(marker.files, (std::vector<std::string>{"lib", "tamwick-desktop"}));

    Json debian = good_marker();
    debian["install"] = "debian";
    debian["version"] = "2.0.0-rc.1+build.5";
    write_marker(debian.dump());
    read = read_install_marker(dir.path());
    ASSERT_TRUE(std::holds_alternative<InstallMarker>(read)) << std::get<Error>(read).message;
    EXPECT_EQ(std::get<InstallMarker>(read).kind, InstallKind::debian);
    EXPECT_EQ(std::get<InstallMarker>(read).version, "2.0.0-rc.1+build.5");
}

TEST_F(InstallMarkerTest, RefusesEveryMarkerThatIsNotExactlyOurs) {
    const auto with = [](const char* key, Json value) {
        Json marker = good_marker();
        marker[key] = std::move(value);
        return marker.dump();
    };
    Json without_files = good_marker();
    without_files.erase("files");
    struct Case {
        std::string name;
        std::string text;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"not JSON", "format=1", "the marker is not a JSON object"},
        {"an array", "[1]", "the marker is not a JSON object"},
        {"another format", with("format", 2), "the marker's format is not 1"},
        {"a format as text", with("format", "1"), "the marker's format is not 1"},
        {"another app", with("app", "other"), "the marker is not tamwick-desktop's"},
        {"no version", with("version", nullptr), "the marker names no version"},
        {"a version that is not semantic", with("version", "v1.0"),
         "the marker's version is not a semantic version: v1.0"},
        {"an unknown kind", with("install", "system"),
         "the marker's kind of install is neither \"user\" nor \"debian\""},
        {"no files", without_files.dump(), "the marker lists no files"},
        {"a path", with("files", {"tamwick-desktop", "lib/x"}),
         "the marker lists an entry that is not a plain name: \"lib/x\""},
        {"the parent", with("files", {"tamwick-desktop", ".."}),
         "the marker lists an entry that is not a plain name: \"..\""},
        {"the marker itself", with("files", {"tamwick-desktop", "lib", kInstallMarkerName}),
         "the marker lists an entry that is not a plain name: \"tamwick-install.json\""},
        {"a name twice", with("files", {"tamwick-desktop", "lib", "lib"}),
         "the marker lists an entry twice"},
        {"fewer entries than the folder", with("files", {"tamwick-desktop"}),
         "it lists [\"tamwick-desktop\"], the folder holds [\"lib\",\"tamwick-desktop\"]"},
        {"more entries than the folder", with("files", {"tamwick-desktop", "lib", "share"}),
         "it lists [\"lib\",\"share\",\"tamwick-desktop\"], the folder holds "
         "[\"lib\",\"tamwick-desktop\"]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_marker(c.text);
        const auto read = read_install_marker(dir.path());
        ASSERT_TRUE(std::holds_alternative<Error>(read));
        EXPECT_EQ(std::get<Error>(read).message, c.error);
    }
}

TEST_F(InstallMarkerTest, RefusesAMissingMarkerOrOneThatIsNotAPlainFile) {
    EXPECT_EQ(std::get<Error>(read_install_marker(dir.path())).message,
              "there is no tamwick-install.json");
    // A link to a valid marker elsewhere does not make the folder ours.
    TempDir elsewhere;
    write_text(elsewhere.path() / "marker.json", good_marker().dump());
    fs::create_symlink(elsewhere.path() / "marker.json", dir.path() / kInstallMarkerName);
    EXPECT_EQ(std::get<Error>(read_install_marker(dir.path())).message,
              "tamwick-install.json cannot be read: Too many levels of symbolic links");
    fs::remove(dir.path() / kInstallMarkerName);
    fs::create_directory(dir.path() / kInstallMarkerName);
    EXPECT_EQ(std::get<Error>(read_install_marker(dir.path())).message,
              "tamwick-install.json is not a plain file");
}

TEST_F(InstallMarkerTest, WritesTheMarkerOfTheFolderAsItIs) {
    ASSERT_EQ(write_install_marker(dir.path(), "1.0.2", InstallKind::debian), std::nullopt);
    EXPECT_EQ(Json::parse(read_text(dir.path() / kInstallMarkerName)),
              (Json{{"format", 1},
                    {"app", "tamwick-desktop"},
                    {"version", "1.0.2"},
                    {"install", "debian"},
                    {"files", {"lib", "tamwick-desktop"}}}));
    struct stat st {};
    ASSERT_EQ(::stat((dir.path() / kInstallMarkerName).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // What it writes, it reads back.
    const auto read = read_install_marker(dir.path());
    ASSERT_TRUE(std::holds_alternative<InstallMarker>(read));
    EXPECT_EQ(std::get<InstallMarker>(read).version, "1.0.2");
    // It never writes over an existing file (nor through a link).
    EXPECT_NE(write_install_marker(dir.path(), "1.0.3", InstallKind::user), std::nullopt);
}

}  // namespace
}  // namespace tamwick::updater
