// The HTTP plugin end to end: the five commands through the router, against a local HTTPS
// server that trusts only the development certificate authority.
#include "http_plugin_fixture.h"

namespace tamwick::testing_http {
namespace {

// The check happens in fetch, not in the send: an allowed URL gets its request id as Json, a
// refused one gets the error in place of an id. No case here goes on to a send.
TEST_F(HttpPluginTest, ScopeAllowsOnlyTheServiceOriginOverHttps) {
    const std::string port = std::to_string(server_.port());
    struct Case {
        std::string url;
        bool allowed;
    };
    // Scheme, host and port must all match, and the host is compared without regard to case. In
    // the user-info case the text before the @ is a user "localhost" with the port as password, so
    // the real host is evil.example. In the ".evil.example" case the port is no longer a number,
    // and "localhost:port/echo" has no https scheme in front.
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
            // The message repeats the URL exactly as the page wrote it, so a rewritten or
            // normalised form in the error would fail here.
            EXPECT_EQ(error_of(result), "url not allowed on the configured scope: " + c.url);
        }
    }
}

TEST_F(HttpPluginTest, RedirectsAreFollowedInsideTheScopeOnly) {
    // The head describes the last answer of the chain: status 200 instead of the redirect's own,
    // and the url of the target instead of the one asked for.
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

    // The fetch passes, because the starting URL is in scope; it is the send that fails, once the
    // server has named a target on another host. The error carries both the refused target and the
    // URL it came from.
    EXPECT_EQ(error_of(send(fetch(request(server_.url("/redirect-out"))))),
              "url not allowed on the configured scope: https://127.0.0.1:" +
                  std::to_string(server_.port()) + "/echo (redirected from " +
                  server_.url("/redirect-out") + ")");

    // With redirects turned off the redirect itself is the answer.
    Json no_follow = request(server_.url("/redirect-in"));
    // The settings sit inside clientConfig, so a test changes the object that request() built
    // before handing it to fetch().
    no_follow["clientConfig"]["maxRedirections"] = 0;
    const CommandResult result = send(fetch(no_follow));
    // Checked with ASSERT because the std::get below throws when the result holds an error instead
    // of Json.
    ASSERT_TRUE(std::holds_alternative<Json>(result)) << error_of(result);
    EXPECT_EQ(std::get<Json>(result).value("status", 0), 302);
}

// Running out of redirects is an error, unlike a limit of 0, where the redirect is handed to the
// page as the answer. A 302 is also handed over when it has no Location, but not when its Location
// is unusable.
TEST_F(HttpPluginTest, RedirectLoopsAndRedirectsWithoutATargetEndTheSend) {
    EXPECT_EQ(error_of(send(fetch(request(server_.url("/loop"))))),
              "too many redirects (more than 10)");
    Json limited = request(server_.url("/loop"));
    // With 2, two redirects are followed and the third ends the send; the message names the page's
    // own limit instead of the default of 10.
    limited["clientConfig"]["maxRedirections"] = 2;
    EXPECT_EQ(error_of(send(fetch(limited))), "too many redirects (more than 2)");

    // No Location at all: nothing to follow, so the 302 itself is the answer.
    const Json unmoved = head_of(server_.url("/no-location"));
    EXPECT_EQ(unmoved.value("status", 0), 302);
    // The 302 that ends the chain keeps its body, which is read like that of other answers.
    EXPECT_EQ(read_all(unmoved.at("rid")), "moved, but not saying where");
    // A Location that names nothing the client can go to fails the send.
    EXPECT_EQ(error_of(send(fetch(request(server_.url("/empty-location"))))),
              "redirect 302 without a usable location");
}

