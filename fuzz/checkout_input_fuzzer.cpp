// What the checkout methods read from the texts of a place: the line list, the voucher list and
// the prices inside it. The input is each of those at once.
//
// Beyond "no crash": a text split and joined again is itself; an accepted line list has one line
// per entry, each of quantity 1 or more; an accepted price is made of digits and one dot at most.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "areas/checkout/line_lists.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    const auto parts = sandbox::checkout::split(text, ',');
    std::string joined;
    for (std::size_t k = 0; k < parts.size(); ++k) joined += (k ? "," : "") + parts[k];
    FUZZ_CHECK(joined == text);

    if (const auto lines = sandbox::checkout::parse_lines(text)) {
        FUZZ_CHECK(lines->size() == parts.size());
        for (const auto& line : *lines) FUZZ_CHECK(line.quantity >= 1 && line.id >= 0);
    }

    if (const auto fen = sandbox::checkout::price_fen(text)) {
        FUZZ_CHECK(*fen >= 0);
        FUZZ_CHECK(std::count(text.begin(), text.end(), '.') <= 1);
        FUZZ_CHECK(std::all_of(text.begin(), text.end(),
                               [](char c) { return (c >= '0' && c <= '9') || c == '.'; }));
    }
    return 0;
}
