/*
 * Runs a throwaway session bus, and on request a keyring daemon, as child processes and makes them
 * the session of the test process. Start-up goes from the temporary directory to the bus, the
 * keyring, the environment variable and last the GIO connection, because each step uses what an
 * earlier one made. A step answers nothing on success or a text that says why it failed, and the
 * first such text ends the start. What a failed start leaves behind is taken down by stop(), which
 * the destructor and the next start both call.
 */
#include "private_secret_service.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <libsecret/secret.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "shell/gobject_ptr.h"

extern char** environ;

namespace tamwick::testing {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kStartTimeout = std::chrono::seconds(15);

// A file that cannot be opened gives an empty string, so a missing log merely shortens the error
// text it is added to.
std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The current environment with `overrides` replacing or adding variables.
std::vector<std::string> environment_with(const std::map<std::string, std::string>& overrides) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string item = *entry;
        // The name is the part before the first "=", so "HOME=/root" is compared as "HOME". An
        // overridden variable is skipped here and added once below, which keeps two entries of one
        // name out of the result.
        const std::string name = item.substr(0, item.find('='));
        if (overrides.count(name) == 0) env.push_back(item);
    }
    for (const auto& [name, value] : overrides) env.push_back(name + "=" + value);
    return env;
}

// The pointers lead into the strings of the caller, which must stay alive and unchanged while the
// array is in use. The null at the end is how the exec family finds the end of the array.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Starts `argv` with stdin from `stdin_fd` (or /dev/null), stdout to `stdout_fd` (or the log)
// and stderr to the log. Answers the pid, or -1 with `error` set.
pid_t spawn(std::vector<std::string> argv, std::vector<std::string> env, int stdin_fd,
            int stdout_fd, const std::string& log_path, std::string& error) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdin_fd >= 0) {
        // The copy made by dup2 loses the close-on-exec flag while the pipe's own descriptors keep
        // theirs, so the child is left with the standard stream and no stray pipe end.
        posix_spawn_file_actions_adddup2(&actions, stdin_fd, STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    if (stdout_fd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
    } else {
        // Output and errors open the log separately, each with its own offset; O_APPEND keeps one
        // from writing over the other.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_path.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0600);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log_path.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    std::vector<char*> args = c_strings(argv);
    std::vector<char*> envp = c_strings(env);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself and does not report through errno, so rc is
    // what gets turned into text.
    if (rc != 0) {
        error = "cannot run " + argv[0] + ": " + g_strerror(rc);
        return -1;
    }
    return pid;
}

// Takes the pid by reference and sets it to -1 once the child is reaped, so a second call does
// nothing and cannot hit a later process that was given the same number.
void terminate(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    int status = 0;
    // A zero means the child still runs. The pid ends the loop, and so does -1, which comes back
    // when there is no such child left to wait for.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        // After five seconds the child is killed outright; the wait that follows may then block,
        // since SIGKILL cannot be caught or ignored.
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid = -1;
}

// Reads one line from `fd` within the start time-out.
std::optional<std::string> read_line(int fd) {
    std::string line;
    const auto deadline = Clock::now() + kStartTimeout;
    while (Clock::now() < deadline) {
        pollfd ready{fd, POLLIN, 0};
        // The short poll brings the loop back to its deadline check about every 100 ms even when
        // nothing arrives. An interrupted poll is simply tried again.
        if (poll(&ready, 1, 100) <= 0) continue;
        char c = 0;
        const ssize_t n = read(fd, &c, 1);
        // End of input before a newline counts as failure, and the part of the line read so far is
        // dropped.
        if (n <= 0) return std::nullopt;
        if (c == '\n') return line;
        line += c;
    }
    return std::nullopt;
}

// A bus that knows no activatable services: nothing may start the user's own keyring daemon.
constexpr const char* kBusConfig = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=@DIR@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

}  // namespace

std::optional<std::string> PrivateSecretService::make_temp_dir() {
    // mkdtemp writes the chosen name over the six X characters in place, so the string must be
    // writable and holds the real path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "tamwick-vault-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) {
        return std::string("cannot make a temporary directory: ") + g_strerror(errno);
    }
    // Set only once the directory exists, because stop() removes whatever dir_ names.
    dir_ = pattern;
    for (const char* sub : {"/home", "/data", "/config", "/run"}) {
        std::filesystem::create_directories(dir_ + sub);
    }
    // A runtime directory is expected to be open to its owner alone, and both the bus socket and
    // the keyring use this one.
    std::filesystem::permissions(dir_ + "/run", std::filesystem::perms::owner_all);
    return std::nullopt;
}

