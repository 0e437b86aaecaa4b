// The updater's two requests (the manifest and the package): plain blocking GETs on the
// calling worker thread, under the HTTP client's certificate rules, https only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"

namespace tamwick::updater {

struct DownloadSettings {
    std::string ca_bundle;   // http::ca_bundle_with(...): empty for the system store alone
    std::string user_agent;  // the updater's own
    std::uint64_t max_bytes = 0;
};

struct Download {
    long status = 0;
    std::vector<std::uint8_t> body;
};

// Follows redirects (https only). A transfer that fails, or a body over `max_bytes`, is an
// error; any status is an answer.
Result<Download> download(const std::string& url, const std::string& accept,
                          const DownloadSettings& settings);

}  // namespace tamwick::updater