// A request id serves one send and a body id one read at a time. The second call is refused at
// once, while the first stays pending and can still be cancelled, which the "Request cancelled"
// answers at the end of each half show.
TEST_F(HttpPluginTest, ASecondSendOrASecondPendingReadIsRefused) {
    const std::uint64_t rid = fetch(request(server_.url("/slow-head")));
    // start() leaves the call open and returns, and /slow-head holds its answer back, so this send
    // is still under way when the next one arrives.
    auto first = start("plugin:http|fetch_send", {{"rid", rid}});
    EXPECT_EQ(error_of(send(rid)), "request " + std::to_string(rid) + " is already being sent");
    EXPECT_TRUE(std::holds_alternative<Json>(call("plugin:http|fetch_cancel", {{"rid", rid}})));
    EXPECT_EQ(error_of(first->get()), "Request cancelled");

    // Sent and answered: the request id is spent.
    const std::uint64_t done = fetch(request(server_.url("/echo")));
    // The "rid" in the head is the id of the body, not of the request. From here on the request id
    // is unknown, while the body id is valid until the body has been read to its end.
    const std::uint64_t bid = std::get<Json>(send(done)).at("rid");
    EXPECT_EQ(error_of(send(done)), "unknown request id " + std::to_string(done));
    read_all(bid);

    const std::uint64_t slow = head_of(server_.url("/slow-body")).at("rid");
    // This read takes the piece the server sends straight away. Without it the next read would be
    // answered with that piece and would not be pending when the second one comes.
    ASSERT_TRUE(
        std::holds_alternative<Bytes>(call("plugin:http|fetch_read_body", {{"rid", slow}})));
    auto waiting = start("plugin:http|fetch_read_body", {{"rid", slow}});
    // The refusal must leave the waiting read alone: it is the cancel below that answers it, not
    // this error.
    EXPECT_EQ(error_of(call("plugin:http|fetch_read_body", {{"rid", slow}})),
              "a read of body " + std::to_string(slow) + " is already pending");
    EXPECT_TRUE(
        std::holds_alternative<Json>(call("plugin:http|fetch_cancel_body", {{"rid", slow}})));
    EXPECT_EQ(error_of(waiting->get()), "Request cancelled");
}

// Forbidden headers are dropped in silence: the fetch and the send both succeed, and what is
// missing shows only in the server's echo. Origin is replaced, not dropped, so the server sees the
// page's real origin whatever the page put there.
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
    // The echo lists header names in lower case, so the lookups below use lower case although the
    // page sent mixed case.
    const Json seen = echo_of(head_of(server_.url("/echo"), "GET", headers))["headers"];
    EXPECT_EQ(seen.value("x-custom", ""), "kept");
    EXPECT_EQ(seen.value("origin", ""), kPageOrigin);
    // The page set no User-Agent in this request, so the client's own default goes out.
    EXPECT_TRUE(seen.value("user-agent", "").starts_with("libcurl/")) << seen.dump();
    for (const char* dropped : {"cookie", "referer", "sec-fetch-mode", "proxy-authorization",
                                "access-control-request-method", "dnt", "accept-charset", "te"}) {
        EXPECT_FALSE(seen.contains(dropped)) << dropped;
    }
    // Just the page's value is ruled out. A missing header reads as the empty string here and
    // passes, and so does another value set by the client.
    EXPECT_NE(seen.value("connection", ""), "close");

    // The page's own user agent wins over the client's.
    const Json mine = echo_of(head_of(server_.url("/echo"), "GET",
                                      Json::array({Json::array({"User-Agent", "Tamwick/1"})})));
    EXPECT_EQ(mine["headers"].value("user-agent", ""), "Tamwick/1");
}

// The boundary stands both in the Content-Type header and in the body. If the client changed
// either one, the server could no longer split the parts and "title" would be missing from the
// echo.
TEST_F(HttpPluginTest, BodiesGoOutAsGivenWithTheMultipartBoundaryKept) {
    const std::string boundary = "----TamwickBoundary7MA4YWxk";
    const std::string body = "--" + boundary +
                             "\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\n"
                             "\xe4\xbd\xa0\xe5\xa5\xbd\r\n--" +
                             boundary + "--\r\n";
    // As a list of numbers, and as the bytes the page's bridge delivers.
    Json list = Json::array();
    // The unsigned char matters: where char is signed, the byte 0xe4 would become -28, outside the
    // 0 to 255 that the plugin takes, and the fetch would be refused.
    for (unsigned char c : body) list.push_back(c);
    const Json binary = Json::binary(Json::binary_t::container_type(body.begin(), body.end()));
    const std::string type = "multipart/form-data; boundary=" + boundary;
    for (const Json& bytes : {list, binary}) {
        const Json echoed =
            echo_of(head_of(server_.url("/echo"), "POST",
                            Json::array({Json::array({"Content-Type", type})}), bytes));
        EXPECT_EQ(echoed["headers"].value("content-type", ""), type);
        // The bytes are the UTF-8 form of two Chinese characters, so this also shows that values
        // above 127 pass through unchanged in both shapes of the data.
        EXPECT_EQ(echoed["parts"].value("title", ""), "\xe4\xbd\xa0\xe5\xa5\xbd");
    }

    // No type of the page's own: none is made up for it.
    const Json plain =
        echo_of(head_of(server_.url("/echo"), "POST", Json::array(), Json::array({123, 125})));
    // The numbers 123 and 125 are the characters "{" and "}".
    EXPECT_EQ(plain["body"], "{}");
    EXPECT_FALSE(plain["headers"].contains("content-type")) << plain.dump();
}

