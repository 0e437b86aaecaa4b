// Command-line input: good options parse, bad ones exit with status 2 and say why.
#include "core/cli.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace sandbox {
namespace {

// The directory comes from a macro set at build time. It must hold a readable sandbox.crt and
// sandbox.key, because parsing itself checks that the certificate can be read.
const std::string kDev = TAMWICK_DEV_DIR;

TEST(SandboxCommandLine, ParsesGoodOptions) {
    const auto parsed =
        parse_command_line({"--port", "8443", "--data", "/tmp/d", "--cert", kDev + "/sandbox.crt",
                            "--key=" + kDev + "/sandbox.key"});
    ASSERT_TRUE(std::holds_alternative<ServerOptions>(parsed));
    const auto& options = std::get<ServerOptions>(parsed);
    EXPECT_EQ(options.port, 8443);
    EXPECT_EQ(options.host, "127.0.0.1");
    EXPECT_EQ(options.data_dir, "/tmp/d");
    EXPECT_EQ(options.key_file, kDev + "/sandbox.key");
    // An area's option (the desktop update packages' --updates) is passed through by name.
    EXPECT_TRUE(options.area_options.empty());
    const auto with_updates =
        parse_command_line({"--port", "0", "--data", "/tmp/d", "--cert", kDev + "/sandbox.crt",
                            "--key", kDev + "/sandbox.key", "--updates", "/tmp/u"});
    // The option is stored under its name without the dashes. std::get throws if parsing gave a
    // CliExit, which also fails the test. Port 0 is accepted here.
    EXPECT_EQ(std::get<ServerOptions>(with_updates).area_options,
              (std::map<std::string, std::string>{{"updates", "/tmp/u"}}));
}

TEST(SandboxCommandLine, RefusesBadInputWithStatusTwo) {
    const std::string crt = kDev + "/sandbox.crt";
    const std::string key = kDev + "/sandbox.key";
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // Each case breaks one rule and keeps the other options good, so the message can be tied to
    // that rule. 84a3 must not be read as 84, and 70000 is above the highest port, 65535.
    const Case cases[] = {
        {{"--data", "/tmp/d", "--cert", crt, "--key", key}, "--port is required"},
        {{"--port", "84a3", "--data", "/tmp/d", "--cert", crt, "--key", key}, "--port must be"},
        {{"--port", "70000", "--data", "/tmp/d", "--cert", crt, "--key", key}, "--port must be"},
        {{"--port", "1", "--data", "/tmp/d", "--cert", crt, "--key"}, "--key needs a value"},
        {{"--port", "1", "--data", "/tmp/d", "--cert", "/nonexistent.crt", "--key", key},
         "cannot read the certificate"},
        {{"--port", "1", "--data", "/tmp/d", "--cert", crt, "--key", key, "--verbose"},
         "unknown argument: --verbose"},
        {{"--port", "1", "--port", "2", "--data", "/tmp/d", "--cert", crt, "--key", key},
         "given twice"},
        {{"--port", "1", "--data", "/tmp/d", "--cert", crt, "--key", key, "--updates="},
         "--updates must not be empty"},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_command_line(c.args);
        // Must come before std::get, which would throw on a successful parse without saying which
        // case it was.
        ASSERT_TRUE(std::holds_alternative<CliExit>(parsed)) << c.says;
        const auto& exit = std::get<CliExit>(parsed);
        EXPECT_EQ(exit.status, 2) << c.says;
        // Looks for a fragment, so the text around it may change freely.
        EXPECT_NE(exit.message.find(c.says), std::string::npos) << exit.message;
    }
    // Help ends the program through CliExit too, but with status 0 and without asking for the
    // required options.
    EXPECT_EQ(std::get<CliExit>(parse_command_line({"--help"})).status, 0);
}

}  // namespace
}  // namespace sandbox
