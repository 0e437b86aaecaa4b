/*
 * Turns the packed texts of a checkout form into numbers: parse_lines cuts the text at commas and
 * each entry at its bar, both through split, and price_fen reads a price into whole fen without
 * floating point. One malformed entry makes the whole result nullopt, not a shorter list.
 */
#include "areas/checkout/line_lists.h"

#include "core/call_values.h"

namespace sandbox::checkout {

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find(separator, start);
        if (end == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::optional<std::vector<RequestedLine>> parse_lines(const std::string& text) {
    std::vector<RequestedLine> lines;
    for (const auto& entry : split(text, ',')) {
        const auto parts = split(entry, '|');
        // An empty text still splits into one empty entry, which fails here, so a returned list
        // holds at least one line.
        if (parts.size() != 2) return std::nullopt;
        const auto id = whole_number(parts[0]);
        const auto quantity = whole_number(parts[1]);
        if (!id || !quantity || *quantity < 1) return std::nullopt;
        lines.push_back({*id, *quantity});
    }
    return lines;
}

std::optional<std::int64_t> price_fen(const std::string& text) {
    const auto dot = text.find('.');
    const auto yuan = whole_number(text.substr(0, dot));
    if (!yuan || *yuan > 100'000'000) return std::nullopt;
    if (dot == std::string::npos) return *yuan * 100;
    const auto fraction = text.substr(dot + 1);
    if (fraction.empty() || fraction.size() > 2) return std::nullopt;
    const auto cents = whole_number(fraction);
    if (!cents) return std::nullopt;
    // "5.5" gives 500 + 50 = 550, "5.05" gives 505.
    return *yuan * 100 + (fraction.size() == 1 ? *cents * 10 : *cents);
}

}  // namespace sandbox::checkout
