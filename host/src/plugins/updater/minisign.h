// minisign signatures, checked with libsodium: Ed25519 over the file ("Ed") or over its
// BLAKE2b-512 hash ("ED", minisign's pre-hashed form), the key id matched against the public
// key's, and the global signature over the signature and its trusted comment.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/error.h"

namespace tamwick::updater {

using KeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
    KeyId key_id{};
    std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
    bool prehashed = false;  // "ED": the signature covers the BLAKE2b-512 hash of the file
    KeyId key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;  // the text after "trusted comment: "
    std::array<std::uint8_t, 64> global_signature{};
};

// `setting` is the base64 of the public key file (its comment line and its key line), as the
// build setting carries it. White space in the base64 is ignored.
Result<MinisignPublicKey> decode_public_key(std::string_view setting);

// `file` is the signature file as minisign writes it: untrusted comment, signature, trusted
// comment, global signature, one a line.
Result<MinisignSignature> parse_signature_file(std::string_view file);

// `encoded` is the base64 of the signature file, as the manifest carries it.
Result<MinisignSignature> decode_signature(std::string_view encoded);

// Empty when `encoded` is a good signature of `data` by `key`; else why not, as the updater's
// error text.
Status verify_signature(std::span<const std::uint8_t> data, std::string_view encoded,
                        const MinisignPublicKey& key);

// The trusted comment of the signature `encoded`, once its global signature (over the signature
// and the comment) is found to be by `key`; the file itself is not checked here.
Result<std::string> verified_trusted_comment(std::string_view encoded,
                                             const MinisignPublicKey& key);

}  // namespace tamwick::updater
