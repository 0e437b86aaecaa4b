/*
 * Turns the JSON body of an update manifest into a Release, or into an error for the first field
 * that does not hold. The version is read first, then the notes and the publication date, then the
 * package's address and signature from wherever the manifest keeps them for this target. The
 * helpers' errors are passed up unchanged, so a Release comes out only when each check has passed.
 * The signature only has to be non-empty text here; it is neither decoded nor verified.
 */
#include "plugins/updater/manifest.h"

#include <glib.h>

#include <nlohmann/json.hpp>

#include "core/error_texts.h"

namespace tamwick::updater {

namespace {

using Json = nlohmann::json;

// Reads exactly `count` ASCII digits, with no sign or blank allowed. The length test comes first,
// so callers may ask for a place past the end. "2024" builds up as 2, 20, 202, 2024; after a false
// return `value` may hold a part of the number.
bool digits_at(std::string_view s, std::size_t at, std::size_t count, int& value) {
    if (at + count > s.size()) return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

// `month` must be 1 to 12, since it indexes the table. February has 29 days in 2024 and 2000, and
// 28 in 1900.
int days_in_month(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// A text member: nothing when absent (or null), an error when it is something else.
Result<std::optional<std::string>> optional_text(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::optional<std::string>();
    if (!found->is_string()) return Error{errors::release_field_not_text(key)};
    return std::optional<std::string>(found->get<std::string>());
}

// Absent, null and empty text all give the missing-field error, while a number or an object gives
// optional_text's not-text error.
Result<std::string> required_text(const Json& object, const char* key) {
    auto value = optional_text(object, key);
    if (auto* error = std::get_if<Error>(&value)) return *error;
    auto& text = std::get<std::optional<std::string>>(value);
    if (!text || text->empty()) return Error{errors::release_field_missing(key)};
    return *text;
}

bool is_https_url(const std::string& url) {
    if (!g_uri_is_valid(url.c_str(), G_URI_FLAGS_NONE, nullptr)) return false;
    g_autofree char* scheme = g_uri_parse_scheme(url.c_str());
    return scheme != nullptr && g_ascii_strcasecmp(scheme, "https") == 0 &&
           url.find_first_of(" \t\r\n") == std::string::npos;
}

}  // namespace

bool is_rfc3339_date_time(std::string_view s) {
    int year, month, day, hour, minute, second;
    // The size test stands before the first direct index, because everything up to s[19] is read
    // without another check. 20 characters is the shortest form: 19 for date and time and one for
    // "Z".
    if (!digits_at(s, 0, 4, year) || s.size() < 20 || s[4] != '-' || !digits_at(s, 5, 2, month) ||
        s[7] != '-' || !digits_at(s, 8, 2, day) || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') ||
        !digits_at(s, 11, 2, hour) || s[13] != ':' || !digits_at(s, 14, 2, minute) ||
        s[16] != ':' || !digits_at(s, 17, 2, second)) {
        return false;
    }
    // The month is tested before days_in_month uses it as an index. Second 60 is let through for
    // leap seconds, whatever the minute.
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 ||
        minute > 59 || second > 60) {
        return false;
    }
    std::size_t at = 19;
    // A point needs at least one digit after it: "12:00:00.5Z" passes and "12:00:00.Z" does not.
    // Afterwards `at` stands on the zone, which may not be left out.
    if (s[at] == '.') {
        const std::size_t start = ++at;
        while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
        if (at == start) return false;
    }
    if (at == s.size()) return false;
    if (s[at] == 'Z' || s[at] == 'z') return at + 1 == s.size();
    int offset_hour, offset_minute;
    // A numeric offset is exactly six characters, as in "+09:00", and must end the text; testing
    // that length first keeps s[at + 3] within bounds.
    return (s[at] == '+' || s[at] == '-') && at + 6 == s.size() &&
           digits_at(s, at + 1, 2, offset_hour) && s[at + 3] == ':' &&
           digits_at(s, at + 4, 2, offset_minute) && offset_hour <= 23 && offset_minute <= 59;
}

Result<Release> parse_manifest(std::string_view body, std::string_view target) {
    const Json manifest = Json::parse(body, nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object()) {
        return Error{errors::release_json_not_fetched("the answer is not a JSON object")};
    }
    Release release;

    // `name` stands in for a missing `version`.
    const char* version_key = manifest.contains("version") ? "version" : "name";
    // The choice of key looks only at its presence: a `version` that is null or empty is an error
    // and does not fall back to `name`.
    if (!manifest.contains(version_key)) return Error{errors::release_field_missing("version")};
    auto version = required_text(manifest, version_key);
    if (auto* error = std::get_if<Error>(&version)) return *error;
    release.version = std::get<std::string>(version);
    const auto semver = parse_semver(release.version);
    if (!semver) return Error{errors::release_version_invalid(release.version)};
    release.semver = *semver;

    auto notes = optional_text(manifest, "notes");
    if (auto* error = std::get_if<Error>(&notes)) return *error;
    release.notes = std::get<std::optional<std::string>>(notes);

    auto pub_date = optional_text(manifest, "pub_date");
    if (auto* error = std::get_if<Error>(&pub_date)) return *error;
    release.pub_date = std::get<std::optional<std::string>>(pub_date);
    if (release.pub_date && !is_rfc3339_date_time(*release.pub_date)) {
        return Error{errors::release_pub_date_invalid(*release.pub_date)};
    }

    // Once `platforms` is there, the top-level `url` and `signature` are not consulted, even when
    // the target has no entry.
    const Json* package = &manifest;
    if (const auto platforms = manifest.find("platforms"); platforms != manifest.end()) {
        if (!platforms->is_object()) return Error{errors::kReleasePlatformsNotObject};
        const auto entry = platforms->find(std::string(target));
        if (entry == platforms->end() || !entry->is_object()) {
            return Error{errors::release_platform_missing(target)};
        }
        package = &*entry;
    }
    auto url = required_text(*package, "url");
    if (auto* error = std::get_if<Error>(&url)) return *error;
    release.url = std::get<std::string>(url);
    if (!is_https_url(release.url)) return Error{errors::release_url_invalid(release.url)};
    auto signature = required_text(*package, "signature");
    if (auto* error = std::get_if<Error>(&signature)) return *error;
    release.signature = std::get<std::string>(signature);
    return release;
}

}  // namespace tamwick::updater