// Every case is refused by fetch itself, so a bad configuration gets no request id. The messages
// are compared in full and name the setting at fault.
TEST_F(HttpPluginTest, BadRequestConfigurationsAreRefusedWithAReason) {
    const std::string url = server_.url("/echo");
    const Json get = {{"method", "GET"}, {"url", url}};
    // Copies the valid GET configuration and sets one key, so that key alone can be the cause of
    // the error.
    const auto with = [&](const char* key, Json value) {
        Json config = get;
        config[key] = std::move(value);
        return config;
    };
    struct Case {
        Json config;
        std::string error;
    };
    // Some values sit right at an edge: 256 is the first number that does not fit a byte, 21 and
    // 300001 are one past their limits. 1e300 fits no integer type, so its range must be checked
    // before it is converted. "connect" is reported as CONNECT, so lower case does not get round
    // the rule. The line break in the X-A value would otherwise start a header line of its own.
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
        // A page may shorten a redirect chain or a connection wait, not stretch them.
        {with("maxRedirections", -1), "clientConfig.maxRedirections must be a number from 0 to 20"},
        {with("maxRedirections", 21), "clientConfig.maxRedirections must be a number from 0 to 20"},
        {with("maxRedirections", 1e300),
         "clientConfig.maxRedirections must be a number from 0 to 20"},
        {with("connectTimeout", "soon"),
         "clientConfig.connectTimeout must be a number of milliseconds from 0 to 300000"},
        {with("connectTimeout", 300001),
         "clientConfig.connectTimeout must be a number of milliseconds from 0 to 300000"},
        {with("danger", {{"acceptInvalidCerts", true}}),
         "clientConfig.danger.acceptInvalidCerts is not supported: certificates and host names "
         "are always verified"},
        // Where a request goes is never the page's choice, in any shape it may ask.
        {with("proxy", "http://proxy.example"), "clientConfig.proxy must be an object"},
        {with("proxy", {{"https", "http://127.0.0.1:9"}}),
         "clientConfig.proxy.https is not supported: requests always go straight to the service"},
        {with("proxy", {{"all", {{"url", "http://attacker.example:3128"}}}}),
         "clientConfig.proxy.all is not supported: requests always go straight to the service"},
        {with("proxy", {{"http", ""}}),
         "clientConfig.proxy.http is not supported: requests always go straight to the service"},
    };
    // The configuration is wrapped in clientConfig by hand and sent with call(), because the error
    // is the expected result and there is no id to return.
    for (const auto& c : cases) {
        EXPECT_EQ(error_of(call("plugin:http|fetch", {{"clientConfig", c.config}})), c.error)
            << c.config.dump();
    }
}

TEST_F(HttpPluginTest, CredentialsInTheUrlAreRefusedAndSettingsInRangeAreUsed) {
    // Basic auth in the URL never reaches the wire: the scope refuses any user info.
    const std::string with_user =
        "https://user:pw@localhost:" + std::to_string(server_.port()) + "/echo";
    EXPECT_EQ(error_of(call("plugin:http|fetch", request(with_user))),
              "url not allowed on the configured scope: " + with_user);

    // The largest settings allowed, and a proxy setting that asks for nothing, still work.
    Json widest = request(server_.url("/redirect-in"));
    // Both limits are inclusive: 20 and 300000 pass here, while 21 and 300001 are refused in the
    // test above.
    widest["clientConfig"]["maxRedirections"] = 20;
    widest["clientConfig"]["connectTimeout"] = 300000;
    // A null proxy entry counts as not set and is accepted, whereas an empty text in its place is
    // refused. In the same way acceptInvalidCerts may be present as long as it is false.
    widest["clientConfig"]["proxy"] = {{"https", nullptr}};
    widest["clientConfig"]["danger"] = {{"acceptInvalidCerts", false}};
    EXPECT_EQ(echo_of(std::get<Json>(send(fetch(widest))))["method"], "GET");
}

