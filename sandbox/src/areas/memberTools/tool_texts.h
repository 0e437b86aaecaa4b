// Texts the member tools answer in, formatted by the service the way its ledgers show them.
#pragma once

#include <cstdint>
#include <string>

namespace sandbox::member_tools {

// The day of a time, in the region's time (UTC+8): "2026-12-16".
std::string day_text(std::int64_t unix_seconds);
// The minute of a time, in the region's time: "2026-12-16 09:30".
std::string minute_text(std::int64_t unix_seconds);
// A whole number with thousands commas: "-1,280".
std::string grouped_number(std::int64_t number);
// Signed yuan with thousands commas and two fraction digits: "-1,280.50".
std::string signed_yuan_text(std::int64_t fen);

}  // namespace sandbox::member_tools
