// The limits every route shares: one size cap for every kind of body (413 past it) and a
// limit on JSON nesting (a clear 400 past it).
#include "core/json_input.h"
#include "core/request_body.h"
#include "sandbox_fixture.h"

namespace sandbox::testing {
namespace {

// Sends bodies right at and just past the shared limits and checks which are taken. Size is tested
// for JSON, form, multipart and chunked bodies and on the control routes; nesting is tested on a
// /v1 method and on two controls. Accepted calls are recognised by the phone that send_sms
// returns, refused ones by the exact error. The two groups of routes word a refusal differently:
// /v1 methods use the code and data envelope, the others a bare error object.
class RequestLimitsTest : public SandboxTest {};

struct Body {
    const char* kind;
    std::string content_type;
    std::string text;
};

// Stands in the Content-Type header and, after two dashes, in the body's delimiter lines; the two
// must agree or the parts are not found.
constexpr const char* kBoundary = "tamwick-limits-boundary";

// A send_sms call for `phone` whose body, of the given kind, is exactly `size` bytes long: a
// padding parameter (a file part for multipart) takes up the rest.
Body sms_request_body(const char* kind, const std::string& phone, std::size_t size) {
    std::string head;
    std::string tail;
    std::string type;
    if (std::string(kind) == "json") {
        type = "application/json";
        head = R"({"ra":1,"params":{"phone":")" + phone + R"(","pad":")";
        tail = R"("}})";
    } else if (std::string(kind) == "form") {
        type = "application/x-www-form-urlencoded";
        // The form needs no tail, and the padding letter x needs no URL encoding, so each one adds
        // exactly one byte.
        head = "ra=1&phone=" + phone + "&pad=";
    } else {
        type = std::string("multipart/form-data; boundary=") + kBoundary;
        const std::string dash = std::string("--") + kBoundary;
        head = dash + "\r\nContent-Disposition: form-data; name=\"ra\"\r\n\r\n1\r\n" + dash +
               "\r\nContent-Disposition: form-data; name=\"phone\"\r\n\r\n" + phone + "\r\n" +
               dash +
               "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"photo.jpg\"\r\n"
               "Content-Type: image/jpeg\r\n\r\n";
        // The line break before the delimiter belongs to the delimiter and not to the file; the
        // two closing dashes end the last part.
        tail = "\r\n" + dash + "--\r\n";
    }
    // The size must be at least head plus tail, since the unsigned subtraction would wrap round.
    // With an 11-digit phone the JSON head is 47 bytes and the tail 3, so a size of 100 gets 50
    // letters of padding.
    return Body{kind, type, head + std::string(size - head.size() - tail.size(), 'x') + tail};
}

// Past the cap the HTTP status itself is 413, unlike a method's own errors, which travel in an
// answer with status 200. Only the start of the body is printed on failure.
void expect_too_large_envelope(const Reply& reply) {
    EXPECT_EQ(reply.status, 413);
    EXPECT_EQ(
        reply.parsed(),
        json({{"code", 413}, {"data", {{"error", "the request body is larger than 32 MiB"}}}}))
        << reply.body.substr(0, 200);
}

TEST_F(RequestLimitsTest, EveryBodyKindIsTakenUpToTheCapAndRefusedPastIt) {
    // The error text names 32 MiB, so the constant (33,554,432 bytes) and the wording are held
    // together here.
    ASSERT_EQ(kMaxBodyBytes, 32u << 20);
    int n = 0;
    for (const char* kind : {"json", "form", "multipart"}) {
        SCOPED_TRACE(kind);
        // Each kind gets its own number, 13700000001 to 13700000003, because a second code for the
        // same number would run into the cooldown.
        const std::string phone = "1370000000" + std::to_string(++n);
        const auto at_cap = sms_request_body(kind, phone, kMaxBodyBytes);
        ASSERT_EQ(at_cap.text.size(), kMaxBodyBytes);
        auto reply =
            reply_of(client()->Post("/v1/desktop_auth/send_sms", at_cap.text, at_cap.content_type));
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.parsed()["data"]["phone"], phone) << reply.body.substr(0, 200);

        // One byte too many, and for a number that no accepted call here uses, so the 404 at the
        // end speaks for the refused calls alone.
        const auto past_cap = sms_request_body(kind, "13800138000", kMaxBodyBytes + 1);
        reply = reply_of(
            client()->Post("/v1/desktop_auth/send_sms", past_cap.text, past_cap.content_type));
        expect_too_large_envelope(reply);
    }
    // Nothing was sent for the refused calls.
    EXPECT_EQ(get("/sandbox/sms/last?phone=13800138000").status, 404);
}