TEST_F(HttpPluginTest, CertificatesAreVerifiedAgainstTheTrustedAuthorities) {
    // Without the development authority the local certificate is not trusted.
    start_plugin(
        HttpPluginConfig{http_scope_for_origin(server_.origin()), cookie_file(), kPageOrigin, ""});
    // The fetch is accepted, since the URL is in scope; the failure comes with the send, when the
    // connection is made. One word of the message is looked for, not its full text.
    const std::string error = error_of(send(fetch(request(server_.url("/echo")))));
    EXPECT_NE(error.find("certificate"), std::string::npos) << error;
}

// Three things are checked in turn: the cookie is written to disk while the plugin is still
// running, it goes out with the next request, and a new plugin reads it back from the file.
TEST_F(HttpPluginTest, CookiesAreKeptSentAndSurviveARestart) {
    EXPECT_EQ(read_all(head_of(server_.url("/set-cookie")).at("rid")), "ok");

    // On disk at once, before the plugin ends, and for the owner only.
    ASSERT_TRUE(fs::exists(cookie_file()));
    struct stat info {};
    ASSERT_EQ(::stat(cookie_file().c_str(), &info), 0);
    // The mask leaves out the file type bits that st_mode also holds. 0600 is read and write for
    // the owner and nothing for group or others.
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
    // The restart saved the file once more, so the mode is checked again: a save that creates a
    // new file with default permissions would show up here.
    ASSERT_EQ(::stat(cookie_file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600);
}

TEST_F(HttpPluginTest, ACorruptCookieFileStartsEmptyAndIsReplaced) {
    // The plugin must be gone before the file is spoiled. It saves its cookies when it ends, so if
    // it were still running, the restart would overwrite the bad content before the new plugin
    // could load it.
    plugin_.reset();
    // No cookie has been stored in this test yet, so the directory may not exist, and opening the
    // stream would then fail without a word.
    fs::create_directories(cookie_file().parent_path());
    {
        std::ofstream out(cookie_file(), std::ios::binary);
        // The length of 3 is given because the text starts with a zero byte; without it the string
        // would be empty.
        out << "this is not\ta cookie file\n" << std::string("\0\xff\xfe", 3);
    }
    start_plugin();
    // The request succeeds and carries no cookie: the bad file neither stops the plugin from
    // starting nor leaves a cookie made from its content.
    EXPECT_FALSE(echo_of(head_of(server_.url("/echo")))["headers"].contains("cookie"));

    read_all(head_of(server_.url("/set-cookie")).at("rid"));
    // A second restart, so that the cookie below can come only from the file. It shows that the
    // bad content was replaced by something the plugin can read.
    start_plugin();
    EXPECT_EQ(echo_of(head_of(server_.url("/echo")))["headers"].value("cookie", ""),
              "session=abc123");
}

// Cancelling a request that was not sent yet does not remove it. The cancel is remembered under
// the id, the next send is answered with it, and only then is the id gone.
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
    // A negative number cannot be an id at all, so it is refused with a message of its own that
    // does not say "request" or "body".
    EXPECT_EQ(error_of(call("plugin:http|fetch_send", {{"rid", -1}})), "unknown id -1");
}

// Ids are looked up together with the web view that calls. A stranger gets the same answer as for
// an id that does not exist, so it cannot tell that the request is there.
TEST_F(HttpPluginTest, IdsBelongToTheWebViewThatMadeThem) {
    const std::uint64_t rid = fetch(request(server_.url("/echo")));
    Caller other = main_window();
    // Differs from the id of the main view, which the fixture's own calls use; the rest of the
    // caller is the same.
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
    // Waits until the request has reached the server. Without this the cancel could come before
    // the request is on the network, which is a different case from the one tested here.
    ASSERT_TRUE(server_.wait_for_arrival("/slow-head"));
    EXPECT_TRUE(std::holds_alternative<Json>(call("plugin:http|fetch_cancel", {{"rid", rid}})));
    EXPECT_EQ(error_of(pending->get()), "Request cancelled");
    // Waiting for the server would take the full 10 s, so staying under 5 s shows that the cancel
    // itself ended the send, with room to spare on a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << "the server answers after 10 s";
}

