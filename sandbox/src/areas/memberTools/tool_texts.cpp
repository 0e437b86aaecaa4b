/*
 * Turns times and amounts into display text: times are shifted to UTC+8 before formatting, and
 * whole numbers borrow the yuan formatting for their commas and sign.
 */
#include "areas/memberTools/tool_texts.h"

#include <ctime>

#include "areas/mall/products.h"

namespace sandbox::member_tools {

namespace {

std::string region_time(std::int64_t unix_seconds, const char* format) {
    // Shifting by eight hours and then reading the result as UTC keeps the server's own time zone
    // out of the text.
    const std::time_t local = static_cast<std::time_t>(unix_seconds + 8 * 3600);
    std::tm parts{};
    gmtime_r(&local, &parts);
    char text[32];
    std::strftime(text, sizeof text, format, &parts);
    return text;
}

}  // namespace

std::string day_text(std::int64_t unix_seconds) { return region_time(unix_seconds, "%Y-%m-%d"); }

std::string minute_text(std::int64_t unix_seconds) {
    return region_time(unix_seconds, "%Y-%m-%d %H:%M");
}

std::string grouped_number(std::int64_t number) {
    // -1280 becomes -128000 fen, then "-1,280.00", and loses its last three characters.
    const auto text = signed_yuan_text(number * 100);
    return text.substr(0, text.size() - 3);  // without ".00"
}

std::string signed_yuan_text(std::int64_t fen) {
    return fen < 0 ? "-" + mall::yuan_text(-fen) : mall::yuan_text(fen);
}

}  // namespace sandbox::member_tools
