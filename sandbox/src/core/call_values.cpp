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

std::optional<std::string> read_whole_number(const Params& params, const char* name,
                                             std::int64_t fallback, std::int64_t least,
                                             std::int64_t& out) {
    const auto text = params.get_trimmed(name);
    if (!text) {
        out = fallback;
        return std::nullopt;
    }
    const auto value = whole_number(*text);
    if (!value || *value < least) return std::string("invalid ") + name + ": " + *text;
    out = *value;
    return std::nullopt;
}

}  // namespace sandbox
