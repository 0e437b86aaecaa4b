// One running sandbox: HTTPS listener, data file and routes. Used by main and by the tests,
// which start it in-process on a free port.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace sandbox {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8443;  // 0 picks a free port
    std::filesystem::path data_dir;
    std::filesystem::path cert_file;
    std::filesystem::path key_file;
    // Values of the options that areas declare (Area::options), by name.
    std::map<std::string, std::string> area_options;
};

struct StartError {
    // 2 when the options were at fault (unreadable certificate, unusable data directory),
    // 1 for anything else (the port is taken).
    int exit_status;
    std::string message;
};

// The name of the data file inside the data directory.
inline constexpr const char* kDataFileName = "sandbox.sqlite";

class SandboxServer {
  public:
    explicit SandboxServer(ServerOptions options);
    ~SandboxServer();
    SandboxServer(const SandboxServer&) = delete;
    SandboxServer& operator=(const SandboxServer&) = delete;

    // Opens (creating and seeding when new) the data file, loads the certificate, binds and
    // starts serving on a background thread.
    std::optional<StartError> start();
    // Stops listening, finishes calls in flight and closes the data file. Idempotent.
    void stop();

    int port() const;
    // "https://localhost:PORT": the origin of URLs that the sandbox hands out.
    const std::string& origin() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sandbox
