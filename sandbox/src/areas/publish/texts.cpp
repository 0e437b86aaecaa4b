/*
 * Classifies a text by walking its code points once and noting Hangul and Chinese characters
 * separately.
 */
#include "areas/publish/texts.h"

#include "core/utf8.h"

namespace sandbox::publish {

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
    // Latin letters and digits set neither flag, so "iPhone 15" ends here as kChinese.
    return hangul ? Script::kKorean : Script::kChinese;
}

}  // namespace sandbox::publish
