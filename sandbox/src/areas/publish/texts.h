// The texts of a listing or post told apart by script, so that the market's and board's language
// filters find them.
#pragma once

#include <string>

namespace sandbox::publish {

enum class Script { kChinese, kKorean, kBoth };

// Korean when the text has Hangul and no Chinese characters, Chinese when the reverse (or
// neither), both when it has both.
Script script_of(const std::string& text);

}  // namespace sandbox::publish
