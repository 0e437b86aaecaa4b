// The HTTP plugin's test bench: a local HTTPS server signed by the development authority, and
// a fixture that drives the five commands through the router against it.
#pragma once

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "host_test_support.h"
#include "plugins/http/http_plugin.h"
#include "shell/capabilities.h"
#include "shell/router.h"
#include "shell/worker_pool.h"

namespace tamwick::testing_http {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline const std::string kDevDir = TAMWICK_DEV_DIR;
inline const std::string kPageOrigin = "tamwick://localhost";
inline constexpr std::size_t kBigSize = 10 * 1024 * 1024;
// The webview id that main_window() puts into each call. wait_until_held asks the plugin about the
// same id, so the two must stay equal.
inline constexpr std::uint64_t kMainView = 7;

using testing::error_of;

inline Caller main_window() { return testing::main_window_caller(kMainView); }

// `size` zero bytes, Brotli-compressed: a few bytes on the wire, `size` once decoded.
inline std::string brotli_zeros(std::size_t size) {
    const std::string zeros(size, '\0');
    std::string out(BrotliEncoderMaxCompressedSize(size), '\0');
    // In and out: the room in the buffer before the call, the compressed size after it. The resize
    // below then cuts off the unused rest.
    std::size_t length = out.size();
    if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                               size, reinterpret_cast<const std::uint8_t*>(zeros.data()), &length,
                               reinterpret_cast<std::uint8_t*>(out.data()))) {
        throw std::runtime_error("brotli failed");
    }
    out.resize(length);
    return out;
}

// A byte that depends on its position, so a test can check /big without keeping a copy. The first
// term repeats every 256 bytes, and the second shifts each 4096-byte block by one: byte 0 is 0,
// byte 1 is 31, byte 256 is 0 again, byte 4096 is 1. A lost or swapped block therefore shows. The
// whole pattern repeats after 1 MiB.
inline std::uint8_t big_byte(std::size_t i) {
    return static_cast<std::uint8_t>((i * 31 + i / 4096) & 0xff);
}

