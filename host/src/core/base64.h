// The host's one base64 (the standard alphabet, with padding): bytes that travel inside the
// bridge's script messages are base64 text, since that channel carries no binary values.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tamwick {

std::string base64_encode(std::span<const std::uint8_t> bytes);
// Appends the encoding of `bytes` to `text`, without a copy of its own.
void base64_append(std::string& text, std::span<const std::uint8_t> bytes);

// Nothing when `text` is not strict base64 (stray characters, wrong padding).
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace tamwick
