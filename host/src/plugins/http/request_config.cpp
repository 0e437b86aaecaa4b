/*
 * Turns the page's untyped clientConfig into a RequestConfig, or into an error at the first rule
 * it breaks. parse_client_config drives the work: method, URL, headers, body, limits, then the
 * proxy and danger settings, and last the headers that the host adds itself. The helpers answer an
 * empty Status on success, and the parsing ones write their result through an out parameter.
 * scoped_url decides on a normalised form of the URL and returns libcurl's rendering. No state is
 * kept, so calls on several workers do not affect each other.
 */
#include "plugins/http/request_config.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "core/error_texts.h"

namespace tamwick::http {

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// One part of a parsed URL; nothing when it is absent.
std::optional<std::string> url_part(CURLU* url, CURLUPart part, unsigned int flags = 0) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) return std::nullopt;
    // libcurl allocated the text, so it is copied and then released with curl_free, not with
    // delete or free.
    std::string value(text);
    curl_free(text);
    return value;
}

std::string lower(std::string_view text) {
    std::string out(text);
    // The lambda takes unsigned char because tolower is undefined for the negative values a plain
    // char can hold.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The characters HTTP allows in a token, used for header names and methods. Space, colon and line
// breaks are outside the set, so a name cannot run into its value or into another header.
bool is_token_char(unsigned char c) {
    if (std::isalnum(c)) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_token(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return is_token_char(c); });
}

// Header values may not carry line breaks or NUL: they would split into new header lines.
bool is_header_value(std::string_view value) {
    // The explicit length 3 is needed: without it the view would end at the NUL and NUL would not
    // be searched for.
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Strips spaces and tabs at both ends and keeps inner ones: " a b " becomes "a b", and a blank
// text becomes empty.
std::string trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

bool has_header(const HeaderList& headers, std::string_view name) {
    const std::string wanted = lower(name);
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& header) { return lower(header.first) == wanted; });
}

// Null means no headers. Pairs are handled in order and repeated names are kept as separate
// entries. On an error `out` may already hold the earlier pairs, so the caller must discard it.
Status parse_headers(const Json& value, HeaderList& out) {
    const Error shape{"clientConfig.headers must be a list of [name, value] pairs of texts"};
    if (value.is_null()) return std::nullopt;
    if (!value.is_array()) return shape;
    for (const Json& pair : value) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
            return shape;
        }
        const std::string name = pair[0].get<std::string>();
        if (!is_token(name)) return Error{"clientConfig.headers: invalid header name"};
        const std::string raw = pair[1].get<std::string>();
        if (!is_header_value(raw))
            return Error{"clientConfig.headers: invalid value for header " + name};
        // A forbidden header is dropped silently, as a browser does, but only after the checks
        // above: a malformed value still fails the whole request.
        if (is_forbidden_header(name)) continue;
        out.emplace_back(name, trim(raw));
    }
    return std::nullopt;
}

Status parse_body(Json& value, std::optional<Bytes>& out) {
    if (value.is_null()) return std::nullopt;
    // The page's bridge sends a body as bytes, taken over here without a copy (it can be a
    // hundred megabytes); a plain list of numbers is accepted as well.
    if (value.is_binary()) {
        // The cast to the base type moves just the bytes out of the JSON value, which leaves
        // `value` without its content.
        out = Bytes(std::move(static_cast<Bytes&>(value.get_binary())));
        return std::nullopt;
    }
    const Error shape{"clientConfig.data must be null, bytes, or a list of numbers 0 to 255"};
    if (!value.is_array()) return shape;
    Bytes bytes;
    bytes.reserve(value.size());
    for (const Json& item : value) {
        // Floating-point items are refused even when whole, so 1.0 fails where 1 passes.
        if (!item.is_number_integer()) return shape;
        const auto number = item.get<std::int64_t>();
        // An unsigned item too large for int64 turns negative in the conversion above, so this
        // range check refuses it as well.
        if (number < 0 || number > 255) return shape;
        bytes.push_back(static_cast<std::uint8_t>(number));
    }
    out = std::move(bytes);
    return std::nullopt;
}

// A number from 0 to `max`, or nothing when absent.
Status parse_bounded(const Json& config, const char* key, long max, const char* unit,
                     std::optional<long>& out) {
    const auto found = config.find(key);
    if (found == config.end() || found->is_null()) return std::nullopt;
    const Error error{std::string("clientConfig.") + key + " must be a number" + unit +
                      " from 0 to " + std::to_string(max)};
    if (!found->is_number()) return error;
    const double number = found->get<double>();
    // The range is checked before the cast because converting an out-of-range double to long is
    // undefined. Fractions are cut: 2.9 becomes 2, while -0.5 is refused.
    if (!std::isfinite(number) || number < 0 || number > static_cast<double>(max)) return error;
    out = static_cast<long>(number);
    return std::nullopt;
}

