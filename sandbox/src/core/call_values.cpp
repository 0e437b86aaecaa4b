/*
 * Turns raw call parameters into checked values. Both readers trim first, but read_whole_number
 * falls back when the parameter is absent, while read_text fails. Errors are returned for the
 * caller to answer with, not thrown.
 */
#include "core/call_values.h"

#include "core/utf8.h"

namespace sandbox {

bool wants_korean(const CallContext& context) {
    return context.params.get_trimmed("locale") == "ko" ||
           context.params.get_trimmed("lang") == "ko";
}

std::optional<std::int64_t> whole_number(const std::string& text) {
    // Fifteen digits at most keep std::stoll from overflowing: 999999999999999 is far below 2^63.
    // Signs fail the digit check, so "-1" is refused.
    if (text.empty() || text.size() > 15) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    return std::stoll(text);
}

std::optional<std::string> read_whole_number(const Params& params, const char* name,
                                             std::int64_t fallback, std::int64_t least,
                                             std::int64_t& out) {
    const auto text = params.get_trimmed(name);
    if (!text) {
        out = fallback;
        return std::nullopt;
    }
    const auto value = whole_number(*text);
    // `out` is left untouched on an error, so check the result before using it.
    if (!value || *value < least) return std::string("invalid ") + name + ": " + *text;
    out = *value;
    return std::nullopt;
}

TextReading read_text(const Params& params, const char* name, std::size_t max_characters) {
    const auto text = params.get_trimmed(name);
    if (!text) return {"", missing_parameter(name)};
    std::size_t characters = 0;
    // The limit counts code points, not bytes: "가" is three bytes in UTF-8 but one character here.
    for_each_code_point(*text, [&](char32_t) { ++characters; });
    if (characters > max_characters) {
        return {"", fail(kBadRequest, std::string(name) + " is longer than " +
                                          std::to_string(max_characters) + " characters")};
    }
    return {*text, std::nullopt};
}

}  // namespace sandbox
