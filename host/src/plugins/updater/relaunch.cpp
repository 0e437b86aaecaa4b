#include "plugins/updater/relaunch.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "core/error_texts.h"

extern char** environ;

namespace tamwick::updater {

namespace {

// What the old image holds open (the display connection, sockets to the web processes, files)
// closes as the new one starts, so nothing keeps the new version from opening them afresh.
void close_on_exec_above_stderr() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) {
        for (int fd = 3; fd < 65536; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd <= 2) continue;
        const int flags = ::fcntl(static_cast<int>(fd), F_GETFD);
        if (flags >= 0) ::fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
    }
    ::closedir(dir);
}

}  // namespace

std::optional<Launch> current_launch(int argc, char** argv) {
    std::error_code ec;
    Launch launch;
    launch.executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || launch.executable.empty() || !launch.executable.is_absolute()) return std::nullopt;
    for (int i = 0; i < argc && argv[i] != nullptr; ++i) launch.arguments.emplace_back(argv[i]);
    if (launch.arguments.empty()) launch.arguments.push_back(launch.executable.string());
    for (char** env = environ; env != nullptr && *env != nullptr; ++env) {
        launch.environment.emplace_back(*env);
    }
    const auto cwd = std::filesystem::current_path(ec);
    if (!ec) launch.working_dir = cwd.string();
    return launch;
}

Error relaunch(const Launch& launch) {
    std::vector<char*> argv;
    for (const auto& a : launch.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : launch.environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    // The old working directory may have been swapped away with the old version: enter the
    // directory of that name again.
    if (!launch.working_dir.empty() && ::chdir(launch.working_dir.c_str()) != 0) {
        [[maybe_unused]] const int ignored = ::chdir("/");
    }
    close_on_exec_above_stderr();
    ::execve(launch.executable.c_str(), argv.data(), envp.data());
    return Error{errors::restart_failed(launch.executable.string() + ": " + std::strerror(errno))};
}

}  // namespace tamwick::updater