TEST_F(RequestLimitsTest, LongFormsAreTaken) {
    // Far past the 8 KiB that httplib allows URL-encoded forms by itself: long posts, messages
    // and feedback travel as forms.
    const std::string note(100 * 1024, 'n');
    // The phone stands after the 102,400-byte note, so a form cut short would lose it.
    const auto reply = reply_of(client()->Post("/v1/desktop_auth/send_sms",
                                               "ra=1&note=" + note + "&phone=13700000009",
                                               "application/x-www-form-urlencoded"));
    EXPECT_EQ(reply.parsed()["data"]["phone"], "13700000009") << reply.body.substr(0, 200);
}

TEST_F(RequestLimitsTest, ChunkedBodiesAreCountedAsTheyArrive) {
    // No declared length: the cap is applied while reading.
    std::size_t sent = 0;
    const std::string chunk(1 << 20, 'x');
    const auto result = client()->Post(
        "/v1/desktop_auth/send_sms",
        [&](std::size_t, httplib::DataSink& sink) {
            // Chunks are 1 MiB. After 32 of them sent equals the cap and is not yet past it, so a
            // 33rd goes out before the body is ended.
            if (sent > kMaxBodyBytes) {
                sink.done();
                return true;
            }
            sent += chunk.size();
            // Passes a failed write on to httplib, which then stops sending.
            return sink.write(chunk.data(), chunk.size());
        },
        "application/x-www-form-urlencoded");
    expect_too_large_envelope(reply_of(result));
    EXPECT_EQ(get("/sandbox/health").status, 200);
}

TEST_F(RequestLimitsTest, SandboxControlsAndUnknownRoutesShareTheCap) {
    const std::string past_cap(kMaxBodyBytes + 1, ' ');
    for (const char* path : {"/sandbox/bytes", "/sandbox/fault", "/sandbox/qr/approve",
                             "/sandbox/reset", "/no/such/route"}) {
        // A body of spaces is not valid JSON either, so 413 instead of 400 shows that size is
        // judged before content; for the unknown route it also comes before a 404.
        const auto reply = post_json_text(path, past_cap);
        EXPECT_EQ(reply.status, 413) << path;
        EXPECT_EQ(reply.parsed(), json({{"error", "the request body is larger than 32 MiB"}}))
            << path;
    }
    // A control takes a body up to the cap.
    const auto reply = reply_of(client()->Post("/sandbox/bytes", std::string(kMaxBodyBytes, 'x'),
                                               "application/octet-stream"));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.parsed()["received"], kMaxBodyBytes);
}

// A depth of 3 gives [[[]]].
std::string nested_array(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
}

TEST_F(RequestLimitsTest, JsonNestingIsLimitedOnEveryRoute) {
    ASSERT_EQ(kMaxJsonDepth, 32);
    // The envelope and params objects are two levels; the value adds the rest.
    const auto sms_json = [](const std::string& phone, const std::string& value) {
        // The value is pasted in as raw JSON, so a text must bring its own quotes.
        return R"({"ra":1,"params":{"phone":")" + phone + R"(","extra":)" + value + "}}";
    };
    const std::string too_deep = "the JSON body is nested deeper than 32 levels";

    // 2 + 30 = 32 levels, exactly the limit.
    auto envelope =
        post_json_text("/v1/desktop_auth/send_sms", sms_json("13700000001", nested_array(30)))
            .parsed();
    EXPECT_EQ(envelope["data"]["phone"], "13700000001") << envelope.dump();

    // 31 makes 33 levels, the first depth refused; 100,000 checks that extreme nesting gets the
    // same plain answer.
    for (const int depth : {31, 100'000}) {
        const auto reply = post_json_text("/v1/desktop_auth/send_sms",
                                          sms_json("13700000002", nested_array(depth)));
        EXPECT_EQ(reply.status, 200) << depth;
        EXPECT_EQ(reply.parsed(), json({{"code", 400}, {"data", {{"error", too_deep}}}})) << depth;
    }
    // Brackets inside texts are not nesting.
    envelope = post_json_text("/v1/desktop_auth/send_sms",
                              sms_json("13700000003", "\"" + std::string(1000, '[') + "\\\"{\""))
                   .parsed();
    // The escaped quote does not end the text, so the brace after it still counts as text.
    EXPECT_EQ(envelope["data"]["phone"], "13700000003") << envelope.dump();

    // Controls report the same error with HTTP status 400, where the /v1 method answers 200 with
    // code 400 inside.
    for (const char* path : {"/sandbox/fault", "/sandbox/qr/approve"}) {
        const auto reply =
            post_json_text(path, R"({"method":"a/b","code":1,"x":)" + nested_array(100'000) + "}");
        EXPECT_EQ(reply.status, 400) << path;
        EXPECT_EQ(reply.parsed(), json({{"error", too_deep}})) << path;
    }
    EXPECT_EQ(get("/sandbox/health").status, 200);
}

}  // namespace
}  // namespace sandbox::testing
