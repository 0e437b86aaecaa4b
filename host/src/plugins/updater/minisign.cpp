/*
 * Decodes minisign key and signature files from base64 and checks Ed25519 signatures with
 * libsodium. A signature goes from its outer base64 to lines and then to fixed-size fields, and
 * both verifying functions start from that same decoding. They compare key ids before any
 * cryptography, so that a signature by another key gets an error of its own. One then checks the
 * data and the comment, the other the comment alone, so the latter's success says nothing about
 * the data.
 */
#include "plugins/updater/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "core/base64.h"
#include "core/error_texts.h"

namespace tamwick::updater {

namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
// The closing space belongs to the prefix: everything after it is signed text, so a prefix one
// character shorter or longer would make the global signature fail.
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// Serves the outer base64 only, where a value may be wrapped over lines; the key and signature
// lines inside the file go to base64_decode as they stand.
std::optional<std::vector<std::uint8_t>> decode_base64_loosely(std::string_view text) {
    std::string compact;
    compact.reserve(text.size());
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') compact.push_back(c);
    }
    return base64_decode(compact);
}

// The lines of a text file: "\n" or "\r\n" endings, the last one optional; trailing empty lines
// are dropped.
std::vector<std::string_view> lines_of(std::string_view text) {
    // The views point into `text`, so its buffer must outlive them. "a\r\nb\n\n" gives "a" and
    // "b"; an empty line between others stays and counts.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool ensure_sodium() {
    // sodium_init answers 1 when the library is already initialised, so only a negative result is
    // a failure. The static runs it once, even when several threads arrive together.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The global signature: the signature's bytes and the trusted comment, signed together.
bool comment_verifies(const MinisignSignature& sig, const MinisignPublicKey& key) {
    // The 64 signature bytes come first and the comment follows without prefix or line ending; any
    // other order would not verify.
    std::vector<std::uint8_t> signed_comment(sig.signature.begin(), sig.signature.end());
    signed_comment.insert(signed_comment.end(), sig.trusted_comment.begin(),
                          sig.trusted_comment.end());
    return crypto_sign_verify_detached(sig.global_signature.data(), signed_comment.data(),
                                       signed_comment.size(), key.key.data()) == 0;
}

}  // namespace

Result<MinisignPublicKey> decode_public_key(std::string_view setting) {
    const auto file = decode_base64_loosely(setting);
    if (!file) return Error{errors::public_key_invalid("the setting is not base64")};
    const auto lines = lines_of(as_text(*file));
    if (lines.size() != 2 || !lines[0].starts_with(kUntrustedPrefix)) {
        return Error{errors::public_key_invalid("not a minisign public key file")};
    }
    const auto key = base64_decode(lines[1]);
    // 2 bytes of algorithm, 8 of key id and 32 of key make the 42; the copies below start at 2 and
    // 10 accordingly.
    if (!key || key->size() != 42 || (*key)[0] != 'E' || (*key)[1] != 'd') {
        return Error{errors::public_key_invalid("not an Ed25519 minisign key")};
    }
    MinisignPublicKey decoded;
    std::copy_n(key->begin() + 2, 8, decoded.key_id.begin());
    std::copy_n(key->begin() + 10, 32, decoded.key.begin());
    return decoded;
}

Result<MinisignSignature> parse_signature_file(std::string_view file) {
    const auto lines = lines_of(file);
    if (lines.size() != 4) return Error{errors::signature_undecodable("not four lines")};
    if (!lines[0].starts_with(kUntrustedPrefix)) {
        return Error{errors::signature_undecodable("no untrusted comment")};
    }
    const auto signature = base64_decode(lines[1]);
    // 2 bytes of algorithm, 8 of key id and 64 of signature make the 74.
    if (!signature || signature->size() != 74) {
        return Error{errors::signature_undecodable("the signature line is malformed")};
    }
    MinisignSignature decoded;
    if ((*signature)[0] == 'E' && (*signature)[1] == 'd') {
        decoded.prehashed = false;
    } else if ((*signature)[0] == 'E' && (*signature)[1] == 'D') {
        decoded.prehashed = true;
    } else {
        return Error{errors::signature_undecodable("unknown signature algorithm")};
    }
    std::copy_n(signature->begin() + 2, 8, decoded.key_id.begin());
    std::copy_n(signature->begin() + 10, 64, decoded.signature.begin());
    if (!lines[2].starts_with(kTrustedPrefix)) {
        return Error{errors::signature_undecodable("no trusted comment")};
    }
    // Kept byte for byte, trailing blanks included, because comment_verifies signs over exactly
    // this text.
    decoded.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
    const auto global = base64_decode(lines[3]);
    if (!global || global->size() != 64) {
        return Error{errors::signature_undecodable("the global signature is malformed")};
    }
    std::copy(global->begin(), global->end(), decoded.global_signature.begin());
    return decoded;
}

Result<MinisignSignature> decode_signature(std::string_view encoded) {
    const auto file = decode_base64_loosely(encoded);
    if (!file) return Error{errors::signature_undecodable("not base64")};
    // The parser copies what it keeps, so the result does not point into the local `file`.
    return parse_signature_file(as_text(*file));
}

Status verify_signature(std::span<const std::uint8_t> data, std::string_view encoded,
                        const MinisignPublicKey& key) {
    auto decoded = decode_signature(encoded);
    if (auto* error = std::get_if<Error>(&decoded)) return *error;
    const MinisignSignature& sig = std::get<MinisignSignature>(decoded);
    // The id only tells which key was meant; a match proves nothing until the signatures below
    // verify.
    if (sig.key_id != key.key_id) return Error{errors::kSignatureOtherKey};
    if (!ensure_sodium()) return Error{errors::kSignatureMismatch};

    int verified;
    if (sig.prehashed) {
        // All 64 bytes have to be asked for: BLAKE2b mixes the output length into the hash, so a
        // shorter one would not be a prefix of it. The null key of length 0 selects the unkeyed
        // form.
        std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
        crypto_generichash(hash.data(), hash.size(), data.data(), data.size(), nullptr, 0);
        verified = crypto_sign_verify_detached(sig.signature.data(), hash.data(), hash.size(),
                                               key.key.data());
    } else {
        verified = crypto_sign_verify_detached(sig.signature.data(), data.data(), data.size(),
                                               key.key.data());
    }
    if (verified != 0) return Error{errors::kSignatureMismatch};

    // The data has verified by now. This ties the comment to that very signature, so a comment
    // taken from another file signed with the same key fails.
    if (!comment_verifies(sig, key)) return Error{errors::kTrustedCommentMismatch};
    return std::nullopt;
}

Result<std::string> verified_trusted_comment(std::string_view encoded,
                                             const MinisignPublicKey& key) {
    auto decoded = decode_signature(encoded);
    if (auto* error = std::get_if<Error>(&decoded)) return *error;
    const MinisignSignature& sig = std::get<MinisignSignature>(decoded);
    if (sig.key_id != key.key_id) return Error{errors::kSignatureOtherKey};
    // When libsodium cannot start, the comment is withheld just as on a mismatch.
    if (!ensure_sodium() || !comment_verifies(sig, key)) {
        return Error{errors::kTrustedCommentMismatch};
    }
    return sig.trusted_comment;
}

}  // namespace tamwick::updater
