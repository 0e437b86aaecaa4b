// The bridge's data side: reading calls, naming callers, building script values for answers.
#include <gtest/gtest.h>

#include <jsc/jsc.h>

#include <cstring>

#include "shell/bridge_codec.h"

namespace tamwick {
namespace {

TEST(BridgeCodecTest, ReadsCallsAndRefusesWhatIsNotOne) {
    auto call = parse_bridge_message(R"({"command":"plugin:http|fetch","args":{"rid":3}})");
    ASSERT_TRUE(std::holds_alternative<BridgeCall>(call));
    EXPECT_EQ(std::get<BridgeCall>(call).command, "plugin:http|fetch");
    EXPECT_EQ(std::get<BridgeCall>(call).args, (Json{{"rid", 3}}));

    // Absent arguments read as an empty object; present ones pass as sent (the router judges).
    auto bare = parse_bridge_message(R"({"command":"load_auth_session"})");
    ASSERT_TRUE(std::holds_alternative<BridgeCall>(bare));
    EXPECT_EQ(std::get<BridgeCall>(bare).args, Json::object());
    auto null_args = parse_bridge_message(R"({"command":"x","args":null})");
    ASSERT_TRUE(std::holds_alternative<BridgeCall>(null_args));
    EXPECT_TRUE(std::get<BridgeCall>(null_args).args.is_null());

    for (const char* bad : {"", "{", "[1]", "\"text\"", R"({"args":{}})", R"({"command":5})",
                            R"({"command":"a","args":"\ud800"})"}) {
        auto parsed = parse_bridge_message(bad);
        EXPECT_TRUE(std::holds_alternative<std::string>(parsed)) << bad;
    }
}

TEST(BridgeCodecTest, OnlyPagesOnTheHostsSchemeAreLocalContent) {
    struct Case {
        const char* uri;
        bool local;
        std::string origin;
    };
    const Case cases[] = {
        {"tamwick://localhost/index.html#/mall", true, "tamwick://localhost"},
        {"tamwick://localhost/", true, "tamwick://localhost"},
        {"https://localhost:8443/v1", false, "https://localhost:8443"},
        {"http://tamwick/", false, "http://tamwick"},
        {"about:blank", false, ""},
        {"not a uri", false, ""},
        {nullptr, false, ""},
    };
    for (const Case& c : cases) {
        const Caller caller = caller_for_page(9, "main", c.uri);
        SCOPED_TRACE(c.uri != nullptr ? c.uri : "(null)");
        EXPECT_EQ(caller.local_content, c.local);
        EXPECT_EQ(caller.origin, c.origin);
        EXPECT_EQ(caller.webview_id, 9u);
        EXPECT_EQ(caller.window_label, "main");
    }
}

class ScriptValueTest : public ::testing::Test {
protected:
    ~ScriptValueTest() override { g_object_unref(context); }

    // Evaluates `script` with `value` bound to `v` and answers the result as text.
    std::string eval_with(JSCValue* value, const char* script) {
        jsc_context_set_value(context, "v", value);
        JSCValue* result = jsc_context_evaluate(context, script, -1);
        char* text = jsc_value_to_string(result);
        std::string out = text != nullptr ? text : "";
        g_free(text);
        g_object_unref(result);
        return out;
    }

    JSCContext* context = jsc_context_new();
};

TEST_F(ScriptValueTest, JsonAnswersBecomeTheSameScriptValues) {
    const Json answer = {{"status", 200},
                         {"statusText", "OK"},
                         {"headers", {{"content-type", "text/plain"}}},
                         {"text", "市场 시장"},
                         {"none", nullptr}};
    JSCValue* value = answer_to_script_value(context, CommandResult{answer});
    ASSERT_NE(value, nullptr);
    char* json = jsc_value_to_json(value, 0);
    EXPECT_EQ(Json::parse(json), answer);
    g_free(json);
    g_object_unref(value);

    JSCValue* null_value = answer_to_script_value(context, CommandResult{Json(nullptr)});
    ASSERT_NE(null_value, nullptr);
    EXPECT_TRUE(jsc_value_is_null(null_value));
    g_object_unref(null_value);
}

TEST_F(ScriptValueTest, BrokenUtf8InATextIsRepairedNotThrownOver) {
    JSCValue* value = answer_to_script_value(context, CommandResult{Json("ok\xff")});
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(eval_with(value, "v.length === 3 && v.startsWith('ok')"), "true");
    g_object_unref(value);
}

TEST_F(ScriptValueTest, ByteAnswersBecomeAFreshArrayBufferNotAList) {
    Bytes frame = {0x7b, 0x01, 0x00, 0xff, 0x01, 0x00};
    JSCValue* value = answer_to_script_value(context, CommandResult{frame});
    ASSERT_NE(value, nullptr);
    ASSERT_TRUE(jsc_value_is_array_buffer(value));
    frame[0] = 0;  // the buffer holds its own copy
    EXPECT_EQ(eval_with(value, "v instanceof ArrayBuffer && !Array.isArray(v)"), "true");
    EXPECT_EQ(eval_with(value, "Array.from(new Uint8Array(v)).join(',')"), "123,1,0,255,1,0");
    g_object_unref(value);

    JSCValue* empty = answer_to_script_value(context, CommandResult{Bytes{}});
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(eval_with(empty, "v instanceof ArrayBuffer && v.byteLength"), "0");
    g_object_unref(empty);
}

TEST_F(ScriptValueTest, ErrorsAreNotScriptValues) {
    EXPECT_EQ(answer_to_script_value(context, CommandResult{CommandError{"no"}}), nullptr);
}

}  // namespace
}  // namespace tamwick
