// Secrets for sessions, QR tickets and SMS codes come from OpenSSL's CSPRNG; what is kept of a
// secret that only needs checking later is its SHA-256 digest.
#pragma once

#include <string>
#include <string_view>

namespace sandbox {

// `bytes` random bytes as lower-case hex. Throws std::runtime_error if the CSPRNG fails.
std::string random_hex(std::size_t bytes);
// `count` uniformly random decimal digits.
std::string random_digits(std::size_t count);
std::string sha256_hex(std::string_view text);
bool equal_constant_time(std::string_view a, std::string_view b);

}  // namespace sandbox
