/*
 * Turns a request path of the app's scheme into a complete answer built from the embedded,
 * Brotli-compressed files. scheme_answer calls serve_asset, which normalises the path, picks a
 * table key, decompresses that entry and adds the headers; a failure's code becomes the status of
 * a fixed page. The functions keep no state and take the asset table as an argument. Two further
 * tests decide whether a URI belongs to the app or names a Blob of its origin.
 */
#include "shell/app_scheme.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace tamwick {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// True when some "/"-separated segment is exactly "..". Checked after decoding, so "%2e%2e"
// is caught as well.
bool climbs_out(std::string_view path) {
    std::size_t start = 0;
    // `start` may equal the size, so the empty segment after a final "/" is visited as well;
    // `start` then moves past the size and the loop ends. "a/../b" is refused, while "a..b" and
    // "..." pass, as only a whole segment counts.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> assets, std::string_view key) {
    auto it =
        std::lower_bound(assets.begin(), assets.end(), key,
                         [](const EmbeddedAsset& a, std::string_view k) { return a.key < k; });
    if (it != assets.end() && it->key == key) return &*it;
    // The generator sorts the table, but a linear fallback keeps a hand-made table working.
    for (const auto& a : assets) {
        if (a.key == key) return &a;
    }
    return nullptr;
}

}  // namespace

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text: "%41" becomes "A", while "%4" and "%zz" stay as
        // written. Decoding is a single pass, so "%2541" gives "%41" and is not decoded again.
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hex_value(text[i + 1]);
            int lo = hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::optional<std::string> asset_name_for_path(std::string_view uri_path) {
    std::string path = percent_decode(uri_path);
    if (path.find('\0') != std::string::npos || climbs_out(path)) return std::nullopt;
    if (!path.empty() && path.back() == '/') path.pop_back();
    if (path.empty()) return std::string("index.html");
    if (path.front() == '/') path.erase(0, 1);
    return path;
}

std::optional<std::string> resolve_asset_key(std::string_view uri_path,
                                             const std::function<bool(std::string_view)>& exists) {
    auto name = asset_name_for_path(uri_path);
    if (!name) return std::nullopt;
    // For "/settings" the keys tried are "/settings", "/settings.html", "/settings/index.html" and
    // "/index.html". Because of the last, an unknown path gets the start page, and a path that
    // isn't refused fails only when the table has no "/index.html" either.
    const std::string candidates[] = {"/" + *name, "/" + *name + ".html",
                                      "/" + *name + "/index.html", "/index.html"};
    for (const auto& key : candidates) {
        if (exists(key)) return key;
    }
    return std::nullopt;
}

std::string_view content_type_for(std::string_view key) {
    struct Kind {
        std::string_view ext;
        std::string_view type;
    };
    static constexpr Kind kKinds[] = {
        {".html", "text/html"},       {".htm", "text/html"},         {".js", "text/javascript"},
        {".mjs", "text/javascript"},  {".css", "text/css"},          {".json", "application/json"},
        {".map", "application/json"}, {".svg", "image/svg+xml"},     {".png", "image/png"},
        {".jpg", "image/jpeg"},       {".jpeg", "image/jpeg"},       {".gif", "image/gif"},
        {".webp", "image/webp"},      {".ico", "image/x-icon"},      {".woff", "font/woff"},
        {".woff2", "font/woff2"},     {".ttf", "font/ttf"},          {".otf", "font/otf"},
        {".txt", "text/plain"},       {".wasm", "application/wasm"},
    };
    const std::size_t slash = key.rfind('/');
    const std::string_view file = slash == std::string_view::npos ? key : key.substr(slash + 1);
    for (const auto& kind : kKinds) {
        // The name must be longer than the extension, so a file called just ".html" is not taken
        // for an HTML page. The comparison is case-sensitive: "A.PNG" falls through to the
        // default.
        if (file.size() > kind.ext.size() && ends_with(file, kind.ext)) return kind.type;
    }
    return "application/octet-stream";
}

bool is_html(std::string_view key) { return content_type_for(key) == "text/html"; }

std::optional<std::vector<std::uint8_t>> decompress_asset(const EmbeddedAsset& asset) {
    std::vector<std::uint8_t> out(asset.original_size);
    // Goes in as the room in the buffer and comes back as the number of bytes written. A stream
    // that decodes to fewer bytes than original_size therefore counts as corrupt too.
    std::size_t decoded = out.size();
    // An empty original still has a (tiny) valid stream; an output pointer is required anyway.
    std::uint8_t dummy = 0;
    if (BrotliDecoderDecompress(asset.compressed_size, asset.compressed, &decoded,
                                out.empty() ? &dummy : out.data()) !=
            BROTLI_DECODER_RESULT_SUCCESS ||
        decoded != asset.original_size) {
        return std::nullopt;
    }
    return out;
}

namespace {

void add_security_headers(ServedAsset& answer, const std::string& content_security_policy) {
    answer.headers.emplace_back("Content-Security-Policy", content_security_policy);
    answer.headers.emplace_back("X-Content-Type-Options", "nosniff");
}

}  // namespace

Result<ServedAsset> serve_asset(std::string_view uri_path, std::span<const EmbeddedAsset> assets,
                                const std::string& content_security_policy) {
    // resolve_asset_key answers nothing for a refused path and for a missing file alike, so the
    // refusal is tested first to tell 400 from 404.
    if (!asset_name_for_path(uri_path)) return Error{"refused path", 400};
    auto key = resolve_asset_key(
        uri_path, [&](std::string_view k) { return find_asset(assets, k) != nullptr; });
    if (!key) return Error{"no embedded file", 404};
    const EmbeddedAsset* asset = find_asset(assets, *key);
    auto body = decompress_asset(*asset);
    if (!body) return Error{"corrupt embedded file", 500};

    ServedAsset served{*key, std::move(*body), {}};
    served.headers.emplace_back("Content-Type", std::string(content_type_for(*key)));
    add_security_headers(served, content_security_policy);
    return served;
}

ServedAsset scheme_answer(std::string_view uri_path, std::span<const EmbeddedAsset> assets,
                          const std::string& content_security_policy) {
    auto result = serve_asset(uri_path, assets, content_security_policy);
    if (auto* served = std::get_if<ServedAsset>(&result)) return std::move(*served);
    ServedAsset page;
    // The Error's code is used directly as the HTTP status, so a new failure in serve_asset needs
    // a code that is a valid one.
    page.status = std::get<Error>(result).code;
    page.body.assign(kSchemeErrorPage.begin(), kSchemeErrorPage.end());
    page.headers.emplace_back("Content-Type", "text/html");
    add_security_headers(page, content_security_policy);
    return page;
}

bool is_app_uri(const char* uri) {
    if (!uri) return false;
    const std::string prefix = std::string(kAppOrigin) + "/";
    return std::strncmp(uri, prefix.c_str(), prefix.size()) == 0 ||
           std::strcmp(uri, kAppOrigin) == 0;
}

bool is_app_blob_uri(std::string_view uri) {
    const std::string prefix = std::string("blob:") + kAppOrigin + "/";
    // Something must follow the prefix, and it must be a single piece: a "/", "?" or "#" after it
    // makes the test fail.
    return uri.size() > prefix.size() && uri.starts_with(prefix) &&
           uri.find_first_of("/?#", prefix.size()) == std::string_view::npos;
}

}  // namespace tamwick
