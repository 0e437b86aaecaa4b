// The /v1 surface: envelope, parameter encodings, malformed requests, SQL as plain data, CORS
// (and the controls kept from browser pages).
#include "sandbox_fixture.h"

namespace sandbox::testing {
namespace {

TEST_F(SandboxTest, AnswersEnvelopesForSuccessAndUnknownMethods) {
    const auto ok = call("desktop_auth/create", {{"client", "macos"}});
    EXPECT_EQ(ok["code"], 0);
    EXPECT_TRUE(ok["data"].is_object());

    // An unknown controller, an unknown method, a name without a slash and a name with one slash
    // too many must all end as the same 404 envelope.
    for (const char* path : {"/v1/no_such/thing", "/v1/desktop_auth/no_such_method",
                             "/v1/desktop_auth", "/v1/a/b/c"}) {
        const auto reply = get(path);
        EXPECT_EQ(reply.status, 200) << path;
        EXPECT_NE(reply.content_type.find("application/json"), std::string::npos);
        const auto envelope = reply.parsed();
        EXPECT_EQ(envelope["code"], 404) << path;
        const auto error = envelope["data"]["error"].get<std::string>();
        // substr(4) drops "/v1/", so for /v1/a/b/c the error text must contain a/b/c.
        EXPECT_NE(error.find(std::string(path).substr(4)), std::string::npos) << error;
    }
}

// Sends the same call in four encodings; the phone echoed in each answer shows that the parameter
// arrived.
TEST_F(SandboxTest, ReadsParametersFromEveryEncoding) {
    auto http = client();
    // Each sends a different phone, so the per-phone cooldown does not interfere.
    const auto by_query = reply_of(http->Get("/v1/desktop_auth/send_sms?ra=1&phone=13700000001"));
    const auto by_form = reply_of(http->Post("/v1/desktop_auth/send_sms", "ra=1&phone=13700000002",
                                             "application/x-www-form-urlencoded"));
    // Empty file names make these parts plain fields, so read_call_input puts them among the
    // parameters and not among the files.
    const httplib::MultipartFormDataItems parts{{"ra", "1", "", ""},
                                                {"phone", "13700000003", "", ""}};
    const auto by_multipart = reply_of(http->Post("/v1/desktop_auth/send_sms", parts));
    // Here ra is a number, not a text, and the empty key reads as no token because get_trimmed
    // treats blank as missing.
    const auto by_json = reply_of(
        http->Post("/v1/desktop_auth/send_sms",
                   R"({"ra":1,"params":{"phone":"13700000004"},"key":""})", "application/json"));

    // n follows the order of the list below: the first reply must echo the phone ending in 1, the
    // last the one ending in 4. Reordering either the calls' phones or the list breaks the match.
    int n = 1;
    for (const auto& reply : {by_query, by_form, by_multipart, by_json}) {
        const auto envelope = reply.parsed();
        // The default of -1 makes an envelope without a code fail here, where a default of 0 would
        // let it pass. ASSERT ends the test before data is read from a failed answer.
        ASSERT_EQ(envelope.value("code", -1), 0) << reply.body;
        EXPECT_EQ(envelope["data"]["phone"], "1370000000" + std::to_string(n++));
        // The cooldown travels as text.
        EXPECT_EQ(envelope["data"]["sms_time"], "60");
    }
}

// The first three bodies are refused by read_call_input, before any handler runs. The last one is
// well formed, with an empty params object, so it gets past the parsing and fails for want of a
// phone.
TEST_F(SandboxTest, MalformedRequestsGetClearEnvelopeErrors) {
    struct Case {
        const char* name;
        std::string body;
        const char* expected_error;
    };
    const Case cases[] = {
        {"not JSON", "{\"ra\":1,", "malformed JSON body"},
        {"JSON but not an object", "[1,2]", "must be an object"},
        {"params not an object", R"({"ra":1,"params":"phone=1"})", "params must be an object"},
        {"missing parameter", R"({"ra":1,"params":{}})", "missing parameter: phone"},
    };
    for (const auto& c : cases) {
        const auto reply = post_json_text("/v1/desktop_auth/send_sms", c.body);
        EXPECT_EQ(reply.status, 200) << c.name;
        const auto envelope = reply.parsed();
        // The HTTP status stays 200 and the refusal shows in the envelope alone. The default of 0
        // cannot equal 400, so a missing code fails too.
        EXPECT_EQ(envelope.value("code", 0), 400) << c.name;
        // Looks for a part of the message: "must be an object" is found within "the JSON body must
        // be an object".
        EXPECT_NE(envelope["data"].value("error", "").find(c.expected_error), std::string::npos)
            << c.name << ": " << reply.body;
    }
}

TEST_F(SandboxTest, SqlInParametersIsJustData) {
    const std::string injection = "' OR 1=1 --";
    // The ticket and the SMS code must exist first. If the injected text became part of a query,
    // OR 1=1 would hold for every row and so find one; with empty tables the test would pass
    // either way.
    const auto ticket = call_ok("desktop_auth/create", {{"client", "macos"}});
    call_ok("desktop_auth/send_sms", {{"phone", "13800138000"}});

    // A ticket that matches nothing, even though a ticket exists.
    auto envelope =
        call("desktop_auth/status", {{"ticket", injection}, {"poll_secret", injection}});
    EXPECT_EQ(envelope["code"], 404);
    EXPECT_EQ(envelope["data"]["error"], "unknown ticket");
    // A code that matches no code, although a code waits for that phone.
    envelope = call("desktop_auth/sms_login", {{"phone", "13800138000"}, {"code", injection}});
    EXPECT_EQ(envelope["code"], 401);
    // The injected text is counted as one ordinary wrong guess, which leaves 4 tries, so the right
    // code can still sign in below.
    EXPECT_EQ(envelope["data"]["error"], "the verification code is wrong; 4 tries left");
    // A phone that matches no outbox entry.
    EXPECT_EQ(get("/sandbox/sms/last?phone=%27%20OR%201%3D1%20--").status, 404);
    // A file path that names no file.
    EXPECT_EQ(get("/sandbox/files/x' OR '1'='1").status, 404);

    // Everything is still there and still works.
    const auto code = sms_code("13800138000");
    // The user id is compared as text, not as a number.
    EXPECT_EQ(
        call_ok("desktop_auth/sms_login", {{"phone", "13800138000"}, {"code", code}})["userid"],
        "10001");
    // Still pending: neither the injected lookup nor the SMS sign-in changed the ticket made at
    // the start.
    EXPECT_EQ(call_ok("desktop_auth/status", {{"ticket", ticket["ticket"]},
                                              {"poll_secret", ticket["poll_secret"]}})["status"],
              "pending");
}

// CORS answers /v1 only, and only for the interface's development origins and the app's page.
TEST_F(SandboxTest, SharesV1WithTheDevelopmentOriginsOnly) {
    auto http = client();
    for (const char* origin : {"http://localhost:5173", "http://127.0.0.1:41234",
                               "http://localhost", "tamwick://localhost"}) {
        SCOPED_TRACE(origin);
        const httplib::Headers headers{{"Origin", origin}};
        const auto preflight = http->Options("/v1/desktop_auth/send_sms", headers);
        ASSERT_TRUE(preflight);
        EXPECT_EQ(preflight->status, 204);
        // The origin comes back exactly as sent, not as a wildcard.
        EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Origin"), origin);
        // A browser sends the real request only if the preflight names its special headers; token
        // is the one that carries the member's sign-in.
        const auto allowed = preflight->get_header_value("Access-Control-Allow-Headers");
        for (const char* name : {"token", "content-type", "accept"}) {
            EXPECT_NE(allowed.find(name), std::string::npos) << name;
        }
        EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Methods").find("POST"),
                  std::string::npos);
        // This call has no parameters, and its envelope is not checked: the CORS header has to be
        // there whatever the method answers, or the page could not read the error.
        const auto answer = http->Get("/v1/desktop_auth/status", headers);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->get_header_value("Access-Control-Allow-Origin"), origin);
    }

