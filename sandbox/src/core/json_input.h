// JSON that arrives with a request, parsed with a limit on nesting: over-deep input is refused
// by a scan before the parser sees it, so no request can drive the parser or the later walks
// over the value (dump, destruction) into deep recursion.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

namespace sandbox {

// {"ra":1,"params":{...}} is two levels deep; real calls stay far below the limit.
inline constexpr int kMaxJsonDepth = 32;

std::variant<nlohmann::json, std::string> parse_request_json(std::string_view text);

}  // namespace sandbox
