#include "areas/publish/texts.h"

namespace sandbox::publish {

namespace {

// The code points of a UTF-8 text; invalid bytes count as one each.
template <typename Visit>
void for_each_code_point(const std::string& text, Visit visit) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : lead >> 5 == 0x6 ? 2 : lead >> 4 == 0xE ? 3 : 4;
        char32_t point = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + k < text.size(); ++k) {
            point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        visit(point);
        i += length;
    }
}

}  // namespace

Script script_of(const std::string& text) {
    bool hangul = false, han = false;
    for_each_code_point(text, [&](char32_t c) {
        if ((c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x1100 && c <= 0x11FF) ||
            (c >= 0x3130 && c <= 0x318F)) {
            hangul = true;
        } else if (c >= 0x4E00 && c <= 0x9FFF) {
            han = true;
        }
    });
    if (hangul && han) return Script::kBoth;
    return hangul ? Script::kKorean : Script::kChinese;
}

TextReading read_text(const Params& params, const char* name, std::size_t max_characters) {
    const auto text = params.get_trimmed(name);
    if (!text) return {"", missing_parameter(name)};
    std::size_t characters = 0;
    for_each_code_point(*text, [&](char32_t) { ++characters; });
    if (characters > max_characters) {
        return {"", fail(kBadRequest, std::string(name) + " is longer than " +
                                          std::to_string(max_characters) + " characters")};
    }
    return {*text, std::nullopt};
}

}  // namespace sandbox::publish
