// Semantic versions (major.minor.patch, optional pre-release and build parts) and their order of
// precedence: the updater offers a release only when it is greater than the installed version.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamwick::updater {

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release;  // dot-separated identifiers; empty for a release
    std::string build;                     // kept, but never part of the order
};

// Nothing unless `text` is a well-formed semantic version (no leading zeros in numbers, no
// empty identifiers, no prefix such as "v").
std::optional<SemVer> parse_semver(std::string_view text);

// Precedence: numbers first, then a pre-release sorts before its release, identifiers compared
// one by one (numeric ones as numbers and below alphanumeric ones). Build metadata is ignored.
std::strong_ordering compare_semver(const SemVer& a, const SemVer& b);

}  // namespace tamwick::updater