    // Near misses for a loose comparison: allowed names used as the start of a longer host, text
    // after the port, an empty port, a port with a letter in it, another scheme, the IPv6
    // loopback, capitals, and the literal null that browsers send for opaque origins. A check by
    // prefix alone would let several of them through.
    for (const char* origin :
         {"https://evil.example", "http://localhost.evil.example", "http://127.0.0.1.nip.io:8080",
          "http://localhost:5173.evil.example", "http://localhost:", "http://localhost:51x3",
          "https://localhost:5173", "http://[::1]:5173", "null", "tamwick://localhost.evil",
          "tamwick://other", "http://LOCALHOST:5173", "file://"}) {
        SCOPED_TRACE(origin);
        const httplib::Headers headers{{"Origin", origin}};
        const auto preflight = http->Options("/v1/desktop_auth/send_sms", headers);
        ASSERT_TRUE(preflight);
        // The preflight's status is left open; without the allow headers a browser blocks the page
        // whatever the status is.
        EXPECT_FALSE(preflight->has_header("Access-Control-Allow-Origin"));
        EXPECT_FALSE(preflight->has_header("Access-Control-Allow-Headers"));
        const auto answer = http->Get("/v1/desktop_auth/status", headers);
        ASSERT_TRUE(answer);
        EXPECT_FALSE(answer->has_header("Access-Control-Allow-Origin"));
    }
}

