/*
 * Wraps OpenSSL for random text, SHA-256 digests and comparing secrets. Random bytes all come
 * through fill_random, and a failure there or in the digest throws, so no caller receives partial
 * output.
 */
#include "core/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace sandbox {

namespace {

void fill_random(unsigned char* out, std::size_t size) {
    if (RAND_bytes(out, static_cast<int>(size)) != 1) {
        throw std::runtime_error("the random number generator failed");
    }
}

std::string to_hex(const unsigned char* data, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        // The high half goes first, so the byte 0x3f becomes "3f".
        out.push_back(kDigits[data[i] >> 4]);
        out.push_back(kDigits[data[i] & 0x0f]);
    }
    return out;
}

}  // namespace

std::string random_hex(std::size_t bytes) {
    std::vector<unsigned char> buffer(bytes);
    fill_random(buffer.data(), buffer.size());
    return to_hex(buffer.data(), buffer.size());
}

std::string random_digits(std::size_t count) {
    std::string out;
    // Loops on the output length because a draw may be rejected. The 250 accepted values give each
    // digit 25 chances; with all 256, the digits 0 to 5 would have 26.
    while (out.size() < count) {
        unsigned char byte = 0;
        fill_random(&byte, 1);
        // Reject 250..255 so every digit is equally likely.
        if (byte < 250) out.push_back(static_cast<char>('0' + byte % 10));
    }
    return out;
}

std::string sha256_hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    return to_hex(digest, size);
}

bool equal_constant_time(std::string_view a, std::string_view b) {
    // The sizes must match first, as CRYPTO_memcmp reads a.size() bytes from both. Different
    // lengths return early, so only the contents are compared in constant time.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace sandbox
