// The lists a checkout form packs into one text: the lines ("id|quantity" joined by ","), the
// store vouchers ("template|store|price" joined by ",") and prices ("5", "5.0", "5.00").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sandbox::checkout {

struct RequestedLine {
    std::int64_t id = 0;
    std::int64_t quantity = 0;  // at least 1
};

// Every entry "id|quantity" with whole numbers, the quantity from 1; nullopt otherwise.
std::optional<std::vector<RequestedLine>> parse_lines(const std::string& text);

// The parts between the separators, empty ones included; one part for a text without any.
std::vector<std::string> split(const std::string& text, char separator);

// Yuan with at most two fraction digits as fen; nullopt for anything else.
std::optional<std::int64_t> price_fen(const std::string& text);

}  // namespace sandbox::checkout
