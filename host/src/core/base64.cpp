/*
 * Turns bytes into base64 text and back through libsodium. Both directions use the same variant
 * constant, so text encoded here also decodes here. base64_encode is base64_append on an empty
 * string, which leaves the size arithmetic in one place.
 */
#include "core/base64.h"

#include <sodium.h>

namespace tamwick {

namespace {
constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;
}

std::string base64_encode(std::span<const std::uint8_t> bytes) {
    std::string text;
    base64_append(text, bytes);
    return text;
}

void base64_append(std::string& text, std::span<const std::uint8_t> bytes) {
    const std::size_t start = text.size();
    // The macro counts the closing NUL as well: three bytes ask for 5, four characters and the
    // NUL.
    text.resize(start + sodium_base64_ENCODED_LEN(bytes.size(), kVariant));
    sodium_bin2base64(text.data() + start, text.size() - start, bytes.data(), bytes.size(),
                      kVariant);
    text.pop_back();  // the terminating NUL sodium writes
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
    // Room for the longest result, rounded up: 4 characters reserve 6 bytes, of which at most 3
    // are used. The resize below cuts the rest.
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    // The first null means that no character is skipped, not even a newline. The second makes
    // libsodium fail when text is left over after the base64.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                          nullptr, kVariant) != 0) {
        return std::nullopt;
    }
    bytes.resize(length);
    return bytes;
}

}  // namespace tamwick