// Where requests go is the host's choice: a proxy the page names is refused, whatever it is.
Status check_proxy(const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_object()) return Error{"clientConfig.proxy must be an object"};
    // An empty object, or one whose settings are all null, asks for nothing and passes.
    for (const auto& [key, setting] : value.items()) {
        if (!setting.is_null()) {
            return Error{"clientConfig.proxy." + key +
                         " is not supported: requests always go straight to the service"};
        }
    }
    return std::nullopt;
}

// Certificate and host-name checks are never relaxed, whatever the page asks.
Status check_danger(const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_object()) return Error{"clientConfig.danger must be an object"};
    for (const auto& [key, setting] : value.items()) {
        // An explicit false asks for no relaxation, so it passes like null; any other value is
        // refused, even a 0 or a text.
        if (!setting.is_null() && setting != false) {
            return Error{"clientConfig.danger." + key +
                         " is not supported: certificates and host names are always verified"};
        }
    }
    return std::nullopt;
}

}  // namespace

// Answers the URL to request, or nothing when any check fails. The raw text is examined first, for
// what parsing would hide, then the parsed parts, and last the scope is asked about a URL rebuilt
// from those parts. The caller must use the returned text and not its own input.
std::optional<std::string> scoped_url(const HttpScope& scope, const std::string& text) {
    // The page's fetch hands over URLs already encoded: a control byte is a trick (a NUL
    // would end the text libcurl reads early), and so is a URL no service call comes near.
    if (text.size() > kMaxUrlLength) return std::nullopt;
    const bool has_control = std::any_of(text.begin(), text.end(),
                                         [](unsigned char c) { return c < 0x20 || c == 0x7f; });
    if (has_control) return std::nullopt;
    // libcurl decodes "%68" in a host name; the scope names the service's host as spelt, and
    // no encoded spelling of it (or of a dot or a slash in it) is let through.
    if (const auto start = text.find("://"); start != std::string::npos) {
        const auto authority =
            text.substr(start + 3, text.find_first_of("/?#\\", start + 3) - (start + 3));
        if (authority.find('%') != std::string::npos) return std::nullopt;
    }
    UrlHandle url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    if (url_part(url.get(), CURLUPART_SCHEME) != "https") return std::nullopt;
    // Any user info is refused: "https://service@elsewhere/" must never look like the service.
    if (url_part(url.get(), CURLUPART_USER) || url_part(url.get(), CURLUPART_PASSWORD) ||
        url_part(url.get(), CURLUPART_OPTIONS)) {
        return std::nullopt;
    }
    const auto host = url_part(url.get(), CURLUPART_HOST);
    const auto path = url_part(url.get(), CURLUPART_PATH);
    if (!host || !path) return std::nullopt;
    std::string canonical = "https://" + lower(*host);
    if (const auto port = url_part(url.get(), CURLUPART_PORT, CURLU_NO_DEFAULT_PORT)) {
        canonical += ":" + *port;
    }
    canonical += *path;
    if (const auto query = url_part(url.get(), CURLUPART_QUERY)) canonical += "?" + *query;
    if (!scope.allows(canonical)) return std::nullopt;
    // The client sends what was checked: curl's own rendering of the parsed URL.
    return url_part(url.get(), CURLUPART_URL);
}

// Tells which headers the page may not set, by exact name or by prefix and in any letter case:
// "Sec-Fetch-Mode" is caught by "sec-". parse_client_config relies on "origin" being listed, since
// it appends its own.
bool is_forbidden_header(std::string_view name) {
    // Entries must be lower case, because the name is lowered before the lookup. Keep the array
    // size equal to the number of entries: a larger one pads the list with empty names, a smaller
    // one does not compile.
    static constexpr std::array<std::string_view, 19> kForbidden = {
        "accept-charset",
        "accept-encoding",
        "access-control-request-headers",
        "access-control-request-method",
        "connection",
        "content-length",
        "cookie",
        "cookie2",
        "date",
        "dnt",
        "expect",
        "host",
        "keep-alive",
        "origin",
        "referer",
        "set-cookie",
        "te",
        "trailer",
        "transfer-encoding"};
    const std::string key = lower(name);
    if (key == "upgrade" || key == "via") return true;
    if (key.starts_with("proxy-") || key.starts_with("sec-")) return true;
    if (key.starts_with("access-control-request-")) return true;
    return std::find(kForbidden.begin(), kForbidden.end(), key) != kForbidden.end();
}

