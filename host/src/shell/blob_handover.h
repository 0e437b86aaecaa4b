// Calls whose body comes as the download of one of the page's Blobs (shell/bridge_codec.h),
// matched with those downloads. The page starts both at once, so either may reach the host
// first: a call waits for its download, and a download's bytes wait for their call, each for
// a while at most. Used on one thread (the main one).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "core/error.h"
#include "shell/bridge_codec.h"
#include "shell/command.h"

namespace tamwick {

class BlobHandover {
  public:
    using Clock = std::chrono::steady_clock;
    // Called once: with the bytes, or why they will not come.
    using Delivery = std::function<void(Result<Bytes>)>;

    // Keeps the bytes of at most `max_unclaimed` downloads that no call has asked for yet (the
    // oldest go first; a form's photos go up a few at a time), and lets a call or a download
    // wait `patience` for the other. The bytes held, unclaimed or still coming, stay within
    // `max_held_bytes` as long as no call waits for them.
    explicit BlobHandover(std::size_t max_unclaimed = 16,
                          Clock::duration patience = std::chrono::seconds(60),
                          std::uint64_t max_held_bytes = UINT64_MAX)
        : max_unclaimed_(max_unclaimed), patience_(patience), max_held_bytes_(max_held_bytes) {}

    // A call waits for the bytes of `body`.
    void expect(const BlobBody& body, Delivery deliver, Clock::time_point now);
    // The download of `url` has begun (0) or has `received` bytes so far. False when it is
    // refused: no call waits for it, and the bytes held with it would pass the bound. The
    // download is then to be cancelled; a call that asks for it is told why.
    bool receiving(const std::string& url, std::uint64_t received);
    // The download of `url` has ended: with the Blob's bytes, or why not.
    void arrive(const std::string& url, Result<Bytes> bytes, Clock::time_point now);
    // Answers the calls that waited longer than the patience and lets go of the bytes no call
    // claimed in that time. True while anything is still held.
    bool expire(Clock::time_point now);
    bool empty() const { return waiting_.empty() && unclaimed_.empty(); }

  private:
    // The bytes held for downloads other than `url`: unclaimed, or still coming.
    std::uint64_t held_bytes_besides(const std::string& url) const;

    struct Waiting {
        std::uint64_t size;
        Delivery deliver;
        Clock::time_point deadline;
    };
    struct Unclaimed {
        Result<Bytes> bytes;
        Clock::time_point deadline;
    };

    std::size_t max_unclaimed_;
    Clock::duration patience_;
    std::uint64_t max_held_bytes_;
    std::map<std::string, Waiting> waiting_;
    std::map<std::string, Unclaimed> unclaimed_;
    std::map<std::string, std::uint64_t> in_flight_;  // downloads under way: received so far
    std::set<std::string> refused_;                   // refused while under way
};

}  // namespace tamwick
