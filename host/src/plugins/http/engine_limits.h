// How much the HTTP client holds for a page, and for how long. The defaults sit far above what
// the service's answers and the page's reading need; tests shrink them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace tamwick::http {

struct EngineLimits {
    // Decoded bytes of one answer (each redirect hop counted on its own). The largest real
    // answer is an image or the bridge benchmark's 10 MB; an endless body or a compression
    // bomb stops here instead of filling the web process's memory.
    std::uint64_t max_body_bytes = 256ull * 1024 * 1024;
    // Transfers on the network at once for one web view; more wait their turn.
    std::size_t max_in_flight_per_view = 64;
    // A request configured but never sent, or a body the page stopped reading, is released
    // after this long without a call for it.
    std::chrono::milliseconds idle_release = std::chrono::minutes(5);
};

// What the client holds for one web view.
struct HeldCounts {
    std::size_t requests = 0;  // configured, waiting their turn or being sent
    std::size_t bodies = 0;    // head answered, body not read to its end
    std::size_t waiting = 0;   // sent by the page, not on the network yet
    bool operator==(const HeldCounts&) const = default;
};

}  // namespace tamwick::http