std::optional<std::string> PrivateSecretService::start_bus() {
    std::string config = kBusConfig;
    // The 5 is the length of the placeholder "@DIR@"; the bus then makes its socket inside the run
    // folder.
    config.replace(config.find("@DIR@"), 5, dir_ + "/run");
    const std::string config_path = dir_ + "/bus.conf";
    // The stream is a temporary that ends with this statement, so the file is flushed and closed
    // before the daemon reads it.
    std::ofstream(config_path) << config;

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return std::string("cannot make a pipe");
    std::string error;
    bus_pid_ =
        spawn({"dbus-daemon", "--config-file=" + config_path, "--nofork", "--print-address=1"},
              environment_with({}), -1, out[1], dir_ + "/bus.log", error);
    // With the parent's copy closed, a daemon that dies early gives end of input at once;
    // otherwise read_line would wait out its full 15 seconds.
    close(out[1]);
    if (bus_pid_ < 0) {
        close(out[0]);
        return error;
    }
    std::optional<std::string> address = read_line(out[0]);
    close(out[0]);
    if (!address || address->empty()) {
        return "dbus-daemon printed no address: " + read_file(dir_ + "/bus.log");
    }
    bus_address_ = *address;
    return std::nullopt;
}

std::optional<std::string> PrivateSecretService::start_keyring() {
    int in[2];
    // Close-on-exec matters for the write end here: a copy inherited by the daemon would keep its
    // own standard input from ever reaching the end.
    if (pipe2(in, O_CLOEXEC) != 0) return std::string("cannot make a pipe");
    std::string error;
    keyring_pid_ =
        spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
              environment_with({{"DBUS_SESSION_BUS_ADDRESS", bus_address_},
                                {"HOME", dir_ + "/home"},
                                {"XDG_DATA_HOME", dir_ + "/data"},
                                {"XDG_CONFIG_HOME", dir_ + "/config"},
                                {"XDG_RUNTIME_DIR", dir_ + "/run"}}),
              in[0], -1, dir_ + "/keyring.log", error);
    close(in[0]);
    if (keyring_pid_ < 0) {
        close(in[1]);
        return error;
    }
    // The login keyring is created, and unlocked, with the password read up to end of input:
    // an empty line, for a throwaway keyring.
    const ssize_t written = write(in[1], "\n", 1);
    close(in[1]);
    if (written != 1) return std::string("cannot hand gnome-keyring-daemon its password");
    return wait_for_default_collection();
}

