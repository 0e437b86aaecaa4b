// The bridge's data side: reading calls, naming callers, building script values for answers.
#include "shell/bridge_codec.h"

#include <gtest/gtest.h>

namespace tamwick {
namespace {

TEST(BridgeCodecTest, ReadsCallsAndRefusesWhatIsNotOne) {
    // The raw string literals keep the JSON readable, and the bar in the command name is ordinary
    // text to the parser.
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

    const std::pair<const char*, const char*> bad[] = {
        {"", "the call is not valid JSON"},
        {"{", "the call is not valid JSON"},
        {R"({"command":"a","args":"\ud800"})", "the call is not valid JSON"},
        {"[1]", "the call must be an object"},
        {"\"text\"", "the call must be an object"},
        {R"({"args":{}})", "the call names no command"},
        {R"({"command":5})", "the call names no command"},
    };
    for (const auto& [text, expected] : bad) {
        auto parsed = parse_bridge_message(text);
        // Stops at the first text that is wrongly accepted, because the std::get below would throw
        // on a BridgeCall.
        ASSERT_TRUE(std::holds_alternative<Error>(parsed)) << text;
        EXPECT_EQ(std::get<Error>(parsed).message, expected) << text;
    }
}

TEST(BridgeCodecTest, ByteArgumentsBecomeBinaryValuesWhereverTheyStand) {
    auto call = parse_bridge_message(
        R"({"command":"c","args":{"clientConfig":{"data":{"$bytes":"AAEC/w=="},"headers":[]},)"
        R"("list":[{"$bytes":""}],"tag":{"$bytes":"AA==","other":1}}})");
    ASSERT_TRUE(std::holds_alternative<BridgeCall>(call));
    // The tags are gone from the arguments by now: handlers see binary values and need not know
    // how the bytes travelled.
    const Json& args = std::get<BridgeCall>(call).args;
    ASSERT_TRUE(args["clientConfig"]["data"].is_binary());
    EXPECT_EQ(args["clientConfig"]["data"].get_binary(),
              (Json::binary_t::container_type{0, 1, 2, 255}));
    // Elements of a list are converted like members of an object, and a byte value of no length is
    // still binary rather than null.
    ASSERT_TRUE(args["list"][0].is_binary());
    EXPECT_TRUE(args["list"][0].get_binary().empty());
    // Only an object that holds the tag alone is a byte argument.
    EXPECT_TRUE(args["tag"].is_object());

    auto bad = parse_bridge_message(R"({"command":"c","args":{"data":{"$bytes":"not base64!"}}})");
    // One bad byte argument refuses the whole call instead of leaving the tag in place for a
    // handler to trip over.
    ASSERT_TRUE(std::holds_alternative<Error>(bad));
    EXPECT_EQ(std::get<Error>(bad).message, "a byte argument is not valid base64");
}

TEST(BridgeCodecTest, MessagesAreBoundedInSizeAndNestingBeforeParsing) {
    // Up to 32 bytes and 3 levels, small enough to step over each limit by exactly one below.
    const BridgeLimits limits{32, 3};
    struct Case {
        std::string text;
        std::string refusal;  // empty: within bounds
    };
    // Only size and brackets are judged here, so plain spaces pass although they are not JSON. In
    // the row that starts with two backslashes in quotes, the second backslash is the escaped one,
    // so the next quote closes the string and the brackets after it count: 1 + 3 = 4 levels.
    // Leading closers leave the count at 0, so four openers still reach 4.
    const Case cases[] = {
        {std::string(32, ' '), ""},
        {std::string(33, ' '), "the call is too large (over 32 bytes)"},
        {"[[[1]]]", ""},
        {"{\"a\":[{}]}", ""},
        {"[[[[1]]]]", "the call is nested too deeply (over 3 levels)"},
        {"[{\"a\":[{}]}]", "the call is nested too deeply (over 3 levels)"},
        // Brackets inside strings, escaped quotes included, do not count.
        {R"(["[[[[{{{{"])", ""},
        {R"(["\"[[[[", "\\"])", ""},
        {R"(["\\", [[[1]]]])", "the call is nested too deeply (over 3 levels)"},
        // Closing more than was opened never lowers the count below the top.
        {"]]]][[[[", "the call is nested too deeply (over 3 levels)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // An empty status means within bounds, which the table writes as an empty refusal.
        const Status status = check_message_bounds(c.text, limits);
        EXPECT_EQ(status ? status->message : "", c.refusal);
    }

    // The real limits take the largest real call: a 100 MiB upload as base64 inside it.
    const BridgeLimits real;
    // Base64 turns 3 bytes into 4 characters, so 100 MiB needs about 139.8 million of them. The
    // extra 1 MiB leaves room for the JSON around it and for the division rounding down.
    EXPECT_GE(real.max_bytes, (std::size_t{100} << 20) / 3 * 4 + (std::size_t{1} << 20));
    // And refuse the attack before any parsing: 100,000 brackets in 200 KB.
    const std::string attack = R"({"command":"load_auth_session","args":{"a":)" +
                               std::string(100000, '[') + std::string(100000, ']') + "}}";
    // The text is balanced JSON and far below the size limit, so the nesting limit alone has to
    // stop it.
    auto refused = parse_bridge_message(attack);
    ASSERT_TRUE(std::holds_alternative<Error>(refused));
    EXPECT_EQ(std::get<Error>(refused).message, "the call is nested too deeply (over 64 levels)");
}

// With the nesting limit lifted, a byte argument far deeper than any stack could recurse is
// still decoded: the walk keeps its own stack.
TEST(BridgeCodecTest, DeepByteArgumentsDecodeWithoutRecursion) {
    // Deep enough that one stack frame per level would overflow a usual thread stack.
    constexpr std::size_t kDepth = 400000;
    std::string text = R"({"command":"c","args":{"d":)";
    text.append(kDepth, '[');
    text += R"({"$bytes":"AAEC"})";
    text.append(kDepth, ']');
    text += "}}";
    // The three levels on top of the arrays are the call object, the args object and the tag
    // object in the middle. The size limit is the text's own length, so neither bound gets in the
    // way.
    auto call = parse_bridge_message(text, BridgeLimits{text.size(), kDepth + 3});
    ASSERT_TRUE(std::holds_alternative<BridgeCall>(call));
    // Followed with a pointer in a loop, so that the test does not recurse either.
    const Json* value = &std::get<BridgeCall>(call).args["d"];
    for (std::size_t i = 0; i < kDepth; ++i) {
        ASSERT_TRUE(value->is_array() && value->size() == 1);
        value = &(*value)[0];
    }
    ASSERT_TRUE(value->is_binary());
    EXPECT_EQ(value->get_binary(), (Json::binary_t::container_type{0, 1, 2}));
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
        // The view's id and label are passed through even when the address is null or unreadable,
        // so a refused caller can still be named.
        EXPECT_EQ(caller.webview_id, 9u);
        EXPECT_EQ(caller.window_label, "main");
    }
}

// Reads a body as the IPC endpoint does, handed over in pieces of `piece` bytes.
Result<BridgeCall> read_ipc(std::string_view body, std::size_t piece,
                            const BridgeLimits& limits = {}) {
    // One reader serves one call: pieces go in through feed in order, then finish gives the call
    // or the error.
    IpcCallReader reader(limits);
    // The piece size must be above zero, or the loop would not advance. An empty body skips the
    // loop and is judged by finish alone.
    for (std::size_t at = 0; at < body.size(); at += piece) {
        const auto part = body.substr(at, piece);
        // A refusal in the middle of the body ends the reading at once; later pieces are not fed
        // and finish is not asked.
        if (auto refused = reader.feed(
                std::span(reinterpret_cast<const std::uint8_t*>(part.data()), part.size()))) {
            return *refused;
        }
    }
    return reader.finish();
}

TEST(IpcCallReaderTest, RawBytesTakeThePlaceOfTheirTagWhateverPiecesTheyArriveIn) {
    // The head is one line of JSON, and the raw bytes follow its newline. The payload is 5 bytes
    // plus a closing newline, which makes the declared 6. The explicit length keeps the zero byte
    // in the string, and the newlines in the payload check that only the first one in the body
    // separates.
    const std::string body = std::string(R"({"command":"plugin:http|fetch","args":{"clientConfig":)"
                                         R"({"method":"POST","data":{"$body":6},"headers":[]}}})") +
                             "\n" + std::string("a\n\0\x01\xff", 5) + "\n";
    // Whole, byte by byte, and in sevens, so that piece borders fall inside the head as well as
    // between the payload's bytes.
    for (const std::size_t piece : {body.size(), std::size_t{1}, std::size_t{7}}) {
        SCOPED_TRACE(piece);
        auto read = read_ipc(body, piece);
        // The message after the assertion is evaluated only when it fails, so std::get does not
        // throw on a good call.
        ASSERT_TRUE(std::holds_alternative<BridgeCall>(read)) << std::get<Error>(read).message;
        const BridgeCall& call = std::get<BridgeCall>(read);
        EXPECT_EQ(call.command, "plugin:http|fetch");
        const Json& data = call.args["clientConfig"]["data"];
        ASSERT_TRUE(data.is_binary());
        EXPECT_EQ(data.get_binary(), (Json::binary_t::container_type{'a', '\n', 0, 1, 0xff, '\n'}));
    }
    // A call without bytes needs no newline; a tag of length 0 is an empty body.
    auto plain = read_ipc(R"({"command":"load_auth_session"})", 4);
    // With no newline fed, finish has to read the head itself.
    ASSERT_TRUE(std::holds_alternative<BridgeCall>(plain));
    EXPECT_EQ(std::get<BridgeCall>(plain).args, Json::object());
    auto empty = read_ipc("{\"command\":\"c\",\"args\":{\"d\":{\"$body\":0}}}\n", 3);
    ASSERT_TRUE(std::holds_alternative<BridgeCall>(empty));
    // The tag must still become binary when its length is 0, or the handler would see an object
    // instead of an empty body.
    EXPECT_TRUE(std::get<BridgeCall>(empty).args["d"].is_binary());
}

TEST(IpcCallReaderTest, BodiesCutShortOrRunningOnAndMalformedHeadsAreRefused) {
    // The byte limit of 64 covers the declared length too, not just the head.
    const BridgeLimits limits{64, 4};
    // In the first row 5 of the declared 10 bytes come. A head without a tag declares 0, so any
    // byte after its newline is too many. A tag of 65 is refused on its number alone, before a
    // single payload byte is sent.
    const std::pair<std::string, std::string> bad[] = {
        {"{\"command\":\"c\",\"args\":{\"d\":{\"$body\":10}}}\nshort",
         "the call's bytes end early (5 of 10)"},
        {"{\"command\":\"c\",\"args\":{\"d\":{\"$body\":2}}}\nlonger",
         "the call's bytes run past their declared length of 2"},
        {"{\"command\":\"c\",\"args\":{}}\nstray",
         "the call's bytes run past their declared length of 0"},
        {"{\"command\":\"c\",\"args\":{\"a\":{\"$body\":1},\"b\":{\"$body\":1}}}\nab",
         "a call carries one byte body at most"},
        {"{\"command\":\"c\",\"args\":{\"d\":{\"$body\":65}}}\n",
         "the call is too large (over 64 bytes)"},
        {std::string(65, ' ') + "\n", "the call is too large (over 64 bytes)"},
        {"{\"command\":\"c\",\"args\":[[[[[]]]]]}\n",
         "the call is nested too deeply (over 4 levels)"},
        {"not json\n\x01", "the call is not valid JSON"},
    };
    for (const auto& [body, expected] : bad) {
        // Each body is read whole and in threes and must give the same text, so an error does not
        // depend on how the body was cut.
        for (const std::size_t piece : {body.size(), std::size_t{3}}) {
            auto read = read_ipc(body, piece, limits);
            ASSERT_TRUE(std::holds_alternative<Error>(read)) << body;
            EXPECT_EQ(std::get<Error>(read).message, expected) << body << " in pieces of " << piece;
        }
    }
}

TEST(IpcCallReaderTest, BlobBodiesStayTaggedUntilTheirBytesArePutInPlace) {
    const std::string body =
        R"({"command":"plugin:http|fetch","args":{"clientConfig":{"method":"POST",)"
        R"("data":{"$blob":"blob:tamwick://localhost/5e1f","$size":3},"headers":[]}}})";
    // No newline and no bytes follow the head, because a Blob's bytes come by a separate download.
    auto read = read_ipc(body, 5);
    ASSERT_TRUE(std::holds_alternative<BridgeCall>(read)) << std::get<Error>(read).message;
    BridgeCall& call = std::get<BridgeCall>(read);
    // The reader only notes the address and size here; whoever runs the call must fetch the bytes
    // and put them in before a handler sees the arguments.
    ASSERT_TRUE(call.blob.has_value());
    EXPECT_EQ(call.blob->url, "blob:tamwick://localhost/5e1f");
    EXPECT_EQ(call.blob->size, 3U);
    // Fills the tag's place and clears the note, so afterwards the call looks like one whose bytes
    // came with it.
    put_blob_body(call, Bytes{1, 2, 3});
    EXPECT_FALSE(call.blob.has_value());
    const Json& data = call.args["clientConfig"]["data"];
    ASSERT_TRUE(data.is_binary());
    EXPECT_EQ(data.get_binary(), (Json::binary_t::container_type{1, 2, 3}));
    EXPECT_EQ(call.args["clientConfig"]["method"], "POST");

    const BridgeLimits limits{128, 4};
    const std::string ours = R"("$blob":"blob:tamwick://localhost/x")";
    // A Blob tag needs an address on the host's own scheme, a size, and nothing else beside them.
    // A size of 129 passes the limit of 128 without any download. The last row shows that both
    // kinds of body count towards the one allowed, even when the raw one is empty.
    const std::pair<std::string, std::string> bad[] = {
        {R"({"command":"c","args":{"d":{"$blob":"blob:https://elsewhere/x","$size":1}}})",
         "the call's Blob body is not one of the page's own"},
        {R"({"command":"c","args":{"d":{)" + ours + "}}}",
         "the call's Blob body is not one of the page's own"},
        {R"({"command":"c","args":{"d":{)" + ours + R"(,"$size":1,"more":1}}})",
         "the call's Blob body is not one of the page's own"},
        {R"({"command":"c","args":{"d":{)" + ours + R"(,"$size":129}}})",
         "the call is too large (over 128 bytes)"},
        {R"({"command":"c","args":{"d":{)" + ours + R"(,"$size":1}}})" + "\nab",
         "the call's bytes run past their declared length of 0"},
        {R"({"command":"c","args":{"a":{"$body":0},"b":{)" + ours + R"(,"$size":1}}})",
         "a call carries one byte body at most"},
    };
    for (const auto& [text, expected] : bad) {
        auto refused = read_ipc(text, 7, limits);
        ASSERT_TRUE(std::holds_alternative<Error>(refused)) << text;
        EXPECT_EQ(std::get<Error>(refused).message, expected) << text;
    }
}

// The envelopes are checked as JSON here; the web view test sees them become script values.
// (A script context of our own in this process would upset the web view tests that follow.)
Json envelope_of(const CommandResult& result) {
    // An error has no envelope and becomes a null value here, which equals none of the tagged
    // objects expected below. Envelope text that is not JSON makes parse throw and fails the test.
    const auto text = answer_envelope(result);
    return text ? Json::parse(*text) : Json();
}

TEST(AnswerEnvelopeTest, JsonAnswersArriveTaggedAsJson) {
    const Json answer = {{"status", 200},
                         {"statusText", "OK"},
                         {"headers", {{"content-type", "text/plain"}}},
                         {"text", "市场 시장"},
                         {"none", nullptr}};
    EXPECT_EQ(envelope_of(CommandResult{answer}), (Json{{"json", answer}}));
    // A null answer keeps its tag, so it can be told from having no envelope.
    EXPECT_EQ(envelope_of(CommandResult{Json(nullptr)}), (Json{{"json", nullptr}}));
    // Texts with broken UTF-8 are repaired, not thrown over.
    EXPECT_EQ(envelope_of(CommandResult{Json("ok\xff")}), (Json{{"json", "ok\xef\xbf\xbd"}}));
}

TEST(AnswerEnvelopeTest, ByteAnswersArriveAsBase64TextNotAList) {
    // Starts like a JSON object and holds zero bytes and invalid UTF-8, so it would not survive as
    // text. Seven bytes make two full base64 groups and one of a single byte, hence the two
    // padding signs.
    const Bytes frame = {0x7b, 0x01, 0x00, 0xff, 0xfe, 0x01, 0x00};
    const Json envelope = envelope_of(CommandResult{frame});
    EXPECT_EQ(envelope, (Json{{"bytes", "ewEA//4BAA=="}}));

    EXPECT_EQ(envelope_of(CommandResult{Bytes{}}), (Json{{"bytes", ""}}));
}

TEST(AnswerEnvelopeTest, ByteValuesInsideAJsonAnswerArriveTaggedAsByteArgumentsTravel) {
    // Bytes deep inside an answer use the same tag as byte arguments, unlike a whole answer of
    // bytes, which gets an envelope key of its own.
    const Json head = {{"rid", 4},
                       {"frames", Json::array({Json::binary(Bytes{0x68, 0x69, 0x00}),
                                               Json::binary(Bytes{0x01})})}};
    EXPECT_EQ(
        envelope_of(CommandResult{head}),
        (Json{{"json",
               {{"rid", 4},
                {"frames", Json::array({Json{{"$bytes", "aGkA"}}, Json{{"$bytes", "AQ=="}}})}}}}));
}

TEST(AnswerEnvelopeTest, ErrorsHaveNoEnvelope) {
    // The caller has to take the error's text from the result itself and report the failure
    // another way.
    EXPECT_FALSE(answer_envelope(CommandResult{Error{"no"}}).has_value());
}

}  // namespace
}  // namespace tamwick
