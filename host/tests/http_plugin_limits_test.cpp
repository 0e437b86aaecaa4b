// What a hostile or careless page cannot make the HTTP client hold: answers beyond the size
// limit, encodings it never asked for, transfers beyond the in-flight limit, requests and
// bodies left behind by an old document or left alone for too long.
#include "http_plugin_fixture.h"

namespace tamwick::testing_http {
namespace {

constexpr std::uint64_t kSmallLimit = 1024 * 1024;

http::EngineLimits small_body_limit() {
    http::EngineLimits limits;
    limits.max_body_bytes = kSmallLimit;
    return limits;
}

const std::string kTooLarge =
    "the response body is larger than the client's limit of 1048576 bytes";

class HttpLimitsTest : public HttpPluginTest {
  protected:
    // Reads until the body ends or fails: the failure, and how many bytes came before it.
    std::pair<std::string, std::size_t> read_to_failure(std::uint64_t bid) {
        std::size_t received = 0;
        for (;;) {
            const CommandResult result = call("plugin:http|fetch_read_body", {{"rid", bid}});
            const auto* frame = std::get_if<Bytes>(&result);
            if (frame == nullptr) return {error_of(result), received};
            if (frame->back() == 1) return {"", received};
            received += frame->size() - 1;
        }
    }
};

TEST_F(HttpLimitsTest, AnAnswerOverTheLimitIsRefusedAndReleased) {
    start_plugin(config(small_body_limit()));

    // Declared over the limit: refused with the head, nothing of the body taken.
    EXPECT_EQ(error_of(send(fetch(request(server_.url("/big"))))), kTooLarge);

    // Endless, and a compression bomb (8 MiB of zeros in a few bytes): decoded bytes count,
    // and the read fails once the limit is passed, having delivered no more than the limit.
    for (const char* path : {"/endless", "/bomb"}) {
        const std::uint64_t bid = head_of(server_.url(path)).at("rid");
        const auto [error, received] = read_to_failure(bid);
        EXPECT_EQ(error, kTooLarge) << path;
        EXPECT_LE(received, kSmallLimit) << path;
        EXPECT_EQ(error_of(call("plugin:http|fetch_read_body", {{"rid", bid}})),
                  "unknown body id " + std::to_string(bid))
            << path;
    }
    EXPECT_TRUE(wait_until_held({}));

    // Under the limit, a compressed answer arrives decoded.
    EXPECT_EQ(read_all(head_of(server_.url("/small-brotli")).at("rid")), std::string(1000, '\0'));
}

TEST_F(HttpLimitsTest, TheDefaultLimitIsFarAboveRealAnswers) {
    EXPECT_EQ(http::EngineLimits{}.max_body_bytes, 256u * 1024 * 1024);
    EXPECT_EQ(read_all(head_of(server_.url("/big")).at("rid")).size(), kBigSize);
}

TEST_F(HttpLimitsTest, OnlyTheEncodingsTheWebNeedsAreAskedForAndAccepted) {
    const Json seen = echo_of(head_of(server_.url("/echo")))["headers"];
    EXPECT_EQ(seen.value("accept-encoding", ""), "gzip, deflate, br");
    EXPECT_EQ(error_of(send(fetch(request(server_.url("/zstd"))))),
              "the response has a content encoding the client does not accept: zstd");
}

TEST_F(HttpLimitsTest, BeyondTheInFlightLimitRequestsWaitTheirTurn) {
    http::EngineLimits limits;
    limits.max_in_flight_per_view = 2;
    start_plugin(config(limits));

    const std::uint64_t first = fetch(request(server_.url("/slow-head")));
    const std::uint64_t second = fetch(request(server_.url("/slow-head")));
    auto first_send = start("plugin:http|fetch_send", {{"rid", first}});
    auto second_send = start("plugin:http|fetch_send", {{"rid", second}});
    ASSERT_TRUE(server_.wait_for_arrival("/slow-head", 2));

    // The third waits instead of failing; it is not on the network yet.
    auto third_send =
        start("plugin:http|fetch_send", {{"rid", fetch(request(server_.url("/echo")))}});
    EXPECT_EQ(plugin_->held(kMainView), (http::HeldCounts{3, 0, 1}));
    EXPECT_EQ(server_.arrivals("/echo"), 0);

    // Another web view has its own allowance.
    Caller other = main_window();
    other.webview_id = 8;
    Call other_fetch;
    router_->dispatch("plugin:http|fetch", request(server_.url("/echo")), other,
                      other_fetch.reply());
    const CommandResult other_rid = other_fetch.get();
    ASSERT_TRUE(std::holds_alternative<Json>(other_rid)) << error_of(other_rid);
    Call other_send;
    router_->dispatch("plugin:http|fetch_send", {{"rid", std::get<Json>(other_rid)}}, other,
                      other_send.reply());
    EXPECT_TRUE(std::holds_alternative<Json>(other_send.get()));

    // A place frees up: the waiting request goes out and is answered as usual.
    EXPECT_TRUE(std::holds_alternative<Json>(call("plugin:http|fetch_cancel", {{"rid", first}})));
    EXPECT_EQ(error_of(first_send->get()), "Request cancelled");
    const CommandResult third = third_send->get();
    ASSERT_TRUE(std::holds_alternative<Json>(third)) << error_of(third);
    EXPECT_EQ(echo_of(std::get<Json>(third))["method"], "GET");

    // A waiting request can be cancelled like any other.
    auto fourth = fetch(request(server_.url("/slow-head")));
    auto fourth_send = start("plugin:http|fetch_send", {{"rid", fourth}});
    auto fifth = fetch(request(server_.url("/echo")));
    auto fifth_send = start("plugin:http|fetch_send", {{"rid", fifth}});
    EXPECT_EQ(plugin_->held(kMainView).waiting, 1u);
    EXPECT_TRUE(std::holds_alternative<Json>(call("plugin:http|fetch_cancel", {{"rid", fifth}})));
    EXPECT_EQ(error_of(fifth_send->get()), "Request cancelled");
    EXPECT_EQ(plugin_->held(kMainView), (http::HeldCounts{2, 0, 0}));
    call("plugin:http|fetch_cancel", {{"rid", second}});
    call("plugin:http|fetch_cancel", {{"rid", fourth}});
    EXPECT_EQ(error_of(second_send->get()), "Request cancelled");
    EXPECT_EQ(error_of(fourth_send->get()), "Request cancelled");
}

TEST_F(HttpLimitsTest, ANewDocumentDropsTheRequestsAndBodiesOfTheOldOne) {
    const std::uint64_t unsent = fetch(request(server_.url("/echo")));
    const std::uint64_t unread = head_of(server_.url("/slow-body")).at("rid");
    const std::uint64_t reading = head_of(server_.url("/slow-body")).at("rid");
    ASSERT_TRUE(
        std::holds_alternative<Bytes>(call("plugin:http|fetch_read_body", {{"rid", reading}})));
    auto pending = start("plugin:http|fetch_read_body", {{"rid", reading}});
    // Another web view's document stays.
    Caller other = main_window();
    other.webview_id = 8;
    Call other_fetch;
    router_->dispatch("plugin:http|fetch", request(server_.url("/echo")), other,
                      other_fetch.reply());
    const Json other_rid = std::get<Json>(other_fetch.get());

    drop_document_requests(kMainView);

    EXPECT_EQ(error_of(pending->get()), "Request cancelled");
    EXPECT_EQ(plugin_->held(kMainView), http::HeldCounts{});
    EXPECT_EQ(error_of(send(unsent)), "unknown request id " + std::to_string(unsent));
    EXPECT_EQ(error_of(call("plugin:http|fetch_read_body", {{"rid", unread}})),
              "unknown body id " + std::to_string(unread));
    EXPECT_EQ(plugin_->held(8).requests, 1u);
    Call other_send;
    router_->dispatch("plugin:http|fetch_send", {{"rid", other_rid}}, other, other_send.reply());
    EXPECT_TRUE(std::holds_alternative<Json>(other_send.get()));

    // The new document's requests work as ever.
    EXPECT_EQ(echo_of(head_of(server_.url("/echo")))["method"], "GET");
}

TEST_F(HttpLimitsTest, RequestsAndBodiesLeftAloneAreReleasedButAWaitingReadIsNot) {
    http::EngineLimits limits;
    // Short, yet long past the moment between an answer and the test's next call.
    limits.idle_release = std::chrono::milliseconds(250);
    start_plugin(config(limits));

    // A read waiting on a slow server is the page waiting on us: it stays.
    const std::uint64_t reading = head_of(server_.url("/slow-body")).at("rid");
    ASSERT_TRUE(
        std::holds_alternative<Bytes>(call("plugin:http|fetch_read_body", {{"rid", reading}})));
    auto pending = start("plugin:http|fetch_read_body", {{"rid", reading}});

    const std::uint64_t unsent = fetch(request(server_.url("/echo")));
    const std::uint64_t unread = head_of(server_.url("/slow-body")).at("rid");
    ASSERT_TRUE(wait_until_held({0, 1, 0}));

    EXPECT_EQ(error_of(send(unsent)), "unknown request id " + std::to_string(unsent));
    EXPECT_EQ(error_of(call("plugin:http|fetch_read_body", {{"rid", unread}})),
              "unknown body id " + std::to_string(unread));
    EXPECT_TRUE(
        std::holds_alternative<Json>(call("plugin:http|fetch_cancel_body", {{"rid", reading}})));
    EXPECT_EQ(error_of(pending->get()), "Request cancelled");
}

}  // namespace
}  // namespace tamwick::testing_http
