// The app's own URL scheme: serves the embedded user interface to the web view.
//
// Requests are resolved by a pure function (no GTK) so that the resolution rules can be tested
// on their own: percent-decode the path, drop one trailing "/", an empty path means
// "index.html", drop the leading "/", then try the name, the name with ".html", the name with
// "/index.html", and finally "index.html". Paths that try to climb out ("..") are refused.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/error.h"
#include "shell/embedded_assets.h"

namespace tamwick {

inline constexpr const char* kAppScheme = "tamwick";
inline constexpr const char* kAppOrigin = "tamwick://localhost";
inline constexpr const char* kAppStartUrl = "tamwick://localhost/index.html";

// True for the URIs the main frame may show: our own scheme and origin.
bool is_app_uri(const char* uri);

// True for the object URLs our page makes of its Blobs ("blob:tamwick://localhost/<id>").
bool is_app_blob_uri(std::string_view uri);

// Decodes %XX escapes; a "%" not followed by two hex digits is kept as it is.
std::string percent_decode(std::string_view text);

// The request path as the file name to look up ("index.html", "assets/x.js"), or nothing when
// the path is refused (a ".." segment, a NUL byte).
std::optional<std::string> asset_name_for_path(std::string_view uri_path);

// The table key ("/index.html") served for a request path: the first candidate that `exists`
// accepts, or nothing when the path is refused or no candidate exists.
std::optional<std::string> resolve_asset_key(std::string_view uri_path,
                                             const std::function<bool(std::string_view)>& exists);

// The content type for a file, by its extension; unknown kinds are application/octet-stream.
std::string_view content_type_for(std::string_view key);

bool is_html(std::string_view key);

// The decompressed bytes of one embedded file; nothing when the stream is corrupt.
std::optional<std::vector<std::uint8_t>> decompress_asset(const EmbeddedAsset& asset);

struct ServedAsset {
    std::string key;  // empty for an error page
    std::vector<std::uint8_t> body;
    // Response headers: the content type, the security policy and nosniff, on every answer:
    // an SVG image or an error page opened on its own is a document of the app's origin too.
    std::vector<std::pair<std::string, std::string>> headers;
    int status = 200;
};

// One embedded file for a request path, without touching WebKit. A failure's code is its HTTP
// status: 400 refused path, 404 missing, 500 corrupt entry; its text names no part of the path.
Result<ServedAsset> serve_asset(std::string_view uri_path, std::span<const EmbeddedAsset> assets,
                                const std::string& content_security_policy);

// What the scheme handler answers for a request path: the file, or for a failure our own fixed
// error page with the failure's status. Nothing of the request is echoed, and WebKit's own
// error page (which shows the address under our origin) is never used.
ServedAsset scheme_answer(std::string_view uri_path, std::span<const EmbeddedAsset> assets,
                          const std::string& content_security_policy);

// The fixed error page.
inline constexpr std::string_view kSchemeErrorPage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Tamwick</title></head>"
    "<body><p>This page is not available.</p></body></html>";

}  // namespace tamwick
