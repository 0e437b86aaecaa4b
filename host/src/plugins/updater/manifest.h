// The update manifest the service publishes: which release is current and where its package
// and signature are, for each platform or for all.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"
#include "plugins/updater/semver.h"

namespace tamwick::updater {

struct Release {
    std::string version;  // as the manifest writes it
    SemVer semver;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    std::string url;        // the package (a gzip tar), https
    std::string signature;  // base64 of the minisign signature file
};

// Reads a manifest body. The version comes from `version` (or `name`); `notes` and `pub_date`
// are optional (a present `pub_date` must be RFC 3339); the package comes from `platforms`'
// entry for `target` when `platforms` is there, else from the top-level `url` and `signature`.
// Other keys are ignored. A body that is not a JSON object at all answers the "could not
// fetch" error, as an unreachable manifest does.
Result<Release> parse_manifest(std::string_view body, std::string_view target);

// "2024-05-01T12:00:00Z", "2024-05-01t12:00:00.5+09:00", with calendar and clock checked.
bool is_rfc3339_date_time(std::string_view text);

}  // namespace tamwick::updater
