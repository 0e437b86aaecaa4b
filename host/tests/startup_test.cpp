/*
 * Runs start-up through run() with substitute hooks, then checks the thread helper and the
 * command-line flag on their own. The fixture redirects the data and home directories to a
 * temporary one, and its fake shell copies what it receives into fixture fields. A start-up test
 * takes the default set of fakes, replaces the step that should fail, runs, and then checks the
 * exit status, the error output or those fields.
 */
#include "app/startup.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "shell/router.h"

namespace tamwick {
namespace {

// run() writes under the data directory: keep it in a private temporary home.
class StartupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the generated name over the X's, so this must be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/tamwick-startup-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        home_ = tmpl;
        // Both values are read before the setenv calls below replace them.
        saved_data_ = save("XDG_DATA_HOME");
        saved_home_ = save("HOME");
        setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
        setenv("HOME", home_.c_str(), 1);
    }
    void TearDown() override {
        restore("XDG_DATA_HOME", saved_data_);
        restore("HOME", saved_home_);
        std::filesystem::remove_all(home_);
    }

    // Hooks that reach no display: a real thread unless replaced, a fake shell.
    StartupHooks hooks() {
        StartupHooks h = default_startup_hooks();
        h.create_context = [](const AppDirs& dirs) { return build_app_context({}, dirs); };
        // The lambda holds the fixture itself and reads shell_result_ only when called, so a test
        // may set that field before or after hooks(). The context's values are copied into fields
        // because the checks run after run() has returned.
        h.run_shell = [this](const AppContext& ctx, const Router& router, bool automation) {
            shell_calls_++;
            shell_automation_ = automation;
            shell_title_ = ctx.window.title;
            shell_data_dir_ = ctx.dirs.data;
            shell_router_has_vault_ = router.has("load_auth_session");
            shell_router_has_update_ =
                router.has("check_desktop_update") && router.has("install_desktop_update");
            return shell_result_;
        };
        return h;
    }

    // Builds argv as main would get it: {"--automation"} gives three entries with the closing
    // null, so argc is 2. The strings live in this frame, which keeps the pointers good until
    // run() returns.
    int run_with(const StartupHooks& h, std::vector<std::string> args = {}) {
        std::vector<char*> argv;
        std::string exe = "tamwick-desktop";
        argv.push_back(exe.data());
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        return run(static_cast<int>(argv.size() - 1), argv.data(), h);
    }

    std::filesystem::path home_;
    int shell_calls_ = 0;
    bool shell_automation_ = false;
    bool shell_router_has_vault_ = false;
    bool shell_router_has_update_ = false;
    std::string shell_title_;
    std::filesystem::path shell_data_dir_;
    Status shell_result_;

  private:
    static std::optional<std::string> save(const char* name) {
        // Copied, since a later setenv may invalidate the pointer. An unset variable becomes
        // nullopt, distinct from an empty one, so that restore() can unset it again.
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<std::string>& v) {
        if (v)
            setenv(name, v->c_str(), 1);
        else
            unsetenv(name);
    }
    std::optional<std::string> saved_data_, saved_home_;
};

TEST_F(StartupTest, BuildsTheContextThenRunsTheShellWithTheRegisteredCommands) {
    EXPECT_EQ(run_with(hooks(), {"--automation"}), 0);
    EXPECT_EQ(shell_calls_, 1);
    EXPECT_TRUE(shell_automation_);
    EXPECT_TRUE(shell_router_has_vault_);
    EXPECT_TRUE(shell_router_has_update_);
    EXPECT_EQ(shell_title_, "Tamwick · Tamwick");
    // SetUp creates only home_ itself, so finding this directory proves that start-up made it.
    EXPECT_TRUE(std::filesystem::is_directory(home_ / "data" / "com.tamwick.desktop"));
    // The window gets the directories start-up resolved, through the context.
    EXPECT_EQ(shell_data_dir_, home_ / "data" / "com.tamwick.desktop");
}

