#include "core/call_values.h"

namespace sandbox {

bool wants_korean(const CallContext& context) {
    return context.params.get_trimmed("locale") == "ko" ||
           context.params.get_trimmed("lang") == "ko";
}

std::optional<std::int64_t> whole_number(const std::string& text) {
    if (text.empty() || text.size() > 15) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    return std::stoll(text);
}

}  // namespace sandbox