std::optional<std::string> PrivateSecretService::wait_for_default_collection() {
    GErrorPtr error;
    // A connection of its own, made from the address, because the environment variable does not
    // yet point at the private bus.
    GObjectPtr<GDBusConnection> probe(g_dbus_connection_new_for_address_sync(
        bus_address_.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, out(error)));
    if (!probe) return std::string("cannot connect to the private bus: ") + error->message;
    // Holds the answer for a time-out from the start; an early exit of the daemon replaces it, and
    // success clears it.
    std::optional<std::string> failure = "gnome-keyring-daemon did not offer a default collection";
    const auto deadline = Clock::now() + kStartTimeout;
    while (Clock::now() < deadline) {
        int status = 0;
        if (waitpid(keyring_pid_, &status, WNOHANG) == keyring_pid_) {
            // The wait above has already reaped the daemon, so the pid is forgotten and stop()
            // will not signal a number that may belong to another process by then.
            keyring_pid_ = -1;
            failure = "gnome-keyring-daemon exited";
            break;
        }
        GValuePtr<GVariant, g_variant_unref> answer(g_dbus_connection_call_sync(
            probe.get(), "org.freedesktop.secrets", "/org/freedesktop/secrets",
            "org.freedesktop.Secret.Service", "ReadAlias", g_variant_new("(s)", "default"),
            G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, nullptr));
        // A null answer is no failure yet: the call also fails while the daemon has not taken its
        // bus name, and the next round asks again.
        if (answer) {
            const gchar* path = nullptr;
            g_variant_get(answer.get(), "(&o)", &path);
            // The path "/" is how the Secret Service says that no collection has the alias. The
            // path text belongs to the answer, so it is compared while that is still held.
            const bool ready = std::string(path) != "/";
            if (ready) {
                failure.reset();
                break;
            }
        }
        // A poll with a deadline: the daemon announces nothing when its collection is ready.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    g_dbus_connection_close_sync(probe.get(), nullptr, nullptr);
    if (failure) *failure += "; its log: " + read_file(dir_ + "/keyring.log");
    return failure;
}

std::optional<std::string> PrivateSecretService::hold_session_connection() {
    GErrorPtr error;
    // GIO takes the address from DBUS_SESSION_BUS_ADDRESS and shares one connection per process,
    // so the variable must be set before this call. Holding a reference keeps that connection in
    // place for the length of the test.
    session_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, out(error)));
    if (!session_) {
        return std::string("cannot connect to the private bus as the session bus: ") +
               error->message;
    }
    if (g_dbus_connection_is_closed(session_.get())) {
        return std::string("GIO still holds a closed session bus connection of an earlier test");
    }
    // The shared connection ends the process when its bus goes away; this bus goes away on
    // purpose at the end of the test.
    g_dbus_connection_set_exit_on_close(session_.get(), FALSE);
    return std::nullopt;
}

std::optional<std::string> PrivateSecretService::start(bool with_keyring) {
    stop();
    if (auto failure = make_temp_dir()) return failure;
    if (auto failure = start_bus()) return failure;
    if (with_keyring) {
        if (auto failure = start_keyring()) return failure;
    }
    // An unset variable leaves saved_address_ empty. Together with env_changed_ this lets stop()
    // tell "was unset before" from "never touched", and unset or leave the variable accordingly.
    if (const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS")) saved_address_ = previous;
    env_changed_ = true;
    setenv("DBUS_SESSION_BUS_ADDRESS", bus_address_.c_str(), 1);
    return hold_session_connection();
}

std::optional<std::string> PrivateSecretService::start_without_bus() {
    stop();
    if (auto failure = make_temp_dir()) return failure;
    // The run folder exists but nothing creates this socket in it, so a connection attempt fails
    // at once. No child is started and session_ stays null.
    bus_address_ = "unix:path=" + dir_ + "/run/no-bus";
    if (const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS")) saved_address_ = previous;
    env_changed_ = true;
    setenv("DBUS_SESSION_BUS_ADDRESS", bus_address_.c_str(), 1);
    return std::nullopt;
}

void PrivateSecretService::stop() {
    // libsecret keeps its service proxy, and GIO its session connection, per process: both
    // go before the bus does, so that a later test connects afresh.
    secret_service_disconnect();
    if (session_) {
        g_dbus_connection_close_sync(session_.get(), nullptr, nullptr);
        session_.reset();
    }
    // The keyring goes first, while its bus is still up, so that it ends on the signal and not on
    // a lost connection.
    terminate(keyring_pid_);
    terminate(bus_pid_);
    if (env_changed_) {
        if (saved_address_) {
            setenv("DBUS_SESSION_BUS_ADDRESS", saved_address_->c_str(), 1);
        } else {
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        }
        saved_address_.reset();
        env_changed_ = false;
    }
    if (!dir_.empty()) {
        std::error_code ignored;
        // The overload with an error code does not throw on a file system error, which matters
        // because the destructor calls stop().
        std::filesystem::remove_all(dir_, ignored);
        dir_.clear();
    }
    bus_address_.clear();
}

}  // namespace tamwick::testing