// Takes `config` by value so that the body can be moved out of it. The first failing check ends
// the parse with its error, and the partly filled request is discarded.
Result<RequestConfig> parse_client_config(Json config, const HttpScope& scope,
                                          const ClientDefaults& defaults) {
    const auto refuse = [](std::string text) { return Error{std::move(text)}; };
    if (!config.is_object()) return refuse("clientConfig must be an object");
    RequestConfig request;

    // A missing key comes back as null, which is not a string, so a missing method and a wrongly
    // typed one get the same refusal.
    const Json method = config.value("method", Json());
    if (!method.is_string()) return refuse("clientConfig.method must be a text");
    request.method = method.get<std::string>();
    // Must precede the comparisons here and in the body check, which know only upper-case names:
    // "trace" becomes "TRACE" and is refused. Unlisted methods pass as long as they are tokens.
    std::transform(request.method.begin(), request.method.end(), request.method.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (!is_token(request.method)) return refuse("clientConfig.method is not a valid method");
    if (request.method == "CONNECT" || request.method == "TRACE" || request.method == "TRACK") {
        return refuse("clientConfig.method " + request.method + " is not allowed");
    }

    const Json url = config.value("url", Json());
    if (!url.is_string()) return refuse("clientConfig.url must be a text");
    const auto allowed = scoped_url(scope, url.get<std::string>());
    if (!allowed) return refuse(errors::url_not_in_scope(url.get<std::string>()));
    request.url = *allowed;

    if (auto error = parse_headers(config.value("headers", Json()), request.headers)) {
        return *error;
    }
    Json no_body;
    // Uses find instead of value(), which would copy the body; parse_body can then move the bytes
    // straight out of `config`.
    const auto data = config.find("data");
    if (auto error = parse_body(data != config.end() ? *data : no_body, request.body)) {
        return *error;
    }
    // Tests whether a body is present, not whether it has bytes: an empty list as data is still a
    // body and makes a GET fail, while null is no body.
    if (request.body && (request.method == "GET" || request.method == "HEAD")) {
        return refuse("a " + request.method + " request cannot have a body");
    }

    // Kept apart from the request's field so that an absent setting leaves its default in place;
    // an explicit 0 is a value and replaces it.
    std::optional<long> redirects;
    if (auto error = parse_bounded(config, "maxRedirections", kMaxRedirections, "", redirects)) {
        return *error;
    }
    if (redirects) request.max_redirections = *redirects;
    if (auto error = parse_bounded(config, "connectTimeout", kMaxConnectTimeoutMs,
                                   " of milliseconds", request.connect_timeout_ms)) {
        return *error;
    }
    if (auto error = check_proxy(config.value("proxy", Json()))) return *error;
    if (auto error = check_danger(config.value("danger", Json()))) return *error;

    // The page's own User-Agent wins, in whatever letter case it was written; the default fills in
    // only when there is none.
    if (!has_header(request.headers, "user-agent") && !defaults.user_agent.empty()) {
        request.headers.emplace_back("User-Agent", defaults.user_agent);
    }
    // Cannot duplicate a header from the page, because parse_headers has already dropped any
    // "origin" it sent.
    if (!defaults.page_origin.empty()) request.headers.emplace_back("Origin", defaults.page_origin);
    return request;
}

// Maps a status code to its usual phrase from a fixed table, whatever phrase the server sent.
std::string canonical_reason(long status) {
    switch (status) {
        case 100:
            return "Continue";
        case 101:
            return "Switching Protocols";
        case 103:
            return "Early Hints";
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 202:
            return "Accepted";
        case 203:
            return "Non-Authoritative Information";
        case 204:
            return "No Content";
        case 205:
            return "Reset Content";
        case 206:
            return "Partial Content";
        case 300:
            return "Multiple Choices";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 304:
            return "Not Modified";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 410:
            return "Gone";
        case 413:
            return "Payload Too Large";
        case 415:
            return "Unsupported Media Type";
        case 422:
            return "Unprocessable Entity";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        // Callers must cope with an empty phrase: a code outside the table, such as 418, is not
        // treated as an error.
        default:
            return "";
    }
}

}  // namespace tamwick::http