TEST_F(HttpPluginTest, CancelDuringTheBodyAnswersThePendingReadAndReleasesTheId) {
    const std::uint64_t bid = head_of(server_.url("/slow-body")).at("rid");
    const CommandResult first = call("plugin:http|fetch_read_body", {{"rid", bid}});
    ASSERT_TRUE(std::holds_alternative<Bytes>(first)) << error_of(first);
    // The last byte of a frame is a marker and not data: 0 says that the frame carries data, 1
    // that the body has ended. The five letters of "first" therefore arrive as six bytes.
    EXPECT_EQ(std::get<Bytes>(first), (Bytes{'f', 'i', 'r', 's', 't', 0}));

    // Calls reach the client's loop in the order they are made: this read is pending (the
    // server holds the rest back) before the cancel arrives.
    auto waiting = start("plugin:http|fetch_read_body", {{"rid", bid}});
    EXPECT_TRUE(
        std::holds_alternative<Json>(call("plugin:http|fetch_cancel_body", {{"rid", bid}})));
    EXPECT_EQ(error_of(waiting->get()), "Request cancelled");
    // The cancel gives up the body id as well as the read, so a later read finds nothing under it.
    EXPECT_EQ(error_of(call("plugin:http|fetch_read_body", {{"rid", bid}})),
              "unknown body id " + std::to_string(bid));
}

// The pieces that came before the cut are still delivered, and the failure is reported by a read
// after them, so the page can tell a broken body from a complete one.
TEST_F(HttpPluginTest, ABodyCutMidStreamFailsTheReadAndReleasesTheBody) {
    const std::uint64_t bid = head_of(server_.url("/cut")).at("rid");
    std::string received;
    CommandResult result;
    for (;;) {
        result = call("plugin:http|fetch_read_body", {{"rid", bid}});
        const Bytes* frame = std::get_if<Bytes>(&result);
        // Leaves on an error and on an end frame alike. back() is fine here because a frame holds
        // at least its marker byte.
        if (frame == nullptr || frame->back() != 0) break;
        received.append(frame->begin(), frame->end() - 1);
    }
    EXPECT_EQ(received, "0123456789");
    // The loop would also have stopped at a normal end, so the failure is checked on its own.
    EXPECT_FALSE(error_of(result).empty());
    EXPECT_TRUE(wait_until_held({}));
}

TEST_F(HttpPluginTest, CancelDuringAnUploadEndsTheSendAndReleasesTheRequest) {
    // More than the socket buffers take, so the upload is still on its way when cancelled.
    const std::uint64_t rid =
        fetch(request(server_.url("/slow-upload"), "POST",
                      Json::array({Json::array({"Content-Type", "application/octet-stream"})}),
                      Json::binary(Bytes(32u << 20, 0x5a))));
    // The body is 32u << 20 bytes, which is 33554432 or 32 MiB, and the send stays open while it
    // is being uploaded.
    auto pending = start("plugin:http|fetch_send", {{"rid", rid}});
    ASSERT_TRUE(server_.wait_for_arrival("/slow-upload"));
    EXPECT_TRUE(std::holds_alternative<Json>(call("plugin:http|fetch_cancel", {{"rid", rid}})));
    EXPECT_EQ(error_of(pending->get()), "Request cancelled");
    // Nothing may stay held after the cancel: requests, bodies and waiting sends must all come
    // down to zero.
    EXPECT_TRUE(wait_until_held({}));
}

