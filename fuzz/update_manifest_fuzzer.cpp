// The update manifest and the minisign texts that come with it, all from the network: the
// manifest reader, the signature decoder (both the base64 the manifest carries and the file
// inside it) and the public-key reader. Beyond "no crash": what the manifest reader accepts is
// a release that can be offered (a semantic version, an https package address, a signature),
// and the version order it relies on is consistent.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/base64.h"
#include "fuzz_check.h"
#include "plugins/updater/manifest.h"
#include "plugins/updater/minisign.h"
#include "plugins/updater/semver.h"

namespace up = tamwick::updater;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const auto release = up::parse_manifest(text, "linux-x86_64");
    if (const auto* r = std::get_if<up::Release>(&release)) {
        const auto again = up::parse_semver(r->version);
        FUZZ_CHECK(again);
        FUZZ_CHECK(up::compare_semver(*again, r->semver) == 0);
        std::string scheme = r->url.substr(0, 6);
        for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        FUZZ_CHECK(scheme == "https:");
        FUZZ_CHECK(!r->signature.empty());
        if (r->pub_date) FUZZ_CHECK(up::is_rfc3339_date_time(*r->pub_date));
        // The order is antisymmetric against a fixed installed version.
        const auto installed = up::parse_semver("1.0.1");
        FUZZ_CHECK((up::compare_semver(r->semver, *installed) < 0) ==
                   (up::compare_semver(*installed, r->semver) > 0));
    }

    // As the manifest's signature text, and as the signature file inside it.
    const auto encoded = up::decode_signature(text);
    const std::string as_base64 = tamwick::base64_encode(std::span(data, size));
    const auto decoded = up::decode_signature(as_base64);
    const auto file = up::parse_signature_file(text);
    FUZZ_CHECK(decoded.index() == file.index());
    if (const auto* sig = std::get_if<up::MinisignSignature>(&file)) {
        FUZZ_CHECK(sig->trusted_comment.find('\n') == std::string::npos);
        // A decodable signature of another key is refused, never accepted.
        up::MinisignPublicKey key;
        key.key_id = sig->key_id;
        key.key_id[0] ^= 0xff;
        FUZZ_CHECK(up::verify_signature(std::span(data, size), as_base64, key).has_value());
    }
    (void)encoded;

    const auto key = up::decode_public_key(as_base64);
    (void)key;
    return 0;
}
