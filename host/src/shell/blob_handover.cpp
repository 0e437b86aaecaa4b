/*
 * Pairs calls with the bytes of the Blob downloads they name, by URL, whichever comes first.
 * expect() takes bytes already in unclaimed_ or parks the call in waiting_; receiving() tracks a
 * download's progress and may refuse it; arrive() ends it and hands the bytes to the waiting call
 * or keeps them. A refused download must still reach arrive(), which clears its mark and passes on
 * the reason. The owner has to call expire() from time to time, since nothing here runs a timer.
 */
#include "shell/blob_handover.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/error_texts.h"

namespace tamwick {

namespace {

// The bytes as the call declared them, or why they are not.
Result<Bytes> held_to(Result<Bytes> bytes, std::uint64_t size) {
    const auto* got = std::get_if<Bytes>(&bytes);
    if (got == nullptr || got->size() == size) return bytes;
    if (got->size() < size) return Error{errors::body_cut_short(got->size(), size)};
    return Error{errors::body_longer_than_declared(size)};
}

}  // namespace

void BlobHandover::expect(const BlobBody& body, Delivery deliver, Clock::time_point now) {
    if (const auto found = unclaimed_.find(body.url); found != unclaimed_.end()) {
        // Taken out and erased before the answer, so a delivery that calls back in finds the table
        // settled.
        auto bytes = std::move(found->second.bytes);
        unclaimed_.erase(found);
        deliver(held_to(std::move(bytes), body.size));
        return;
    }
    // One call per URL: a second is refused at once and the first goes on waiting.
    if (waiting_.contains(body.url)) {
        deliver(Error{errors::kBlobBodyAwaited});
        return;
    }
    waiting_.emplace(body.url, Waiting{body.size, std::move(deliver), now + patience_});
}

std::uint64_t BlobHandover::held_bytes_besides(const std::string& url) const {
    std::uint64_t held = 0;
    for (const auto& [other, received] : in_flight_) {
        if (other != url) held += received;
    }
    for (const auto& [other, unclaimed] : unclaimed_) {
        if (const auto* bytes = std::get_if<Bytes>(&unclaimed.bytes); bytes && other != url) {
            held += bytes->size();
        }
    }
    return held;
}

bool BlobHandover::receiving(const std::string& url, std::uint64_t received) {
    if (refused_.contains(url)) return false;
    if (!waiting_.contains(url)) {
        const std::uint64_t others = held_bytes_besides(url);
        // Testing `others` first keeps the subtraction from wrapping, and comparing with the
        // remainder avoids an overflowing sum. With a bound of 100 and 70 held elsewhere, 30 bytes
        // pass and 31 are refused.
        if (others >= max_held_bytes_ || received > max_held_bytes_ - others) {
            in_flight_.erase(url);
            refused_.insert(url);
            return false;
        }
    }
    in_flight_.insert_or_assign(url, received);
    return true;
}

void BlobHandover::arrive(const std::string& url, Result<Bytes> bytes, Clock::time_point now) {
    in_flight_.erase(url);
    if (refused_.erase(url) != 0) {
        bytes = Error{errors::blob_bodies_over_bound(max_held_bytes_)};
    } else if (const auto* got = std::get_if<Bytes>(&bytes);
               got != nullptr && !waiting_.contains(url)) {
        // Came whole without passing through `receiving`: held to the same bound.
        const std::uint64_t others = held_bytes_besides(url);
        if (others >= max_held_bytes_ || got->size() > max_held_bytes_ - others) {
            bytes = Error{errors::blob_bodies_over_bound(max_held_bytes_)};
        }
    }
    if (const auto found = waiting_.find(url); found != waiting_.end()) {
        Waiting waiting = std::move(found->second);
        waiting_.erase(found);
        waiting.deliver(held_to(std::move(bytes), waiting.size));
        return;
    }
    // With no room for unclaimed bytes they are dropped. The test also keeps the loop below from
    // looking for an oldest entry in an empty table.
    if (max_unclaimed_ == 0) return;
    // The patience is the same for all entries, so the earliest deadline marks the oldest.
    while (unclaimed_.size() >= max_unclaimed_) {
        const auto oldest = std::min_element(
            unclaimed_.begin(), unclaimed_.end(),
            [](const auto& a, const auto& b) { return a.second.deadline < b.second.deadline; });
        unclaimed_.erase(oldest);
    }
    unclaimed_.insert_or_assign(url, Unclaimed{std::move(bytes), now + patience_});
}

bool BlobHandover::expire(Clock::time_point now) {
    std::erase_if(unclaimed_, [now](const auto& entry) { return entry.second.deadline <= now; });
    // Answered after they are out of the table: an answer may start another call.
    std::vector<Delivery> late;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (it->second.deadline <= now) {
            late.push_back(std::move(it->second.deliver));
            it = waiting_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& deliver : late) deliver(Error{errors::kBlobBodyNeverCame});
    // Read after the deliveries, so a call that one of them started counts as held.
    return !empty();
}

}  // namespace tamwick
