// Where the member's token is found: header `token` first, else the `key` field of a form or
// of a JSON body.
#include "core/request_params.h"

#include <gtest/gtest.h>

namespace sandbox {
namespace {

// Checks how read_call_input turns an HTTP request and its body into a token and parameters,
// without a server. The first test tries the places a token can come from; the second checks how
// JSON values become the texts a form would have carried.
TEST(CallInput, FindsTheTokenInTheHeaderOrTheKeyField) {
    struct Case {
        const char* name;
        std::string header;
        std::string form_key;
        std::string json_body;
        std::string expected;
    };
    const Case cases[] = {
        {"header only", " abc ", "", "", "abc"},
        {"form key only", "", "def", "", "def"},
        {"header wins over key", "abc", "def", "", "abc"},
        {"JSON key", "", "", R"({"ra":1,"params":{},"key":"ghi"})", "ghi"},
        {"none", "", "", R"({"ra":1,"params":{"a":1}})", ""},
    };
    for (const auto& c : cases) {
        httplib::Request request;
        RequestBody body;
        // An empty column means the part is not sent at all, rather than sent blank.
        if (!c.header.empty()) request.set_header("token", c.header);
        if (!c.form_key.empty()) request.params.emplace("key", c.form_key);
        if (!c.json_body.empty()) {
            request.set_header("Content-Type", "application/json");
            body.text = c.json_body;
        }
        CallInput input;
        // A returned value is an error; on success the result is empty and input is filled.
        ASSERT_FALSE(read_call_input(request, body, input)) << c.name;
        EXPECT_EQ(input.token, c.expected) << c.name;
    }
}

TEST(CallInput, JsonParamsBecomeFormLikeTexts) {
    httplib::Request request;
    request.set_header("Content-Type", "application/json; charset=utf-8");
    const RequestBody body{R"({"ra":1,"params":{"id":42,"on":true,"name":"延吉 연길","gone":null,
                     "list":[1,2]}})",
                           {}};
    request.params.emplace("id", "7");  // the body wins over the query
    CallInput input;
    ASSERT_FALSE(read_call_input(request, body, input));
    EXPECT_EQ(input.params.get("id"), "42");
    // true becomes "1", null below counts as not given, and a list becomes compact JSON text.
    EXPECT_EQ(input.params.get("on"), "1");
    EXPECT_EQ(input.params.get("name"), "延吉 연길");
    EXPECT_FALSE(input.params.has("gone"));
    EXPECT_EQ(input.params.get("list"), "[1,2]");
    // The list also stays available as JSON, so a method need not parse the text again.
    EXPECT_EQ(input.params.json_params["list"].size(), 2u);
}

}  // namespace
}  // namespace sandbox
