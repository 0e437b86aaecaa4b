// Values read the same way by every area's methods.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/method_registry.h"

namespace sandbox {

// True when the call asks for Korean (`locale` or `lang` "ko").
bool wants_korean(const CallContext& context);
// A whole number given in digits; nullopt for anything else.
std::optional<std::int64_t> whole_number(const std::string& text);

}  // namespace sandbox
