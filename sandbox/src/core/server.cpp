#include "core/server.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>

#include "core/area.h"
#include "core/database.h"
#include "core/request_body.h"
#include "core/routes.h"
#include "core/state.h"

namespace sandbox {

std::int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

namespace {

// The certificate names localhost; loopback listeners are reached under that name.
std::string origin_for(const std::string& host, int port) {
    const bool loopback = host == "127.0.0.1" || host == "0.0.0.0" || host == "::1" ||
                          host == "::" || host == "localhost";
    const std::string name = loopback                              ? "localhost"
                             : host.find(':') != std::string::npos ? "[" + host + "]"
                                                                   : host;
    return "https://" + name + ":" + std::to_string(port);
}

}  // namespace

struct SandboxServer::Impl {
    ServerOptions options;
    SandboxState state;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;
    bool areas_added = false;
};

SandboxServer::SandboxServer(ServerOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
}

SandboxServer::~SandboxServer() { stop(); }

std::optional<StartError> SandboxServer::start() {
    auto& impl = *impl_;
    if (impl.server) return StartError{1, "already started"};

    std::error_code error;
    std::filesystem::create_directories(impl.options.data_dir, error);
    if (error) {
        return StartError{2, "cannot create the data directory " + impl.options.data_dir.string() +
                                 ": " + error.message()};
    }
    try {
        impl.state.db = std::make_unique<Db>((impl.options.data_dir / kDataFileName).string());
        bool started_afresh = false;
        prepare_database(*impl.state.db, &started_afresh);
        if (started_afresh) {
            std::fprintf(stderr,
                         "tamwick-sandbox: the data file was made by another version of the "
                         "sandbox; started it afresh\n");
        }
    } catch (const std::exception& failure) {
        impl.state.db.reset();
        return StartError{2, std::string("cannot use the data file: ") + failure.what()};
    }

    impl.state.settings = AreaSettings{impl.options.data_dir, impl.options.area_options};

    auto server = std::make_unique<httplib::SSLServer>(impl.options.cert_file.c_str(),
                                                       impl.options.key_file.c_str());
    if (!server->is_valid()) {
        impl.state.db.reset();
        return StartError{2, "cannot load the certificate " + impl.options.cert_file.string() +
                                 " with the key " + impl.options.key_file.string()};
    }

    // A restart after stop() keeps the methods and controls added the first time.
    if (!impl.areas_added) {
        for (const Area* area : ordered_areas()) {
            if (area->add_methods) area->add_methods(impl.state.methods);
            if (area->add_controls) area->add_controls(impl.state.controls);
        }
        impl.areas_added = true;
    }
    // One cap for every body: a declared length over it is refused before anything is read,
    // and routes that take a body count what they read (see request_body.h).
    server->set_payload_max_length(kMaxBodyBytes);
    install_cors(*server);
    // The areas' own routes first: the first route that matches answers, and one of them may lie
    // below /v1 (the service's documents) without being a method.
    for (const Area* area : ordered_areas()) {
        if (area->add_routes) area->add_routes(*server, impl.state);
    }
    install_v1_routes(*server, impl.state);
    install_control_routes(*server, impl.state);
    install_fallback_routes(*server);
    server->set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
            response.status = 500;
            response.set_content(R"({"error":"sandbox failure"})", "application/json");
        });

    // httplib's default also sets SO_REUSEPORT, which lets a second sandbox bind the same port
    // and silently take half the connections; keep only SO_REUSEADDR for quick restarts.
    server->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    // Answers go out in several writes; without this each small answer waits out the client's
    // delayed acknowledgement (about 40 ms on loopback).
    server->set_tcp_nodelay(true);
    const int port =
        impl.options.port == 0
            ? server->bind_to_any_port(impl.options.host)
            : (server->bind_to_port(impl.options.host, impl.options.port) ? impl.options.port : -1);
    if (port <= 0) {
        impl.state.db.reset();
        return StartError{1, "cannot listen on " + impl.options.host + ":" +
                                 std::to_string(impl.options.port) +
                                 " (is another sandbox running?)"};
    }
    impl.port = port;
    impl.state.origin = origin_for(impl.options.host, port);
    impl.server = std::move(server);
    impl.thread = std::thread([server = impl.server.get()] { server->listen_after_bind(); });
    // httplib's stop() does nothing until the accept loop runs; wait for it so that a stop
    // right after start cannot leave the thread listening.
    while (!impl.server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return std::nullopt;
}

void SandboxServer::stop() {
    auto& impl = *impl_;
    if (!impl.server) return;
    impl.server->stop();
    if (impl.thread.joinable()) impl.thread.join();
    impl.server.reset();
    std::lock_guard lock(impl.state.db_mutex);
    impl.state.db.reset();
}

int SandboxServer::port() const { return impl_->port; }

const std::string& SandboxServer::origin() const { return impl_->state.origin; }

}  // namespace sandbox
