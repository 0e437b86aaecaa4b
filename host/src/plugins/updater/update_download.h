// The updater's two requests (the manifest and the package): plain blocking GETs on the
// calling thread, under the HTTP client's certificate rules, https only, each with an end.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"

namespace tamwick::updater {

// How long a download may take, and how slow it may get: a server that drips its answer must
// not hold a check or an install for hours.
struct TransferLimits {
    std::chrono::milliseconds max_duration;  // from the request to the last byte
    std::uint64_t min_bytes_per_second;      // averaged over each `speed_window`
    std::chrono::milliseconds speed_window;
};

// The manifest is a few kilobytes: a short overall limit.
inline constexpr TransferLimits kManifestTransfer{std::chrono::seconds(30), 4 * 1024,
                                                  std::chrono::seconds(30)};
// The package is tens of megabytes: minutes, on a slow line.
inline constexpr TransferLimits kPackageTransfer{std::chrono::minutes(30), 4 * 1024,
                                                 std::chrono::seconds(30)};

struct DownloadSettings {
    std::string ca_bundle;   // http::ca_bundle_with(...): empty for the system store alone
    std::string user_agent;  // the updater's own
    std::uint64_t max_bytes = 0;
    TransferLimits limits = kManifestTransfer;
};

struct Download {
    long status = 0;
    std::vector<std::uint8_t> body;
};

// Follows redirects (https only). A transfer that fails, a body over `max_bytes`, or a
// transfer past the time or under the speed of `limits` is an error; any status is an answer.
Result<Download> download(const std::string& url, const std::string& accept,
                          const DownloadSettings& settings);

}  // namespace tamwick::updater
