// Start-up: assembles the application in a fixed order and runs it.
//
//   1. the command router (the shell's application builder)
//   2. plugins: opener, HTTP client, clipboard, updater
//   3. the host's own commands (session vault, desktop update)
//   4. the application context, built on a named thread with an 8 MiB stack, joined
//   5. the shell: the window "main", the document, the event loop
//
// The thread and the context factory are injectable so that their failures can be provoked.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "app/context.h"
#include "core/error.h"
#include "platform/named_thread.h"  // the real run_on_thread

namespace tamwick {

class Router;

inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;
inline constexpr const char* kContextThreadName = "tamwick-context";

// Exit status when building the context panics (throws).
inline constexpr int kPanicExitStatus = 101;

struct StartupHooks {
    // Runs `body` on a new thread named `name` with a stack of `stack_size` bytes and waits for
    // it. Answers the system's error text when the thread cannot be created.
    std::function<Status(const char* name, std::size_t stack_size,
                         const std::function<void()>& body)>
        run_on_thread;
    std::function<AppContext(const AppDirs&)> create_context;
    // Opens the window and runs the event loop until it ends. Answers an error text when the
    // shell cannot build or run the application.
    std::function<Status(const AppContext&, const Router&, bool automation)> run_shell;
};

// The real thread (pthread), the real context and the GTK shell.
StartupHooks default_startup_hooks();

// True when the command line asks for WebDriver automation ("--automation").
bool automation_requested(int argc, char** argv);

// The process's life: returns the exit status once the event loop has ended, or replaces the
// process with the new version after an update has been installed.
int run(int argc, char** argv);
int run(int argc, char** argv, const StartupHooks& hooks);

}  // namespace tamwick
