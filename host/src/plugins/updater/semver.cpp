/*
 * Turns version text into a SemVer and ranks two of them. Parsing cuts the text from its right
 * end: first the build part after '+', then the pre-release part after '-', and what is left must
 * be exactly three numbers. The ranking leans on what parsing has checked: numeric identifiers
 * without leading zeros can be compared by length, so a SemVer filled in by other means must keep
 * that rule.
 */
#include "plugins/updater/semver.h"

#include <algorithm>
#include <charconv>

namespace tamwick::updater {

namespace {

bool all_digits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool identifier_chars(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '-';
    });
}

// Takes "0" but not "01", a sign or an empty part. A value past 64 bits, such as
// 18446744073709551616, makes from_chars report an error and gives nothing rather than a wrapped
// number.
std::optional<std::uint64_t> number(std::string_view s) {
    if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// Keeps empty parts, so "1..2" gives "1", "" and "2" and the callers can refuse the empty one. The
// parts are views into the caller's text and must not outlive it.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    while (true) {
        const auto at = s.find(sep);
        parts.push_back(s.substr(0, at));
        if (at == std::string_view::npos) return parts;
        s.remove_prefix(at + 1);
    }
}

std::strong_ordering compare_identifiers(const std::string& a, const std::string& b) {
    const bool a_numeric = all_digits(a);
    const bool b_numeric = all_digits(b);
    if (a_numeric && b_numeric) {
        // No leading zeros: the longer number is the larger, whatever its size.
        if (a.size() != b.size()) return a.size() <=> b.size();
        // With equal lengths, text order is number order: "15" sorts before "23".
        return a.compare(b) <=> 0;
    }
    if (a_numeric != b_numeric)
        return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
    SemVer version;
    // The build part goes first because it may itself hold a '-': in "1.0.0+a-b" the dash must not
    // start a pre-release. A second '+' stays in the build text and is refused as a character.
    if (const auto plus = text.find('+'); plus != std::string_view::npos) {
        const std::string_view build = text.substr(plus + 1);
        for (std::string_view id : split(build, '.')) {
            if (!identifier_chars(id)) return std::nullopt;
        }
        version.build = std::string(build);
        text = text.substr(0, plus);
    }
    // Only the first dash separates; "1.0.0-a-b" has the single identifier "a-b".
    if (const auto dash = text.find('-'); dash != std::string_view::npos) {
        for (std::string_view id : split(text.substr(dash + 1), '.')) {
            if (!identifier_chars(id)) return std::nullopt;
            // Numeric identifiers stay text, so they have no 64-bit limit. "01" is refused, while
            // "0" and "0a" pass.
            if (all_digits(id) && id.size() > 1 && id[0] == '0') return std::nullopt;
            version.pre_release.emplace_back(id);
        }
        text = text.substr(0, dash);
    }
    const auto core = split(text, '.');
    if (core.size() != 3) return std::nullopt;
    const auto major = number(core[0]);
    const auto minor = number(core[1]);
    const auto patch = number(core[2]);
    if (!major || !minor || !patch) return std::nullopt;
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

std::strong_ordering compare_semver(const SemVer& a, const SemVer& b) {
    if (auto c = a.major <=> b.major; c != 0) return c;
    if (auto c = a.minor <=> b.minor; c != 0) return c;
    if (auto c = a.patch <=> b.patch; c != 0) return c;
    if (a.pre_release.empty() || b.pre_release.empty()) {
        // A release outranks any of its pre-releases.
        return a.pre_release.empty() <=> b.pre_release.empty();
    }
    const std::size_t common = std::min(a.pre_release.size(), b.pre_release.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (auto c = compare_identifiers(a.pre_release[i], b.pre_release[i]); c != 0) return c;
    }
    // All shared identifiers are equal, so the longer list wins: 1.0.0-alpha sorts before
    // 1.0.0-alpha.1.
    return a.pre_release.size() <=> b.pre_release.size();
}

}  // namespace tamwick::updater
