// Values read the same way by every area's methods.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/method_registry.h"

namespace sandbox {

// True when the call asks for Korean (`locale` or `lang` "ko").
bool wants_korean(const CallContext& context);
// A whole number given in digits; nullopt for anything else.
std::optional<std::int64_t> whole_number(const std::string& text);
// Reads the whole-number parameter `name`, at least `least`, into `out` (`fallback` when it is
// absent); an error text for the envelope when it is given but not such a number.
std::optional<std::string> read_whole_number(const Params& params, const char* name,
                                             std::int64_t fallback, std::int64_t least,
                                             std::int64_t& out);

// The trimmed, non-empty text parameter `name` of at most `max_characters` characters, or the
// failure to answer with.
struct TextReading {
    std::string text;
    std::optional<MethodResult> failure;
};
TextReading read_text(const Params& params, const char* name, std::size_t max_characters);

}  // namespace sandbox
