/*
 * Checks that a relaunch carries arguments, environment and folder over to the new image, that a
 * failed one reports why, and that the launch data can be read from the running process. The
 * relaunches happen in forked children, because a successful one replaces the whole process. The
 * parent learns the outcome from the exit status and, for the successful one, from a file the new
 * image writes.
 */
#include "plugins/updater/relaunch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "update_fixture.h"

namespace tamwick::updater {
namespace {

using testing_update::read_text;
using testing_update::TempDir;

TEST(Relaunch, ReplacesTheProcessWithTheSameArgumentsEnvironmentAndFolderAndNoStrayFiles) {
    TempDir dir;
    const auto out = dir.path() / "out.txt";
    // With "sh -c", the argument after the script becomes $0, so "first argument" in the output
    // proves that the list arrived whole. The script writes to a relative path, which lands in the
    // temporary folder only if the working folder was applied.
    const Launch launch{
        .executable = "/bin/sh",
        .arguments = {"sh", "-c",
                      "{ echo \"$0 / $TAMWICK_RELAUNCH\"; pwd;"
                      " [ -e /proc/$$/fd/9 ] && echo fd9-open || echo fd9-closed; } > out.txt",
                      "first argument"},
        .environment = {"TAMWICK_RELAUNCH=same environment", "PATH=/usr/bin:/bin"},
        .working_dir = dir.path().string(),
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A file the old image holds without close-on-exec, as libraries leave them.
        const int fd = ::open("/dev/null", O_RDONLY);
        ::dup2(fd, 9);
        ::chdir("/");
        // The child stands in "/" with descriptor 9 open at this point, so the folder and
        // "fd9-closed" in the output show what the relaunch changed.
        relaunch(launch);
        ::_exit(111);  // only when the exec failed
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_text(out),
              "first argument / same environment\n" + dir.path().string() + "\nfd9-closed\n");
}

TEST(Relaunch, AMissingExecutableIsAnError) {
    const Launch launch{.executable = "/nonexistent/tamwick-desktop",
                        .arguments = {"tamwick-desktop"},
                        .environment = {},
                        .working_dir = {}};
    // In a child: a relaunch marks this process's files close-on-exec.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The comparison is made in the child and passed on as an exit status, since a test
        // failure recorded there would not reach the parent.
        const bool expected =
            relaunch(launch).message ==
            "the application could not restart: /nonexistent/tamwick-desktop: No such file or "
            "directory";
        ::_exit(expected ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(Relaunch, TheLaunchIsReadFromTheRunningProcess) {
    char name[] = "host_tests";
    char flag[] = "--flag";
    char* argv[] = {name, flag, nullptr};
    const auto launch = current_launch(2, argv);
    ASSERT_TRUE(launch);
    // The expected path is that of the running binary with links resolved, not the made-up first
    // argument.
    EXPECT_EQ(launch->executable, std::filesystem::canonical("/proc/self/exe"));
    EXPECT_EQ(launch->arguments, (std::vector<std::string>{"host_tests", "--flag"}));
    EXPECT_EQ(launch->working_dir, std::filesystem::current_path().string());
    EXPECT_FALSE(launch->environment.empty());
}

}  // namespace
}  // namespace tamwick::updater
