/*
 * Checks that the Blob body a call declares and the download that brings its bytes find each other
 * by URL, whichever comes first. The tests pass their own time points to expect, arrive and
 * expire, so timeouts run out without sleeping. Results come back through a callback into an
 * Outcome, which keeps the last result and counts the deliveries. The last test is about the byte
 * bound: it asks receiving as a download grows, ends that download through arrive, then looks at
 * what a late call is told.
 */
#include "shell/blob_handover.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

namespace tamwick {
namespace {

using namespace std::chrono_literals;
using Clock = BlobHandover::Clock;

// What a delivery was handed: the bytes, or the error's text.
struct Outcome {
    std::optional<Result<Bytes>> got;
    // Counted apart from the result, so a second delivery shows up even if it brings the same
    // bytes.
    int calls = 0;
    // The callback writes through a pointer to this Outcome, so the Outcome must stay where it is
    // for as long as a handover may still call it.
    BlobHandover::Delivery deliver() {
        return [this](Result<Bytes> bytes) {
            got = std::move(bytes);
            ++calls;
        };
    }
    std::string text() const {
        if (!got) return "(waiting)";
        if (const auto* error = std::get_if<Error>(&*got)) return error->message;
        const auto& bytes = std::get<Bytes>(*got);
        return std::string(bytes.begin(), bytes.end());
    }
};

const std::string kUrl = "blob:tamwick://localhost/1";

TEST(BlobHandoverTest, CallAndDownloadMeetInEitherOrderAndAreHeldToTheDeclaredSize) {
    struct Case {
        const char* name;
        bool download_first;
        std::uint64_t declared;
        Result<Bytes> arrived;
        std::string expected;
    };
    // The size is compared in both directions: 3 bytes against a declared 5 end early, and 3
    // against a declared 2 run past.
    const Case cases[] = {
        {"call first", false, 3, Bytes{'a', 'b', 'c'}, "abc"},
        {"download first", true, 3, Bytes{'a', 'b', 'c'}, "abc"},
        {"cut short", true, 5, Bytes{'a', 'b', 'c'}, "the call's bytes end early (3 of 5)"},
        {"running on", false, 2, Bytes{'a', 'b', 'c'},
         "the call's bytes run past their declared length of 2"},
        {"failed download", false, 3, Error{"the call's Blob body could not be read: gone"},
         "the call's Blob body could not be read: gone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BlobHandover handover;
        Outcome outcome;
        // Both sides get the same time point, so no wait can run out between them.
        const auto now = Clock::now();
        if (c.download_first) handover.arrive(kUrl, c.arrived, now);
        handover.expect(BlobBody{kUrl, c.declared}, outcome.deliver(), now);
        if (!c.download_first) {
            EXPECT_EQ(outcome.calls, 0);
            handover.arrive(kUrl, c.arrived, now);
        }
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(outcome.text(), c.expected);
        // Failed deliveries must clear their entry as well; one left behind would keep its URL
        // taken.
        EXPECT_TRUE(handover.empty());
    }
}

TEST(BlobHandoverTest, WaitsRunOutAndUnclaimedBytesAreBounded) {
    // Room for two unclaimed downloads, and ten seconds of waiting for either side.
    BlobHandover handover(2, 10s);
    const auto start = Clock::now();
    Outcome late;
    handover.expect(BlobBody{kUrl, 1}, late.deliver(), start);
    // A second call naming the same Blob is refused; the first keeps waiting.
    Outcome twice;
    handover.expect(BlobBody{kUrl, 1}, twice.deliver(), start);
    EXPECT_EQ(twice.text(), "another call is waiting for the same Blob");
    // At 9 s the first call still waits, so the answer is true. At 10 s it is failed and nothing
    // is left, so the limit itself already counts as run out.
    EXPECT_TRUE(handover.expire(start + 9s));
    EXPECT_EQ(late.calls, 0);
    EXPECT_FALSE(handover.expire(start + 10s));
    EXPECT_EQ(late.text(), "the call's Blob body never arrived");

    // Downloads nobody asked for: the oldest goes when a third comes, the rest when time runs out.
    for (int i = 1; i <= 3; ++i) {
        handover.arrive("blob:tamwick://localhost/d" + std::to_string(i), Bytes{'x'},
                        start + std::chrono::seconds(i));
    }
    Outcome first;
    // The third arrival pushed out d1, so this call finds no bytes and starts waiting, while d3 is
    // still there to be claimed.
    handover.expect(BlobBody{"blob:tamwick://localhost/d1", 1}, first.deliver(), start + 4s);
    EXPECT_EQ(first.calls, 0);
    Outcome third;
    handover.expect(BlobBody{"blob:tamwick://localhost/d3", 1}, third.deliver(), start + 4s);
    EXPECT_EQ(third.text(), "x");
    // By 20 s both leftovers are past their ten seconds: the call for d1 since 14 s, the unclaimed
    // d2 since 12 s.
    handover.expire(start + 20s);
    EXPECT_EQ(first.text(), "the call's Blob body never arrived");
    EXPECT_TRUE(handover.empty());
}

TEST(BlobHandoverTest, BytesNoCallWaitsForStayWithinTheBound) {
    const std::string refused =
        "the call's Blob body was refused: Blob bodies no call has asked "
        "for yet would pass the host's bound of 10 bytes";
    const auto bytes = [](std::size_t n) { return Bytes(n, 'x'); };
    const auto now = Clock::now();
    struct Case {
        const char* name;
        std::uint64_t held;      // unclaimed bytes already there ("held")
        std::uint64_t waited;    // a download of that many bytes a call waits for ("waited")
        std::uint64_t received;  // what a download no call waits for has received
        bool admitted;
    };
    // Reaching the bound of 10 is allowed and passing it is not: 6 + 4 and 8 + 2 fit, 6 + 5 and 8
    // + 3 do not.
    const Case cases[] = {
        {"room left", 6, 0, 4, true},
        {"one byte past", 6, 0, 5, false},
        {"nothing held", 0, 0, 10, true},
        {"the bound reached before it begins", 10, 0, 0, false},
        {"a waited-for download counts", 0, 8, 3, false},
        {"a waited-for download counts, room left", 0, 8, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BlobHandover handover(16, 60s, 10);
        if (c.held != 0) handover.arrive("blob:tamwick://localhost/held", bytes(c.held), now);
        Outcome waited;
        if (c.waited != 0) {
            handover.expect(BlobBody{"blob:tamwick://localhost/waited", c.waited}, waited.deliver(),
                            now);
            // Never refused, even past the bound: its call is there.
            EXPECT_TRUE(handover.receiving("blob:tamwick://localhost/waited", 0));
            EXPECT_TRUE(handover.receiving("blob:tamwick://localhost/waited", c.waited));
        }
        // Asked once at the start and once with the bytes received. With 10 bytes already held the
        // first question is refused, and the second is then skipped.
        const bool begun = handover.receiving(kUrl, 0);
        const bool admitted = begun && handover.receiving(kUrl, c.received);
        EXPECT_EQ(admitted, c.admitted);
        // Ended: a refused one with its cancellation, an admitted one with its bytes.
        handover.arrive(kUrl,
                        admitted ? Result<Bytes>(bytes(c.received))
                                 : Result<Bytes>(Error{"the call's Blob body could not be read: "
                                                       "cancelled"}),
                        now);
        Outcome late;
        handover.expect(BlobBody{kUrl, c.received}, late.deliver(), now);
        // The refusal has to outlive the cancellation that arrived after it, since it tells the
        // late call the real reason.
        EXPECT_EQ(late.text(), admitted ? std::string(c.received, 'x') : refused);
        if (c.waited != 0) {
            handover.arrive("blob:tamwick://localhost/waited", bytes(c.waited), now);
            EXPECT_EQ(waited.text(), std::string(c.waited, 'x'));
        }
    }

    // Bytes that arrive whole past the bound are not kept either; claimed bytes free the room.
    BlobHandover handover(16, 60s, 10);
    handover.arrive("blob:tamwick://localhost/a", bytes(6), now);
    handover.arrive(kUrl, bytes(5), now);
    Outcome over;
    handover.expect(BlobBody{kUrl, 5}, over.deliver(), now);
    EXPECT_EQ(over.text(), refused);
    Outcome first;
    handover.expect(BlobBody{"blob:tamwick://localhost/a", 6}, first.deliver(), now);
    EXPECT_EQ(first.text(), "xxxxxx");
    // Exactly the whole bound, so a single byte still counted for the claimed download would turn
    // this false.
    EXPECT_TRUE(handover.receiving("blob:tamwick://localhost/b", 10));
}

}  // namespace
}  // namespace tamwick
