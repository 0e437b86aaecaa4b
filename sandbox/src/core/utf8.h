// Walking the characters of UTF-8 text that members write.
#pragma once

#include <cstddef>
#include <string>

namespace sandbox {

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

}  // namespace sandbox
