// What the page asks the HTTP client to do, checked and normalised before anything is sent:
// the URL held to the service origin, the headers stripped of those a page may not set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/error.h"
#include "shell/capabilities.h"
#include "shell/command.h"

namespace tamwick::http {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Holds a URL to the HTTP scope the host declares. The URL is parsed first, and only an https
// URL without user info goes on; its canonical spelling (lower-case host, no default port,
// "/" for an empty path) is what the scope's patterns are matched against, so user-info
// tricks and odd spellings cannot slip past a text match. Answers the URL as the client will
// send it, or nothing when it is outside the scope.
std::optional<std::string> scoped_url(const HttpScope& scope, const std::string& url);

// The longest URL a request may name; the service's own are a few hundred bytes.
inline constexpr std::size_t kMaxUrlLength = 32 * 1024;

// Bounds of the page's client settings: a redirect chain and a connection wait a page can ask
// for, no more.
inline constexpr long kMaxRedirections = 20;
inline constexpr long kMaxConnectTimeoutMs = 5 * 60 * 1000;

struct RequestConfig {
    std::string method;  // upper case token
    std::string url;     // normalised, inside the scope
    HeaderList headers;  // what goes on the wire, Origin and User-Agent included
    std::optional<Bytes> body;
    long max_redirections = 10;
    std::optional<long> connect_timeout_ms;
};

struct ClientDefaults {
    std::string page_origin;  // sent as Origin
    std::string user_agent;   // sent when the page gives none
};

// Checks the page's request configuration. Answers the request, or an error that names the
// problem (never a header value or the body).
//
// The body (`data`) arrives as a JSON binary value, which is moved into the request, not
// copied: the bridge turns the page's bytes into one (see shell/bridge_codec.h for how bytes
// travel). A plain list of
// numbers 0 to 255 is still accepted, as any caller of the command may send one.
//
// `proxy` and `danger` may only be absent or ask for nothing: the page chooses neither where
// its requests go (a proxy could be an attacker's host, or a probe of internal ports) nor
// whether certificates are checked.
Result<RequestConfig> parse_client_config(Json config, const HttpScope& scope,
                                          const ClientDefaults& defaults);

// Headers the web's fetch keeps away from scripts; the client sets them itself or not at all.
bool is_forbidden_header(std::string_view name);

// The reason phrase of a status code, for responses (HTTP/2) that carry none.
std::string canonical_reason(long status);

}  // namespace tamwick::http