// A local HTTPS service with the routes the tests need. Handlers that stall wait on `release`,
// which the destructor pulls so the server can stop.
class TestServer {
  public:
    TestServer() : server_(cert("sandbox.crt").c_str(), cert("sandbox.key").c_str()) {
        server_.Get("/echo", [this](const auto& req, auto& res) { echo(req, res); });
        server_.Post("/echo", [this](const auto& req, auto& res) { echo(req, res); });
        server_.Get("/set-cookie", [](const httplib::Request&, httplib::Response& res) {
            // Max-Age makes this a cookie that outlives the client's session, and Path=/ makes it
            // go out with later requests to /echo, where the echoed headers show it.
            res.set_header("Set-Cookie", "session=abc123; Path=/; Max-Age=3600; Secure; HttpOnly");
            res.set_content("ok", "text/plain");
        });
        server_.Get("/redirect-in", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/echo", 302);
        });
        server_.Post("/see-other", [](const httplib::Request&, httplib::Response& res) {
            // A 303 tells the client to follow with a GET, and the "method" that /echo answers
            // shows whether it did.
            res.set_redirect("/echo", 303);
        });
        server_.Get("/redirect-out", [this](const httplib::Request&, httplib::Response& res) {
            // Same server, other host name: still outside the scope.
            res.set_redirect("https://127.0.0.1:" + std::to_string(port_) + "/echo", 302);
        });
        server_.Get("/no-content",
                    [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("nothing here", "text/plain");
        });
        server_.Get("/ends-with-one", [](const httplib::Request&, httplib::Response& res) {
            // The length is given because the text holds a zero byte, at which a plain C string
            // would end. The body's last byte is 1, the same value as the end flag that read_all
            // looks for, so a reader that confuses data with the flag stops too early.
            res.set_content(std::string("\x41\x00\x01\x01", 4), "application/octet-stream");
        });
        server_.Get("/loop", [](const httplib::Request&, httplib::Response& res) {
            // Redirects to itself, so only the client's own limit on redirects ends the chain.
            res.set_redirect("/loop", 302);
        });
        server_.Get("/no-location", [](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_content("moved, but not saying where", "text/plain");
        });
        server_.Get("/empty-location", [](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            // The header is present but empty, unlike /no-location, where it is absent.
            res.set_header("Location", "");
        });
        server_.Get("/slow-head", [this](const httplib::Request&, httplib::Response& res) {
            // Recorded before the stall, so a test can act while the client is still waiting for
            // the response head.
            arrived("/slow-head");
            wait_for_release(10s);
            res.set_content("late", "text/plain");
        });
        server_.Get("/slow-body", [this](const httplib::Request&, httplib::Response& res) {
            // Not a compressible type: a compressor would hold the first piece back.
            res.set_chunked_content_provider(
                "application/octet-stream",
                [this, sent = false](std::size_t, httplib::DataSink& sink) mutable {
                    // httplib calls the provider again until it reports the end. The first call
                    // sends five bytes and returns, so the client has a head and some data; the
                    // second one stalls. `sent` lives in the lambda, which is why it is mutable.
                    if (!sent) {
                        sent = true;
                        sink.write("first", 5);
                        return true;
                    }
                    wait_for_release(10s);
                    sink.done();
                    return true;
                });
        });
        // Declares 1000 bytes, sends 10, and drops the connection.
        server_.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "application/octet-stream",
                                     [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         // The first call has offset 0 and sends ten bytes. The
                                         // next has offset 10, and returning false there ends the
                                         // connection with 990 declared bytes still missing.
                                         if (offset > 0) return false;
                                         return sink.write("0123456789", 10);
                                     });
        });
        // Takes an upload without reading it until released: the sender's writes stall.
        server_.Post("/slow-upload", [this](const httplib::Request&, httplib::Response& res,
                                            const httplib::ContentReader&) {
            // With a ContentReader in its signature the handler runs before the body is read, and
            // this one never calls the reader.
            arrived("/slow-upload");
            wait_for_release(10s);
            res.set_content("late", "text/plain");
        });
        server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(
                kBigSize, "application/octet-stream",
                [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    // A piece may be shorter than the length asked for: httplib calls again with
                    // the offset moved on. Each byte is computed from its absolute position, so
                    // the content is the same however the body is split.
                    std::string piece(std::min<std::size_t>(length, 64 * 1024), '\0');
                    for (std::size_t i = 0; i < piece.size(); ++i) {
                        piece[i] = static_cast<char>(big_byte(offset + i));
                    }
                    return sink.write(piece.data(), piece.size());
                });
        });
        server_.Get("/redirect-to", [](const httplib::Request& req, httplib::Response& res) {
            res.status = 302;
            // The test chooses the target through the query, as in /redirect-to?to=..., and a
            // value with reserved characters has to be percent-encoded there.
            res.set_header("Location", req.get_param_value("to"));
        });
        server_.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
            // No declared length, and no end: only the client's limit stops it.
            res.set_chunked_content_provider("application/octet-stream",
                                             [](std::size_t, httplib::DataSink& sink) {
                                                 const std::string piece(64 * 1024, 'x');
                                                 // The result goes back to httplib, so a failed
                                                 // write, as after the client hangs up, ends the
                                                 // loop.
                                                 return sink.write(piece.data(), piece.size());
                                             });
        });
        server_.Get("/bomb", [](const httplib::Request&, httplib::Response& res) {
            // The body is compressed already, so the header is set by hand. The client receives
            // little but would have to hold 8 MiB, that is 8388608 bytes, once it is decoded.
            res.set_header("Content-Encoding", "br");
            res.set_content(brotli_zeros(8 * 1024 * 1024), "application/octet-stream");
        });
        server_.Get("/small-brotli", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Encoding", "br");
            res.set_content(brotli_zeros(1000), "application/octet-stream");
        });
        server_.Get("/zstd", [](const httplib::Request&, httplib::Response& res) {
            // A valid zstd frame of "hi": libcurl could decode it, but it was never asked for.
            res.set_header("Content-Encoding", "zstd");
            res.set_content(std::string("\x28\xb5\x2f\xfd\x20\x02\x11\x00\x00\x68\x69", 11),
                            "application/octet-stream");
        });
        // Binding comes before the thread starts, so the port the system picked is known before
        // any request or URL needs it.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // httplib offers no signal for "listening"; poll, with a deadline.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!server_.is_running()) {
            if (std::chrono::steady_clock::now() > deadline) {
                throw std::runtime_error("the test HTTPS server did not start");
            }
            std::this_thread::sleep_for(1ms);
        }
    }

    // Release comes before stop and join, because the join waits for running handlers. Without it
    // a stalled handler would hold up the end of the test until its own limit ran out.
    ~TestServer() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        release_.notify_all();
        server_.stop();
        thread_.join();
    }

    int port() const { return port_; }

    // Waits until a request for `path` has reached its handler, so a test acts while it is
    // in flight rather than after a guessed pause.
    bool wait_for_arrival(const std::string& path, int count = 1,
                          std::chrono::seconds limit = 10s) {
        std::unique_lock lock(mutex_);
        // The count runs from the server's start and is not reset. To wait for a second request to
        // the same path, pass 2; with 1 the call returns at once. False means the limit passed
        // first.
        return arrival_.wait_for(lock, limit, [&] { return arrivals_[path] >= count; });
    }
    int arrivals(const std::string& path) {
        std::lock_guard lock(mutex_);
        return arrivals_[path];
    }
    // The host is "localhost" although the socket is bound to 127.0.0.1. The plugin's scope is
    // built from this text, which is what puts the target of /redirect-out outside it.
    std::string origin() const { return "https://localhost:" + std::to_string(port_); }
    std::string url(const std::string& path) const { return origin() + path; }

  private:
    static std::string cert(const char* name) { return kDevDir + "/" + name; }

    // Only /slow-head and /slow-upload report here, so wait_for_arrival on another path runs to
    // its limit.
    void arrived(const std::string& path) {
        {
            std::lock_guard lock(mutex_);
            ++arrivals_[path];
        }
        arrival_.notify_all();
    }

    // Returns on release or after the limit without saying which. Only the destructor releases, so
    // during a test the stall lasts the full limit and the handler then goes on with its answer.
    void wait_for_release(std::chrono::seconds limit) {
        std::unique_lock lock(mutex_);
        release_.wait_for(lock, limit, [this] { return released_; });
    }

    // Answers what arrived: method, headers, body, and the parts of a multipart body.
    void echo(const httplib::Request& req, httplib::Response& res) {
        nlohmann::json headers = nlohmann::json::object();
        for (const auto& [name, value] : req.headers) {
            std::string key = name;
            // Header names ignore case in HTTP; in lower case a test can look them up by one
            // spelling. If a name comes twice, the later value replaces the earlier one.
            std::transform(key.begin(), key.end(), key.begin(), ::tolower);
            headers[key] = value;
        }
        nlohmann::json parts = nlohmann::json::object();
        for (const auto& [name, file] : req.files) parts[name] = file.content;
        const nlohmann::json answer = {
            {"method", req.method}, {"headers", headers}, {"body", req.body}, {"parts", parts}};
        res.set_content(answer.dump(), "application/json");
    }

    httplib::SSLServer server_;
    int port_ = 0;
    std::thread thread_;
    // Guards released_ and arrivals_. The two condition variables keep the sides apart: release_
    // wakes stalled handlers, arrival_ wakes waiting tests.
    std::mutex mutex_;
    std::condition_variable release_;
    bool released_ = false;
    std::condition_variable arrival_;
    std::map<std::string, int> arrivals_;
};

