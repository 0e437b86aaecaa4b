// The texts of a listing or post as members write them: checked for presence and length, and
// told apart by script so that the market's and board's language filters find them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "core/envelope.h"
#include "core/request_params.h"

namespace sandbox::publish {

enum class Script { kChinese, kKorean, kBoth };

// Korean when the text has Hangul and no Chinese characters, Chinese when the reverse (or
// neither), both when it has both.
Script script_of(const std::string& text);

// The trimmed, non-empty text parameter of at most `max_characters` characters, or the failure.
struct TextReading {
    std::string text;
    std::optional<MethodResult> failure;
};
TextReading read_text(const Params& params, const char* name, std::size_t max_characters);

}  // namespace sandbox::publish