TEST_F(StartupTest, ThreadCreationFailureStopsWithTheSystemError) {
    auto h = hooks();
    bool context_built = false;
    // Never calls the function it is given, so a context could be built only if run() fell back to
    // another thread.
    h.run_on_thread = [](const char*, std::size_t, const std::function<void()>&) {
        return Status(Error{"Resource temporarily unavailable (os error 11)", 11});
    };
    h.create_context = [&](const AppDirs& dirs) {
        context_built = true;
        return build_app_context({}, dirs);
    };
    ::testing::internal::CaptureStderr();
    const int status = run_with(h);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(status, 0);
    EXPECT_EQ(err,
              "unable to create thread with 8MiB stack: Resource temporarily unavailable (os error "
              "11)\n");
    EXPECT_FALSE(context_built);
    EXPECT_EQ(shell_calls_, 0);
}

TEST_F(StartupTest, ShellFailureIsReported) {
    shell_result_ = Error{"cannot open the display"};
    ::testing::internal::CaptureStderr();
    const int status = run_with(hooks());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "error while running the application: cannot open the display\n");
    EXPECT_EQ(status, 1);
}

TEST_F(StartupTest, ContextPanicExitsWith101AndOneLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto h = hooks();
    h.create_context = [](const AppDirs&) -> AppContext {
        throw std::runtime_error("bad table\nsecond line");
    };
    // The child process exits with what run() returns. The pattern is anchored at both ends, so
    // the line break in the exception text must have become a space.
    EXPECT_EXIT(
        std::exit(run_with(h)), ::testing::ExitedWithCode(kPanicExitStatus),
        "^the generated application context panicked during creation: bad table second line\n$");
}

TEST_F(StartupTest, NonStandardThrowIsAPanicToo) {
    auto h = hooks();
    // An int has no what(), so the report falls back to fixed words.
    h.create_context = [](const AppDirs&) -> AppContext { throw 42; };
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run_with(h), kPanicExitStatus);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "the generated application context panicked during creation: unknown panic\n");
    EXPECT_EQ(shell_calls_, 0);
}

TEST(ContextThread, RunsOnANamedThreadWithAnEightMebibyteStack) {
    std::size_t stack = 0;
    char name[32] = {};
    bool other_thread = false;
    const pthread_t caller = pthread_self();
    // The lambda fills locals of this test by reference, which works only because the call returns
    // after the thread has finished. A failed ASSERT leaves just the lambda; stack then stays 0
    // and the size check below fails too.
    auto err = run_on_named_thread(kContextThreadName, kContextThreadStack, [&] {
        pthread_attr_t attr;
        ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
        pthread_getname_np(pthread_self(), name, sizeof name);
        other_thread = !pthread_equal(pthread_self(), caller);
    });
    EXPECT_FALSE(err.has_value());
    EXPECT_TRUE(other_thread);
    EXPECT_GE(stack, std::size_t{8 * 1024 * 1024});
    // Fifteen characters and the closing null exactly fill the 16 bytes Linux allows for a thread
    // name.
    EXPECT_STREQ(name, "tamwick-context");
}

TEST(ContextThread, ImpossibleStackIsAnErrorNotACrash) {
    bool ran = false;
    auto err = run_on_named_thread("huge", SIZE_MAX / 2, [&] { ran = true; });
    ASSERT_TRUE(err.has_value());
    // The text is rebuilt from the returned code, so whichever error the system picks is accepted.
    EXPECT_EQ(err->message, std::string(std::strerror(err->code)) + " (os error " +
                                std::to_string(err->code) + ")");
    EXPECT_NE(err->code, 0);
    EXPECT_FALSE(ran);
}

TEST(CommandLine, AutomationOnlyWithTheExactFlag) {
    std::string exe = "x", flag = "--automation", other = "--automation=1";
    char* with[] = {exe.data(), flag.data(), nullptr};
    char* without[] = {exe.data(), other.data(), nullptr};
    EXPECT_TRUE(automation_requested(2, with));
    EXPECT_FALSE(automation_requested(2, without));
    // The flag is in the array but beyond argc, so the count must bound the search.
    EXPECT_FALSE(automation_requested(1, with));
}

}  // namespace
}  // namespace tamwick
