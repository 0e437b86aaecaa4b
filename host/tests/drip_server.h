// A local HTTPS update server that holds or drips its answers, for the tests of the updater's
// time limits and of where the update work runs.
#pragma once

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace tamwick::testing_update {

// /drip answers `chunk` bytes every `interval`, `chunks` times (0: without end); /update.json
// answers "no update" once released. Stopping ends every answer at once.
class DripServer {
  public:
    // One write of `chunk` bytes is followed by a wait of `interval`, the last write included.
    // With {10, 100ms, 3} the client gets 30 bytes, and the answer ends about 300 ms after the
    // first write.
    struct Pace {
        std::size_t chunk;
        std::chrono::milliseconds interval;
        std::size_t chunks;
    };

    DripServer() : server_(dev_file("sandbox.crt").c_str(), dev_file("sandbox.key").c_str()) {
        server_.Get("/drip", [this](const httplib::Request&, httplib::Response& res) {
            // Copied when the request arrives, so a later set_pace changes later requests and not
            // this answer.
            const Pace pace = pace_;
            // Behind a shared pointer because the provider runs once per chunk and may be copied;
            // the copies must go on counting together.
            auto sent = std::make_shared<std::size_t>(0);
            res.set_chunked_content_provider(
                "application/octet-stream", [this, pace, sent](size_t, httplib::DataSink& sink) {
                    if (pace.chunks != 0 && *sent == pace.chunks) {
                        sink.done();
                        return true;
                    }
                    const std::string bytes(pace.chunk, 'x');
                    if (!sink.write(bytes.data(), bytes.size())) return false;
                    ++*sent;
                    std::unique_lock lock(mutex_);
                    // A plain timeout gives true, which asks httplib for the next chunk. Once
                    // `stopping_` is set the wait ends early and the result is false, which drops
                    // the answer.
                    return !changed_.wait_for(lock, pace.interval, [this] { return stopping_; });
                });
        });
        server_.Get("/update.json", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            // Counts the requests that have come, and does not go down when one is answered.
            ++held_requests_;
            changed_.notify_all();
            changed_.wait(lock, [this] { return released_ || stopping_; });
            res.status = 204;
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!server_.is_running()) {
            if (std::chrono::steady_clock::now() > deadline) {
                throw std::runtime_error("the drip server did not start");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The flag must be set before the join: a held /update.json waits without a time limit, so its
    // handler would keep the server thread from ending.
    ~DripServer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        server_.stop();
        thread_.join();
    }

    std::string url(const std::string& path) const {
        return "https://localhost:" + std::to_string(port_) + path;
    }
    void set_pace(Pace pace) { pace_ = pace; }
    // Waits until `count` requests for /update.json have come.
    bool wait_for_held_requests(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20),
                                 [&] { return held_requests_ >= count; });
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }

  private:
    static std::string dev_file(const char* name) {
        return std::string(TAMWICK_DEV_DIR) + "/" + name;
    }

    httplib::SSLServer server_;
    int port_ = 0;
    std::thread thread_;
    Pace pace_{};
    // Guards stopping_, released_ and held_requests_. One condition variable serves both the
    // handlers and the waiting test, so each change notifies all and each waiter checks its own
    // predicate.
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    bool released_ = false;
    int held_requests_ = 0;
};

}  // namespace tamwick::testing_update