// With firstFrames set, the head gains a "frames" list in the same format that the reads deliver.
// Frames handed over this way are not delivered again, so the list followed by the reads gives the
// body once and in order.
TEST_F(HttpPluginTest, TheSendCanCarryTheFramesAtHandWhichTheReadsThenSkip) {
    // A small answer: its whole body and the end come with the head, and the body id is spent.
    const std::uint64_t rid = fetch(request(server_.url("/ends-with-one")));
    const CommandResult small =
        call("plugin:http|fetch_send", {{"rid", rid}, {"firstFrames", true}});
    ASSERT_TRUE(std::holds_alternative<Json>(small)) << error_of(small);
    const Json& head = std::get<Json>(small);
    ASSERT_TRUE(head.contains("frames")) << head.dump();
    std::string body;
    bool ended = false;
    for (const Json& frame : head.at("frames")) {
        ASSERT_TRUE(frame.is_binary());
        const auto& bytes = frame.get_binary();
        // An end frame is the single byte 1. This body ends in a 1 itself, but its data frame has
        // a 0 marker after it, so the two cannot be confused.
        if (bytes.back() == 1 && bytes.size() == 1) {
            ended = true;
        } else {
            ASSERT_EQ(bytes.back(), 0);
            body.append(bytes.begin(), bytes.end() - 1);
        }
    }
    // How much is at hand when the head is answered depends on timing, so the end may be missing
    // from the list. The reads then bring the rest, and the body id is still valid for them.
    if (!ended) body += read_all(head.at("rid"));
    // The body contains a zero byte, so its length of 4 is given; otherwise the expected text
    // would stop after the first character.
    EXPECT_EQ(body, std::string("\x41\x00\x01\x01", 4));
    EXPECT_TRUE(wait_until_held({}));

    // Without the flag the head is as it always was, and every piece is left to the reads.
    const Json plain = head_of(server_.url("/ends-with-one"));
    EXPECT_FALSE(plain.contains("frames"));
    EXPECT_EQ(read_all(plain.at("rid")), std::string("\x41\x00\x01\x01", 4));
}

// A status such as 404 does not fail the send: the page gets the head and can read the body. A 204
// has a body id too, and reading it gives an empty text.
TEST_F(HttpPluginTest, StatusesWithoutBodyAndErrorsAreAnswers) {
    const Json empty = head_of(server_.url("/no-content"));
    EXPECT_EQ(empty.value("status", 0), 204);
    EXPECT_EQ(empty.value("statusText", ""), "No Content");
    EXPECT_EQ(read_all(empty.at("rid")), "");

    const Json missing = head_of(server_.url("/missing"));
    EXPECT_EQ(missing.value("status", 0), 404);
    EXPECT_EQ(read_all(missing.at("rid")), "nothing here");
    bool has_type = false;
    // The headers come as a list of [name, value] pairs, not as an object, so the name has to be
    // searched for, in the spelling the server used.
    for (const auto& pair : missing.at("headers")) {
        if (pair.at(0) == "Content-Type") has_type = pair.at(1) == "text/plain";
    }
    EXPECT_TRUE(has_type) << missing.dump();
}

// The data 41 00 01 01 travels with a 0 marker behind it. A reader that mistook the last data byte
// for the marker would end the body early or lose a byte.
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
    // ASSERT, because comparing the bytes of a body with the wrong length would say nothing
    // useful.
    ASSERT_EQ(body.size(), kBigSize);
    // More than ten frames show that the body came in pieces and was not gathered into one large
    // answer.
    EXPECT_GT(frames, 10u);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        // Without the cast a byte above 127 would be negative where char is signed, and would not
        // equal the unsigned value. Differences are counted and reported once, since a check per
        // byte could print a flood of failures.
        if (static_cast<std::uint8_t>(body[i]) != big_byte(i)) ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
}

TEST_F(HttpPluginTest, StoppingAnswersCallsInFlightAndLaterCalls) {
    const std::uint64_t rid = fetch(request(server_.url("/slow-head")));
    auto pending = start("plugin:http|fetch_send", {{"rid", rid}});
    ASSERT_TRUE(server_.wait_for_arrival("/slow-head"));
    // Ends the plugin while the send is still open. It has to answer that call before it goes, or
    // the page would wait for a reply that can no longer come.
    plugin_.reset();
    EXPECT_EQ(error_of(pending->get()), "the HTTP client has stopped");
    // The router is still there and takes the command, so a call made after the end gets the same
    // error as the one that was in flight.
    EXPECT_EQ(error_of(call("plugin:http|fetch", request(server_.url("/echo")))),
              "the HTTP client has stopped");
}

}  // namespace
}  // namespace tamwick::testing_http
