#include "core/json_input.h"

#include <algorithm>

namespace sandbox {

namespace {

// The deepest nesting of arrays and objects in the text, counting only brackets outside
// strings; stops counting once the limit is passed.
int nesting_depth(std::string_view text) {
    int depth = 0;
    int deepest = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : text) {
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > kMaxJsonDepth) break;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

}  // namespace

std::variant<nlohmann::json, std::string> parse_request_json(std::string_view text) {
    if (nesting_depth(text) > kMaxJsonDepth) {
        return "the JSON body is nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    }
    auto value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded()) return std::string("malformed JSON body");
    return value;
}

}  // namespace sandbox
