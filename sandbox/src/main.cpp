// tamwick-sandbox: the local Tamwick service for development and tests.
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/cli.h"
#include "core/server.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    auto parsed = sandbox::parse_command_line(args);
    if (auto* exit = std::get_if<sandbox::CliExit>(&parsed)) {
        std::fputs(exit->message.c_str(), exit->status == 0 ? stdout : stderr);
        return exit->status;
    }

    // Block the stop signals before any thread starts, so only sigwait below receives them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    // A client that hangs up mid-answer must not end the process.
    signal(SIGPIPE, SIG_IGN);

    sandbox::SandboxServer server(std::get<sandbox::ServerOptions>(parsed));
    if (auto error = server.start()) {
        std::fprintf(stderr, "tamwick-sandbox: %s\n", error->message.c_str());
        return error->exit_status;
    }
    std::printf("tamwick-sandbox: listening on %s\n", server.origin().c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&stop_signals, &received);
    std::printf("tamwick-sandbox: stopping (signal %d)\n", received);
    std::fflush(stdout);
    server.stop();
    return 0;
}
