#include "shell/app_scheme.h"

#include <brotli/decode.h>

#include <algorithm>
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

GQuark scheme_error_quark() { return g_quark_from_static_string("tamwick-app-scheme-error"); }

struct SchemeState {
    std::span<const EmbeddedAsset> assets;
    std::string csp;
};

void handle_request(WebKitURISchemeRequest* request, gpointer data) {
    const auto* state = static_cast<const SchemeState*>(data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto result = serve_asset(path ? path : "", state->assets, state->csp);

    if (auto* err = std::get_if<ServeError>(&result)) {
        GError* error =
            g_error_new_literal(scheme_error_quark(), err->status, err->message.c_str());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    auto& served = std::get<ServedAsset>(result);
    auto* body = new std::vector<std::uint8_t>(std::move(served.body));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(),
        [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : served.headers) {
        if (name == "Content-Type")
            webkit_uri_scheme_response_set_content_type(response, value.c_str());
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

}  // namespace

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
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
        if (file.size() > kind.ext.size() && ends_with(file, kind.ext)) return kind.type;
    }
    return "application/octet-stream";
}

bool is_html(std::string_view key) { return content_type_for(key) == "text/html"; }

std::optional<std::vector<std::uint8_t>> decompress_asset(const EmbeddedAsset& asset) {
    std::vector<std::uint8_t> out(asset.original_size);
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

std::variant<ServedAsset, ServeError> serve_asset(std::string_view uri_path,
                                                  std::span<const EmbeddedAsset> assets,
                                                  const std::string& content_security_policy) {
    if (!asset_name_for_path(uri_path)) {
        return ServeError{400, "refused path: " + std::string(uri_path)};
    }
    auto key = resolve_asset_key(
        uri_path, [&](std::string_view k) { return find_asset(assets, k) != nullptr; });
    if (!key) return ServeError{404, "no embedded file for " + std::string(uri_path)};
    const EmbeddedAsset* asset = find_asset(assets, *key);
    auto body = decompress_asset(*asset);
    if (!body) return ServeError{500, "corrupt embedded file " + *key};

    ServedAsset served{*key, std::move(*body), {}};
    served.headers.emplace_back("Content-Type", std::string(content_type_for(*key)));
    if (is_html(*key))
        served.headers.emplace_back("Content-Security-Policy", content_security_policy);
    return served;
}

void register_app_scheme(WebKitWebContext* context, std::span<const EmbeddedAsset> assets,
                         std::string content_security_policy) {
    auto* state = new SchemeState{assets, std::move(content_security_policy)};
    webkit_web_context_register_uri_scheme(context, kAppScheme, handle_request, state,
                                           [](gpointer p) { delete static_cast<SchemeState*>(p); });
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // A secure origin (like https) so that the page gets a secure context and its storage;
    // CORS-enabled so module scripts and fetches within the origin are allowed.
    webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
}

}  // namespace tamwick
