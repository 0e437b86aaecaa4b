// The HTTP plugin end to end: the five commands through the router, against a local HTTPS
// server that trusts only the development certificate authority.
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include "plugins/http/http_plugin.h"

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

#include "app/permissions.h"
#include "host_test_support.h"
#include "shell/router.h"
#include "shell/worker_pool.h"

namespace tamwick {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kDevDir = TAMWICK_DEV_DIR;
const std::string kPageOrigin = "tamwick://localhost";
constexpr std::size_t kBigSize = 10 * 1024 * 1024;

using testing::error_of;

Caller main_window() { return testing::main_window_caller(7); }

std::uint8_t big_byte(std::size_t i) {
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
            res.set_header("Set-Cookie", "session=abc123; Path=/; Max-Age=3600; Secure; HttpOnly");
            res.set_content("ok", "text/plain");
        });
        server_.Get("/redirect-in", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/echo", 302);
        });
        server_.Post("/see-other", [](const httplib::Request&, httplib::Response& res) {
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
            res.set_content(std::string("\x41\x00\x01\x01", 4), "application/octet-stream");
        });
        server_.Get("/loop", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/loop", 302);
        });
        server_.Get("/no-location", [](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_content("moved, but not saying where", "text/plain");
        });
        server_.Get("/empty-location", [](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", "");
        });
        server_.Get("/slow-head", [this](const httplib::Request&, httplib::Response& res) {
            arrived("/slow-head");
            wait_for_release(10s);
            res.set_content("late", "text/plain");
        });
        server_.Get("/slow-body", [this](const httplib::Request&, httplib::Response& res) {
            // Not a compressible type: a compressor would hold the first piece back.
            res.set_chunked_content_provider(
                "application/octet-stream",
                [this, sent = false](std::size_t, httplib::DataSink& sink) mutable {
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
        server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(
                kBigSize, "application/octet-stream",
                [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    std::string piece(std::min<std::size_t>(length, 64 * 1024), '\0');
                    for (std::size_t i = 0; i < piece.size(); ++i) {
                        piece[i] = static_cast<char>(big_byte(offset + i));
                    }
                    return sink.write(piece.data(), piece.size());
                });
        });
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
    bool wait_for_arrival(const std::string& path, std::chrono::seconds limit = 10s) {
        std::unique_lock lock(mutex_);
        return arrival_.wait_for(lock, limit, [&] { return arrivals_[path] > 0; });
    }
    std::string origin() const { return "https://localhost:" + std::to_string(port_); }
    std::string url(const std::string& path) const { return origin() + path; }

  private:
    static std::string cert(const char* name) { return kDevDir + "/" + name; }

    void arrived(const std::string& path) {
        {
            std::lock_guard lock(mutex_);
            ++arrivals_[path];
        }
        arrival_.notify_all();
    }

    void wait_for_release(std::chrono::seconds limit) {
        std::unique_lock lock(mutex_);
        release_.wait_for(lock, limit, [this] { return released_; });
    }

    // Answers what arrived: method, headers, body, and the parts of a multipart body.
    void echo(const httplib::Request& req, httplib::Response& res) {
        nlohmann::json headers = nlohmann::json::object();
        for (const auto& [name, value] : req.headers) {
            std::string key = name;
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
    std::mutex mutex_;
    std::condition_variable release_;
    bool released_ = false;
    std::condition_variable arrival_;
    std::map<std::string, int> arrivals_;
};

using Call = testing::PendingCall;

class HttpPluginTest : public ::testing::Test {
  protected:
    void SetUp() override {
        data_dir_ = fs::temp_directory_path() /
                    ("http-plugin-test-" + std::to_string(::getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(data_dir_);
        start_plugin();
    }
    void TearDown() override {
        plugin_.reset();
        fs::remove_all(data_dir_);
    }

    HttpPluginConfig config() const {
        return HttpPluginConfig{http_scope_for_origin(server_.origin()), cookie_file(), kPageOrigin,
                                kDevDir + "/sandbox-ca.crt"};
    }
    void start_plugin() { start_plugin(config()); }
    void start_plugin(HttpPluginConfig settings) {
        // A restart, as the next run of the application: a new router as well, since a
        // router refuses a second registration of the same command.
        plugin_.reset();
        router_ = std::make_unique<Router>();
        plugin_ = std::make_unique<HttpPlugin>(*router_, pool_, std::move(settings));
    }
    fs::path cookie_file() const { return data_dir_ / "com.tamwick.desktop" / ".cookies"; }

    // Starts a call and hands back its pending answer.
    std::unique_ptr<Call> start(const std::string& command, const Json& args) {
        auto call = std::make_unique<Call>();
        router_->dispatch(command, args, main_window(), call->reply());
        return call;
    }
    CommandResult call(const std::string& command, const Json& args) {
        return start(command, args)->get();
    }

    static Json request(const std::string& url, const std::string& method = "GET",
                        Json headers = Json::array(), Json data = nullptr) {
        return {{"clientConfig",
                 {{"method", method}, {"url", url}, {"headers", headers}, {"data", data}}}};
    }

    // "plugin:http|fetch": the request id, or a failed test.
    std::uint64_t fetch(const Json& args) {
        const CommandResult result = call("plugin:http|fetch", args);
        const auto* id = std::get_if<Json>(&result);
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
            return Json::object();
        }
        return *head;
    }

    // Reads a body to its end, checking every frame's flag. Counts the data frames.
    std::string read_all(std::uint64_t bid, std::size_t* frames = nullptr) {
        std::string body;
        for (std::size_t n = 0;; ++n) {
            const CommandResult result = call("plugin:http|fetch_read_body", {{"rid", bid}});
            const auto* frame = std::get_if<Bytes>(&result);
            if (frame == nullptr) {
                ADD_FAILURE() << "read failed: " << error_of(result);
                return body;
            }
            if (frame->empty()) {
                ADD_FAILURE() << "empty frame";
                return body;
            }
            if (frame->back() == 1) {
                EXPECT_EQ(frame->size(), 1u) << "the end frame carries no data";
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

    TestServer server_;
    std::unique_ptr<Router> router_;
    WorkerPool pool_{2};
    fs::path data_dir_;
    std::unique_ptr<HttpPlugin> plugin_;
};

TEST_F(HttpPluginTest, ScopeAllowsOnlyTheServiceOriginOverHttps) {
    const std::string port = std::to_string(server_.port());
    struct Case {
        std::string url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://localhost:" + port + "/echo", true},
        {"https://LOCALHOST:" + port + "/v1/items/items_list?page=1", true},
        {"https://localhost:" + port, true},
        {"https://127.0.0.1:" + port + "/echo", false},                                // other host
        {"https://localhost:" + std::to_string(server_.port() + 1) + "/echo", false},  // port
        {"https://localhost/echo", false},              // default port 443
        {"http://localhost:" + port + "/echo", false},  // plain http
        {"wss://localhost:" + port + "/echo", false},
        {"https://localhost:" + port + "@evil.example/echo", false},  // user-info trick
        {"https://user:pw@localhost:" + port + "/echo", false},
        {"https://localhost:" + port + ".evil.example/echo", false},
        {"localhost:" + port + "/echo", false},
        {"not a url", false},
    };
    for (const auto& c : cases) {
        const CommandResult result = call("plugin:http|fetch", request(c.url));
        if (c.allowed) {
            EXPECT_TRUE(std::holds_alternative<Json>(result)) << c.url << ": " << error_of(result);
        } else {
            EXPECT_EQ(error_of(result), "url not allowed on the configured scope: " + c.url);
        }
    }
}

TEST_F(HttpPluginTest, RedirectsAreFollowedInsideTheScopeOnly) {
    const Json inside = head_of(server_.url("/redirect-in"));
    EXPECT_EQ(inside.value("status", 0), 200);
    EXPECT_EQ(inside.value("url", ""), server_.url("/echo"));
    EXPECT_EQ(echo_of(inside)["method"], "GET");

    // A POST answered by 303 goes on as a GET without the body.
    const Json see_other = head_of(server_.url("/see-other"), "POST",
                                   Json::array({Json::array({"Content-Type", "text/plain"})}),
                                   Json::array({104, 105}));
    const Json echoed = echo_of(see_other);
    EXPECT_EQ(echoed["method"], "GET");
    EXPECT_EQ(echoed["body"], "");

    EXPECT_EQ(error_of(send(fetch(request(server_.url("/redirect-out"))))),
              "url not allowed on the configured scope: https://127.0.0.1:" +
                  std::to_string(server_.port()) + "/echo (redirected from " +
                  server_.url("/redirect-out") + ")");

    // With redirects turned off the redirect itself is the answer.
    Json no_follow = request(server_.url("/redirect-in"));
    no_follow["clientConfig"]["maxRedirections"] = 0;
    const CommandResult result = send(fetch(no_follow));
    ASSERT_TRUE(std::holds_alternative<Json>(result)) << error_of(result);
    EXPECT_EQ(std::get<Json>(result).value("status", 0), 302);
}

TEST_F(HttpPluginTest, RedirectLoopsAndRedirectsWithoutATargetEndTheSend) {
    EXPECT_EQ(error_of(send(fetch(request(server_.url("/loop"))))),
              "too many redirects (more than 10)");
    Json limited = request(server_.url("/loop"));
    limited["clientConfig"]["maxRedirections"] = 2;
    EXPECT_EQ(error_of(send(fetch(limited))), "too many redirects (more than 2)");

    // No Location at all: nothing to follow, so the 302 itself is the answer.
    const Json unmoved = head_of(server_.url("/no-location"));
    EXPECT_EQ(unmoved.value("status", 0), 302);
    EXPECT_EQ(read_all(unmoved.at("rid")), "moved, but not saying where");
    // A Location that names nothing the client can go to fails the send.
    EXPECT_EQ(error_of(send(fetch(request(server_.url("/empty-location"))))),
              "redirect 302 without a usable location");
}

TEST_F(HttpPluginTest, ASecondSendOrASecondPendingReadIsRefused) {
    const std::uint64_t rid = fetch(request(server_.url("/slow-head")));
    auto first = start("plugin:http|fetch_send", {{"rid", rid}});
    EXPECT_EQ(error_of(send(rid)), "request " + std::to_string(rid) + " is already being sent");
    EXPECT_TRUE(std::holds_alternative<Json>(call("plugin:http|fetch_cancel", {{"rid", rid}})));
    EXPECT_EQ(error_of(first->get()), "Request cancelled");

    // Sent and answered: the request id is spent.
    const std::uint64_t done = fetch(request(server_.url("/echo")));
    const std::uint64_t bid = std::get<Json>(send(done)).at("rid");
    EXPECT_EQ(error_of(send(done)), "unknown request id " + std::to_string(done));
    read_all(bid);

    const std::uint64_t slow = head_of(server_.url("/slow-body")).at("rid");
    ASSERT_TRUE(
        std::holds_alternative<Bytes>(call("plugin:http|fetch_read_body", {{"rid", slow}})));
    auto waiting = start("plugin:http|fetch_read_body", {{"rid", slow}});
    EXPECT_EQ(error_of(call("plugin:http|fetch_read_body", {{"rid", slow}})),
              "a read of body " + std::to_string(slow) + " is already pending");
    EXPECT_TRUE(
        std::holds_alternative<Json>(call("plugin:http|fetch_cancel_body", {{"rid", slow}})));
    EXPECT_EQ(error_of(waiting->get()), "Request cancelled");
}

TEST_F(HttpPluginTest, ForbiddenHeadersAreDroppedAndOriginIsThePages) {
    const Json headers = Json::array({
        Json::array({"X-Custom", "kept"}),
        Json::array({"Cookie", "stolen=1"}),
        Json::array({"Origin", "https://evil.example"}),
        Json::array({"Referer", "https://evil.example/"}),
        Json::array({"Sec-Fetch-Mode", "no-cors"}),
        Json::array({"Proxy-Authorization", "Basic eA=="}),
        Json::array({"Access-Control-Request-Method", "PUT"}),
        Json::array({"Connection", "close"}),
        Json::array({"DNT", "1"}),
        Json::array({"Accept-Charset", "latin1"}),
        Json::array({"TE", "trailers"}),
    });
    const Json seen = echo_of(head_of(server_.url("/echo"), "GET", headers))["headers"];
    EXPECT_EQ(seen.value("x-custom", ""), "kept");
    EXPECT_EQ(seen.value("origin", ""), kPageOrigin);
    EXPECT_TRUE(seen.value("user-agent", "").starts_with("libcurl/")) << seen.dump();
    for (const char* dropped : {"cookie", "referer", "sec-fetch-mode", "proxy-authorization",
                                "access-control-request-method", "dnt", "accept-charset", "te"}) {
        EXPECT_FALSE(seen.contains(dropped)) << dropped;
    }
    EXPECT_NE(seen.value("connection", ""), "close");

    // The page's own user agent wins over the client's.
    const Json mine = echo_of(head_of(server_.url("/echo"), "GET",
                                      Json::array({Json::array({"User-Agent", "Tamwick/1"})})));
    EXPECT_EQ(mine["headers"].value("user-agent", ""), "Tamwick/1");
}

TEST_F(HttpPluginTest, BodiesGoOutAsGivenWithTheMultipartBoundaryKept) {
    const std::string boundary = "----TamwickBoundary7MA4YWxk";
    const std::string body = "--" + boundary +
                             "\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\n"
                             "\xe4\xbd\xa0\xe5\xa5\xbd\r\n--" +
                             boundary + "--\r\n";
    // As a list of numbers, and as the bytes the page's bridge delivers.
    Json list = Json::array();
    for (unsigned char c : body) list.push_back(c);
    const Json binary = Json::binary(Json::binary_t::container_type(body.begin(), body.end()));
    const std::string type = "multipart/form-data; boundary=" + boundary;
    for (const Json& bytes : {list, binary}) {
        const Json echoed =
            echo_of(head_of(server_.url("/echo"), "POST",
                            Json::array({Json::array({"Content-Type", type})}), bytes));
        EXPECT_EQ(echoed["headers"].value("content-type", ""), type);
        EXPECT_EQ(echoed["parts"].value("title", ""), "\xe4\xbd\xa0\xe5\xa5\xbd");
    }

    // No type of the page's own: none is made up for it.
    const Json plain =
        echo_of(head_of(server_.url("/echo"), "POST", Json::array(), Json::array({123, 125})));
    EXPECT_EQ(plain["body"], "{}");
    EXPECT_FALSE(plain["headers"].contains("content-type")) << plain.dump();
}

TEST_F(HttpPluginTest, BadRequestConfigurationsAreRefusedWithAReason) {
    const std::string url = server_.url("/echo");
    const Json get = {{"method", "GET"}, {"url", url}};
    const auto with = [&](const char* key, Json value) {
        Json config = get;
        config[key] = std::move(value);
        return config;
    };
    struct Case {
        Json config;
        std::string error;
    };
    const Case cases[] = {
        {{{"url", url}}, "clientConfig.method must be a text"},
        {{{"method", "GET"}, {"url", 5}}, "clientConfig.url must be a text"},
        {{{"method", "GE T"}, {"url", url}}, "clientConfig.method is not a valid method"},
        {{{"method", "connect"}, {"url", url}}, "clientConfig.method CONNECT is not allowed"},
        {with("headers", Json::array({Json::array({"only-a-name"})})),
         "clientConfig.headers must be a list of [name, value] pairs of texts"},
        {with("headers", Json::array({Json::array({"X-A", "b\r\nX-Injected: 1"})})),
         "clientConfig.headers: invalid value for header X-A"},
        {{{"method", "POST"}, {"url", url}, {"data", {1, 256}}},
         "clientConfig.data must be null, bytes, or a list of numbers 0 to 255"},
        {{{"method", "POST"}, {"url", url}, {"data", "text"}},
         "clientConfig.data must be null, bytes, or a list of numbers 0 to 255"},
        {with("data", {1}), "a GET request cannot have a body"},
        {with("maxRedirections", -1), "clientConfig.maxRedirections must be a number of 0 or more"},
        {with("connectTimeout", "soon"),
         "clientConfig.connectTimeout must be a number of 0 or more"},
        {with("danger", {{"acceptInvalidCerts", true}}),
         "clientConfig.danger.acceptInvalidCerts is not supported: certificates and host names "
         "are always verified"},
        // Proxies are taken as the page gives them, but only in a shape the client can use.
        {with("proxy", "http://proxy.example"), "clientConfig.proxy must be an object"},
        {with("proxy", {{"https", ""}}), "clientConfig.proxy: empty proxy URL"},
        {with("proxy", {{"all", 8080}}),
         "clientConfig.proxy: a proxy must be a URL text or an object with a url"},
        {with("proxy", {{"https", {{"url", "http://proxy.example"}, {"basicAuth", "user:pw"}}}}),
         "clientConfig.proxy: basicAuth must hold a username and a password"},
        {with("proxy",
              {{"https", {{"url", "http://proxy.example"}, {"basicAuth", {{"username", "u"}}}}}}),
         "clientConfig.proxy: basicAuth must hold a username and a password"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_of(call("plugin:http|fetch", {{"clientConfig", c.config}})), c.error)
            << c.config.dump();
    }
}

TEST_F(HttpPluginTest, CredentialsInTheUrlAreRefusedAndAGivenProxyIsUsed) {
    // Basic auth in the URL never reaches the wire: the scope refuses any user info.
    const std::string with_user =
        "https://user:pw@localhost:" + std::to_string(server_.port()) + "/echo";
    EXPECT_EQ(error_of(call("plugin:http|fetch", request(with_user))),
              "url not allowed on the configured scope: " + with_user);

    // A proxy that is not there fails the send with the client's own error ...
    Json proxied = request(server_.url("/echo"));
    proxied["clientConfig"]["proxy"] = {
        {"https",
         {{"url", "http://127.0.0.1:9"}, {"basicAuth", {{"username", "u"}, {"password", "p"}}}}}};
    const std::string refused = error_of(send(fetch(proxied)));
    EXPECT_NE(refused.find("127.0.0.1 port 9"), std::string::npos) << refused;
    // ... and one the request's host is exempt from is not asked at all.
    proxied["clientConfig"]["proxy"]["https"]["noProxy"] = "localhost";
    EXPECT_EQ(echo_of(std::get<Json>(send(fetch(proxied))))["method"], "GET");
}

TEST_F(HttpPluginTest, CertificatesAreVerifiedAgainstTheTrustedAuthorities) {
    // Without the development authority the local certificate is not trusted.
    start_plugin(
        HttpPluginConfig{http_scope_for_origin(server_.origin()), cookie_file(), kPageOrigin, ""});
    const std::string error = error_of(send(fetch(request(server_.url("/echo")))));
    EXPECT_NE(error.find("certificate"), std::string::npos) << error;
}

TEST_F(HttpPluginTest, CookiesAreKeptSentAndSurviveARestart) {
    EXPECT_EQ(read_all(head_of(server_.url("/set-cookie")).at("rid")), "ok");

    // On disk at once, before the plugin ends, and for the owner only.
    ASSERT_TRUE(fs::exists(cookie_file()));
    struct stat info {};
    ASSERT_EQ(::stat(cookie_file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600);
    {
        std::ifstream in(cookie_file());
        const std::string content((std::istreambuf_iterator<char>(in)), {});
        EXPECT_NE(content.find("abc123"), std::string::npos);
    }
    EXPECT_EQ(echo_of(head_of(server_.url("/echo")))["headers"].value("cookie", ""),
              "session=abc123");

    start_plugin();  // a restart: the old plugin saves, the new one loads
    EXPECT_EQ(echo_of(head_of(server_.url("/echo")))["headers"].value("cookie", ""),
              "session=abc123");
    ASSERT_EQ(::stat(cookie_file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600);
}

TEST_F(HttpPluginTest, ACorruptCookieFileStartsEmptyAndIsReplaced) {
    plugin_.reset();
    fs::create_directories(cookie_file().parent_path());
    {
        std::ofstream out(cookie_file(), std::ios::binary);
        out << "this is not\ta cookie file\n" << std::string("\0\xff\xfe", 3);
    }
    start_plugin();
    EXPECT_FALSE(echo_of(head_of(server_.url("/echo")))["headers"].contains("cookie"));

    read_all(head_of(server_.url("/set-cookie")).at("rid"));
    start_plugin();
    EXPECT_EQ(echo_of(head_of(server_.url("/echo")))["headers"].value("cookie", ""),
              "session=abc123");
}

TEST_F(HttpPluginTest, CancelBeforeSendFailsTheSend) {
    const std::uint64_t rid = fetch(request(server_.url("/echo")));
    EXPECT_TRUE(std::holds_alternative<Json>(call("plugin:http|fetch_cancel", {{"rid", rid}})));
    EXPECT_EQ(error_of(send(rid)), "Request cancelled");

    // The send used the cancel up: the id names nothing any more.
    EXPECT_EQ(error_of(send(rid)), "unknown request id " + std::to_string(rid));

    EXPECT_EQ(error_of(call("plugin:http|fetch_cancel", {{"rid", 987654}})),
              "unknown request id 987654");
    EXPECT_EQ(error_of(call("plugin:http|fetch_cancel_body", {{"rid", 987654}})),
              "unknown body id 987654");
    EXPECT_EQ(error_of(call("plugin:http|fetch_read_body", {{"rid", 987654}})),
              "unknown body id 987654");
    EXPECT_EQ(error_of(send(987654)), "unknown request id 987654");
    EXPECT_EQ(error_of(call("plugin:http|fetch_send", {{"rid", -1}})), "unknown id -1");
}

TEST_F(HttpPluginTest, IdsBelongToTheWebViewThatMadeThem) {
    const std::uint64_t rid = fetch(request(server_.url("/echo")));
    Caller other = main_window();
    other.webview_id = 8;
    Call stranger;
    router_->dispatch("plugin:http|fetch_send", {{"rid", rid}}, other, stranger.reply());
    EXPECT_EQ(error_of(stranger.get()), "unknown request id " + std::to_string(rid));
    EXPECT_EQ(echo_of(std::get<Json>(send(rid)))["method"], "GET");  // still the owner's
}

TEST_F(HttpPluginTest, CancelDuringSendEndsTheWaitAtOnce) {
    const std::uint64_t rid = fetch(request(server_.url("/slow-head")));
    const auto started = std::chrono::steady_clock::now();
    auto pending = start("plugin:http|fetch_send", {{"rid", rid}});
    ASSERT_TRUE(server_.wait_for_arrival("/slow-head"));
    EXPECT_TRUE(std::holds_alternative<Json>(call("plugin:http|fetch_cancel", {{"rid", rid}})));
    EXPECT_EQ(error_of(pending->get()), "Request cancelled");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << "the server answers after 10 s";
}

TEST_F(HttpPluginTest, CancelDuringTheBodyAnswersThePendingReadAndReleasesTheId) {
    const std::uint64_t bid = head_of(server_.url("/slow-body")).at("rid");
    const CommandResult first = call("plugin:http|fetch_read_body", {{"rid", bid}});
    ASSERT_TRUE(std::holds_alternative<Bytes>(first)) << error_of(first);
    EXPECT_EQ(std::get<Bytes>(first), (Bytes{'f', 'i', 'r', 's', 't', 0}));

    // Calls reach the client's loop in the order they are made: this read is pending (the
    // server holds the rest back) before the cancel arrives.
    auto waiting = start("plugin:http|fetch_read_body", {{"rid", bid}});
    EXPECT_TRUE(
        std::holds_alternative<Json>(call("plugin:http|fetch_cancel_body", {{"rid", bid}})));
    EXPECT_EQ(error_of(waiting->get()), "Request cancelled");
    EXPECT_EQ(error_of(call("plugin:http|fetch_read_body", {{"rid", bid}})),
              "unknown body id " + std::to_string(bid));
}

TEST_F(HttpPluginTest, StatusesWithoutBodyAndErrorsAreAnswers) {
    const Json empty = head_of(server_.url("/no-content"));
    EXPECT_EQ(empty.value("status", 0), 204);
    EXPECT_EQ(empty.value("statusText", ""), "No Content");
    EXPECT_EQ(read_all(empty.at("rid")), "");

    const Json missing = head_of(server_.url("/missing"));
    EXPECT_EQ(missing.value("status", 0), 404);
    EXPECT_EQ(read_all(missing.at("rid")), "nothing here");
    bool has_type = false;
    for (const auto& pair : missing.at("headers")) {
        if (pair.at(0) == "Content-Type") has_type = pair.at(1) == "text/plain";
    }
    EXPECT_TRUE(has_type) << missing.dump();
}

TEST_F(HttpPluginTest, APieceWhoseLastDataByteIsOneArrivesIntact) {
    EXPECT_EQ(read_all(head_of(server_.url("/ends-with-one")).at("rid")),
              std::string("\x41\x00\x01\x01", 4));
}

TEST_F(HttpPluginTest, ALargeBodyStreamsInPiecesWithoutHoldingUpOthers) {
    const std::uint64_t bid = head_of(server_.url("/big")).at("rid");
    // While that body waits unread, another request goes through.
    EXPECT_EQ(echo_of(head_of(server_.url("/echo")))["method"], "GET");

    std::size_t frames = 0;
    const std::string body = read_all(bid, &frames);
    ASSERT_EQ(body.size(), kBigSize);
    EXPECT_GT(frames, 10u);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (static_cast<std::uint8_t>(body[i]) != big_byte(i)) ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
}

TEST_F(HttpPluginTest, StoppingAnswersCallsInFlightAndLaterCalls) {
    const std::uint64_t rid = fetch(request(server_.url("/slow-head")));
    auto pending = start("plugin:http|fetch_send", {{"rid", rid}});
    ASSERT_TRUE(server_.wait_for_arrival("/slow-head"));
    plugin_.reset();
    EXPECT_EQ(error_of(pending->get()), "the HTTP client has stopped");
    EXPECT_EQ(error_of(call("plugin:http|fetch", request(server_.url("/echo")))),
              "the HTTP client has stopped");
}

}  // namespace
}  // namespace tamwick