using Call = testing::PendingCall;

// Each test gets its own server, router, plugin and data directory. A request takes three steps:
// fetch gives a request id, send turns it into a response head, and the head's "rid" is the body
// id that read_all takes. Use start instead of call when the test must do something while the
// answer is pending.
class HttpPluginTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep tests that run in parallel out of each other's
        // directory. Removing it first clears what an aborted run with the same name may have
        // left.
        data_dir_ = fs::temp_directory_path() /
                    ("http-plugin-test-" + std::to_string(::getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(data_dir_);
        start_plugin();
    }
    void TearDown() override {
        // The plugin goes first, so it is no longer there to use the cookie file when the
        // directory is removed.
        plugin_.reset();
        fs::remove_all(data_dir_);
    }

    // Reads the server's origin, port included, so it can only be built once the server is bound.
    // Tests pass `limits` to replace the defaults.
    HttpPluginConfig config(http::EngineLimits limits = {}) const {
        return HttpPluginConfig{http_scope_for_origin(server_.origin()), cookie_file(), kPageOrigin,
                                kDevDir + "/sandbox-ca.crt", limits};
    }
    void start_plugin() { start_plugin(config()); }
    void start_plugin(HttpPluginConfig settings) {
        // A restart, as the next run of the application: a new router as well, since a
        // router refuses a second registration of the same command.
        plugin_.reset();
        // The old plugin is already gone here, because it was built on the old router, which this
        // line destroys. The data directory stays, so the new plugin gets the same cookie file
        // path as the one before.
        router_ = std::make_unique<Router>(app_capabilities());
        plugin_ = std::make_unique<HttpPlugin>(*router_, pool_, std::move(settings));
    }
    fs::path cookie_file() const { return data_dir_ / "com.tamwick.desktop" / ".cookies"; }

    // Starts a call and hands back its pending answer.
    std::unique_ptr<Call> start(const std::string& command, const Json& args) {
        auto call = std::make_unique<Call>();
        // The answer may come before dispatch returns or later from another thread; the pending
        // call takes both.
        router_->dispatch(command, args, main_window(), call->reply());
        return call;
    }
    // Blocks for the answer up to PendingCall's default limit of 20 s, then records a failure and
    // returns an Error.
    CommandResult call(const std::string& command, const Json& args) {
        return start(command, args)->get();
    }

    static Json request(const std::string& url, const std::string& method = "GET",
                        Json headers = Json::array(), Json data = nullptr) {
        // The doubled braces matter: a list of name and value pairs becomes a JSON object, while a
        // single pair alone would become an array. The defaults give {"clientConfig": {"method":
        // "GET", "url": ..., "headers": [], "data": null}}.
        return {{"clientConfig",
                 {{"method", method}, {"url", url}, {"headers", headers}, {"data", data}}}};
    }

    // "plugin:http|fetch": the request id, or a failed test.
    std::uint64_t fetch(const Json& args) {
        const CommandResult result = call("plugin:http|fetch", args);
        const auto* id = std::get_if<Json>(&result);
        // An Error or Bytes answer gives a null pointer here, and a JSON answer that is not an
        // unsigned number is refused too. ADD_FAILURE does not stop the test, so the caller goes
        // on with id 0.
        if (id == nullptr || !id->is_number_unsigned()) {
            ADD_FAILURE() << "fetch failed: " << error_of(result);
            return 0;
        }
        return id->get<std::uint64_t>();
    }

    // Sends and answers the response head (a JSON object) or the error.
    CommandResult send(std::uint64_t rid) { return call("plugin:http|fetch_send", {{"rid", rid}}); }

    Json head_of(const std::string& url, const std::string& method = "GET",
                 Json headers = Json::array(), Json data = nullptr) {
        const CommandResult result = send(fetch(request(url, method, headers, data)));
        const auto* head = std::get_if<Json>(&result);
        if (head == nullptr) {
            ADD_FAILURE() << "send failed: " << error_of(result);
            // The empty object lets the test go on after the failure; echo_of then throws at the
            // missing "rid".
            return Json::object();
        }
        return *head;
    }

    // Reads a body to its end, checking every frame's flag. Counts the data frames.
    std::string read_all(std::uint64_t bid, std::size_t* frames = nullptr) {
        std::string body;
        for (std::size_t n = 0;; ++n) {
            // The argument is called "rid" here too, but it carries the body id from the response
            // head, not the request id.
            const CommandResult result = call("plugin:http|fetch_read_body", {{"rid", bid}});
            const auto* frame = std::get_if<Bytes>(&result);
            if (frame == nullptr) {
                ADD_FAILURE() << "read failed: " << error_of(result);
                return body;
            }
            // Checked before back(), which is undefined on an empty container.
            if (frame->empty()) {
                ADD_FAILURE() << "empty frame";
                return body;
            }
            // The last byte of a frame is its flag: 0 for data, 1 for the end. A body "hello" sent
            // in one piece arrives as the five letters plus 0, then as a lone 1, and gives "hello"
            // with a frame count of 1.
            if (frame->back() == 1) {
                EXPECT_EQ(frame->size(), 1u) << "the end frame carries no data";
                // `n` rises once per data frame, so at the end frame it is their number. On a
                // failed read `*frames` keeps its old value.
                if (frames != nullptr) *frames = n;
                return body;
            }
            EXPECT_EQ(frame->back(), 0);
            EXPECT_GT(frame->size(), 1u) << "a data frame carries data";
            body.append(frame->begin(), frame->end() - 1);
        }
    }

    Json echo_of(const Json& head) {
        return Json::parse(read_all(head.at("rid").get<std::uint64_t>()));
    }

    // Waits until what the plugin holds for the main view is `expected`, or a deadline passes.
    bool wait_until_held(const http::HeldCounts& expected, std::chrono::seconds limit = 10s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // Compares for equality, not for "at least", and a state that lasts less than one poll can
        // be missed. Wait for counts that stay.
        while (plugin_->held(kMainView) != expected) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(5ms);  // a poll of the condition, not a guessed pause
        }
        return true;
    }

    // Members are destroyed in reverse order, so the plugin goes before the pool and router it was
    // given, and the server goes last. The server is also up before SetUp, which needs its port
    // for the plugin's scope.
    TestServer server_;
    std::unique_ptr<Router> router_;
    WorkerPool pool_{2};
    fs::path data_dir_;
    std::unique_ptr<HttpPlugin> plugin_;
};

}  // namespace tamwick::testing_http
