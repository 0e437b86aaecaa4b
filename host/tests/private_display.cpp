/*
 * Starts an Xvfb child on the first call, reads its display number from a pipe, points the
 * environment at it and then opens GTK, which reads those variables as it initialises. One static
 * object keeps the child and the outcome, so a later call returns the first result without another
 * try. Its destructor stops the server and reaps it.
 */
#include "private_display.h"

#include <gtk/gtk.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace tamwick::testing {
namespace {

class PrivateDisplay {
  public:
    PrivateDisplay() { failure_ = start(); }
    ~PrivateDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::optional<std::string>& failure() const { return failure_; }

  private:
    std::optional<std::string> start() {
        if (gdk_display_get_default() != nullptr) return std::nullopt;  // GTK already up
        int fds[2];
        if (pipe(fds) != 0) return std::string("cannot make a pipe for Xvfb");
        pid_ = fork();
        if (pid_ < 0) return std::string("cannot fork for Xvfb");
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                   "1280x1024x24", static_cast<char*>(nullptr));
            _exit(127);
        }
        // The parent has to drop its own write end, or the read below would never see end of input
        // when Xvfb fails.
        close(fds[1]);
        // Xvfb writes its display number once it accepts connections; end of input means it
        // could not start (or is not installed).
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return std::string("Xvfb did not start (is it installed?)");
        setenv("DISPLAY", (":" + number).c_str(), 1);
        setenv("GDK_BACKEND", "x11", 1);
        unsetenv("WAYLAND_DISPLAY");
        if (!gtk_init_check(nullptr, nullptr)) {
            return "GTK cannot open the private display :" + number;
        }
        return std::nullopt;
    }

    // Stays -1 when GTK was already up; the destructor checks for a positive value because kill
    // with -1 would signal every process the user may signal.
    pid_t pid_ = -1;
    std::optional<std::string> failure_;
};

}  // namespace

std::optional<std::string> ensure_private_display() {
    static PrivateDisplay display;
    return display.failure();
}

}  // namespace tamwick::testing
