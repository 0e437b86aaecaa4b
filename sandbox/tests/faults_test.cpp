// Injected faults: each kind, the delay, validation, and clearing one or all.
#include <chrono>

#include "sandbox_fixture.h"

namespace sandbox::testing {
namespace {

// Sets faults through /sandbox/fault and checks what later calls answer over HTTP. The faulted
// method answers code 0 when left alone, so a different answer comes from the fault, and code 0
// after a DELETE shows that the fault is gone. The tests cover each kind of fault, a delay
// together with clearing everything, and requests the control refuses.
constexpr const char* kMethod = "desktop_auth/create";

TEST_F(SandboxTest, EachFaultKindAnswersAsAskedUntilCleared) {
    struct Case {
        const char* name;
        // Given without its method, which the loop adds before posting.
        json fault;
        int status;
        const char* content_type;
        std::function<void(const Reply&)> check;
    };
    // The second case sets html and broken_json together and expects the page, so html wins. Cases
    // that give no status expect 200.
    const Case cases[] = {
        {"HTTP status with an HTML page",
         {{"status", 502}, {"html", true}},
         502,
         "text/html",
         [](const Reply& r) { EXPECT_EQ(r.body.rfind("<!DOCTYPE html>", 0), 0u); }},
        {"HTML page with status 200",
         {{"html", true}, {"broken_json", true}},
         200,
         "text/html",
         [](const Reply& r) { EXPECT_EQ(r.body.rfind("<", 0), 0u); }},
        {"broken JSON",
         {{"broken_json", true}, {"code", 7}},
         200,
         "application/json",
         [](const Reply& r) { EXPECT_TRUE(r.parsed().is_discarded()) << r.body; }},
        {"envelope error",
         {{"code", 7}, {"error", "商品已下架"}},
         200,
         "application/json",
         [](const Reply& r) {
             // The flat error text of the fault comes back inside data, next to the code.
             EXPECT_EQ(r.parsed(), json({{"code", 7}, {"data", {{"error", "商品已下架"}}}}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto fault = c.fault;
        fault["method"] = kMethod;
        control("/sandbox/fault", fault);
        for (int i = 0; i < 2; ++i) {  // every later call, not just the next one
            const auto reply = post_json_text(std::string("/v1/") + kMethod, R"({"ra":1})");
            EXPECT_EQ(reply.status, c.status);
            // rfind from position 0 is a prefix test, so a content type followed by a charset
            // still matches.
            EXPECT_EQ(reply.content_type.rfind(c.content_type, 0), 0u) << reply.content_type;
            c.check(reply);
        }
        // Other methods are untouched.
        EXPECT_EQ(call("desktop_auth/send_sms", {})["code"], 400);

        // Cleared by name before the next case, so that its fault does not meet one left over from
        // this case.
        EXPECT_EQ(del(std::string("/sandbox/fault?method=") + kMethod).status, 200);
        EXPECT_EQ(call(kMethod)["code"], 0);
    }
}

TEST_F(SandboxTest, DelayComesBeforeTheAnswerAndDeleteAllClears) {
    // Two methods get faults so that the DELETE without a method below has more than one to clear.
    control("/sandbox/fault", {{"method", kMethod}, {"delay_ms", 300}});
    control("/sandbox/fault", {{"method", "desktop_auth/status"}, {"code", 9}});

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(call(kMethod)["code"], 0);  // delayed, then answered normally
    // Only a lower bound is checked: connecting and a busy machine can add time, but the answer
    // must not come before the 300 ms are over.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
    EXPECT_EQ(call("desktop_auth/status")["code"], 9);

    EXPECT_EQ(del("/sandbox/fault").status, 200);
    // Back to the method's own answer: a missing parameter.
    EXPECT_EQ(call("desktop_auth/status")["code"], 400);
}

TEST_F(SandboxTest, RefusesUnusableFaults) {
    struct Case {
        const char* body;
        const char* error;
    };
    // Each body breaks one rule. The delay of -1 is one below the lowest allowed value, and code 0
    // is refused because it would look like an ordinary success.
    const Case cases[] = {
        {R"({"delay_ms":10})", R"(method ("controller/method") is required)"},
        {R"({"method":"create","code":1})", "method must look like controller/method"},
        {R"({"method":"a/b"})",
         "nothing to inject: give delay_ms, status, html, broken_json or code"},
        {R"({"method":"a/b","code":0})", "code 0 is success, not a fault"},
        {R"({"method":"a/b","status":99})", "status must be an HTTP status between 200 and 599"},
        {R"({"method":"a/b","delay_ms":-1})", "delay_ms must be between 0 and 120000"},
        {R"({"method":"a/b","html":"yes"})", "html must be true or false"},
        {"not json", "malformed JSON body"},
        {"[1]", "the body must be a JSON object"},
    };
    for (const auto& c : cases) {
        // Posted as raw text because control() takes a json value and expects status 200, so it
        // could send neither the malformed body nor accept a refusal.
        const auto reply = post_json_text("/sandbox/fault", c.body);
        EXPECT_EQ(reply.status, 400) << c.body;
        // The whole body is compared: a control answers with a bare error object, without the code
        // and data envelope of the /v1 methods.
        EXPECT_EQ(reply.parsed(), json({{"error", c.error}})) << c.body;
    }
    EXPECT_EQ(call(kMethod)["code"], 0);
}

}  // namespace
}  // namespace sandbox::testing