TEST_F(SandboxTest, ControlsAnswerNoPageFromABrowser) {
    auto http = client();
    call_ok("desktop_auth/send_sms", {{"phone", "13800138000"}});
    // No CORS for any origin, development ones included: a page can neither preflight a
    // control nor read one's answer.
    for (const char* origin : {"http://localhost:5173", "https://evil.example"}) {
        SCOPED_TRACE(origin);
        const httplib::Headers headers{{"Origin", origin}};
        for (const char* path : {"/sandbox/reset", "/sandbox/fault", "/sandbox/qr/approve"}) {
            const auto preflight = http->Options(path, headers);
            ASSERT_TRUE(preflight);
            // With no CORS route for the controls, OPTIONS ends as an ordinary 404.
            EXPECT_EQ(preflight->status, 404) << path;
            EXPECT_FALSE(preflight->has_header("Access-Control-Allow-Origin")) << path;
        }
        const auto code = http->Get("/sandbox/sms/last?phone=13800138000", headers);
        ASSERT_TRUE(code);
        EXPECT_FALSE(code->has_header("Access-Control-Allow-Origin"));

        // A form POST needs no preflight; a control refuses what a page sent all the same.
        const auto fault = http->Post(
            "/sandbox/fault", headers,
            R"({"method":"desktop_auth/send_sms","code":9,"error":"injected"})", "text/plain");
        // The body is a valid fault sent as text/plain, a type that a page may post across origins
        // without a preflight. The refusal therefore has to come from the server, before the fault
        // is stored.
        ASSERT_TRUE(fault);
        EXPECT_EQ(fault->status, 403);
        EXPECT_FALSE(fault->has_header("Access-Control-Allow-Origin"));
        const auto reset = http->Post("/sandbox/reset", headers, "", "text/plain");
        ASSERT_TRUE(reset);
        // The empty reset is refused likewise; had it run, the code sent at the start of the test
        // would be gone.
        EXPECT_EQ(reset->status, 403);
    }
    // Neither took effect: no fault, and the code sent before is still there.
    call_ok("desktop_auth/send_sms", {{"phone", "13900139000"}});
    EXPECT_EQ(sms_code("13800138000").size(), 6u);

    // The tests' own calls carry no Origin, and the app's page is ours.
    EXPECT_EQ(control("/sandbox/reset", json::object()), json({{"ok", true}}));
    // Same path, body and content type as the refused reset above; only the Origin differs, so
    // that is what decides.
    const auto from_app =
        http->Post("/sandbox/reset", {{"Origin", "tamwick://localhost"}}, "", "text/plain");
    ASSERT_TRUE(from_app);
    EXPECT_EQ(from_app->status, 200);
}

TEST_F(SandboxTest, SeededAvatarIsServedByTheSandbox) {
    call_ok("desktop_auth/send_sms", {{"phone", "13800138000"}});
    const auto session = call_ok("desktop_auth/sms_login",
                                 {{"phone", "13800138000"}, {"code", sms_code("13800138000")}});
    const std::string avatar = session["useravatar"];
    // The port is read from the running server because the avatar's URL is built from the origin
    // set at start.
    const std::string origin = "https://localhost:" + std::to_string(server_->port());
    // rfind with position 0 can match only at the very start, so this is a prefix test. It must
    // hold before the origin is cut off below.
    ASSERT_EQ(avatar.rfind(origin + "/sandbox/files/", 0), 0u) << avatar;
    // Cutting the origin off leaves a path starting with /sandbox/files/, which is fetched from
    // the same server.
    const auto image = get(avatar.substr(origin.size()));
    EXPECT_EQ(image.status, 200);
    EXPECT_EQ(image.content_type, "image/svg+xml");
    EXPECT_NE(image.body.find("<svg"), std::string::npos);
}

TEST_F(SandboxTest, SecondSandboxCannotTakeTheSamePort) {
    ServerOptions options;
    options.port = server_->port();
    // A data directory of its own keeps the two sandboxes from sharing a data file, so the taken
    // port is the one thing in the way. The certificate must load as well, since start() checks it
    // before it binds.
    options.data_dir = data_dir_ / "second";
    options.cert_file = kDevDir / "sandbox.crt";
    options.key_file = kDevDir / "sandbox.key";
    SandboxServer second(options);
    const auto error = second.start();
    ASSERT_TRUE(error);
    // Status 1 is the listening failure; 2 would mean that the data directory, data file or
    // certificate was at fault and the port was never tried.
    EXPECT_EQ(error->exit_status, 1);
    // The first sandbox must go on answering after the failed start.
    EXPECT_EQ(get("/sandbox/health").status, 200);
}

}  // namespace
}  // namespace sandbox::testing
