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

#include "shell/command.h"

namespace tamwick::http {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The one origin requests may reach: https, this host, this port. Compared on the parsed URL,
// so user-info tricks and odd spellings cannot slip past a text match.
class OriginScope {
  public:
    // Nothing when `origin` is not an https origin.
    static std::optional<OriginScope> from_origin(const std::string& origin);

    // The URL as the client will send it, or nothing when it is outside the scope.
    std::optional<std::string> allow(const std::string& url) const;

  private:
    std::string host_;  // lower case
    long port_ = 443;
};

// The text that refuses a URL outside the scope.
std::string scope_refusal(const std::string& url);

struct ProxyConfig {
    std::string url;
    std::string username;
    std::string password;
    std::string no_proxy;
};

struct RequestConfig {
    std::string method;  // upper case token
    std::string url;     // normalised, inside the scope
    HeaderList headers;  // what goes on the wire, Origin and User-Agent included
    std::optional<Bytes> body;
    long max_redirections = 10;
    std::optional<long> connect_timeout_ms;
    std::optional<ProxyConfig> proxy;
};

struct ClientDefaults {
    std::string page_origin;  // sent as Origin
    std::string user_agent;   // sent when the page gives none
};

// Checks the page's request configuration. Answers the request, or an error text that names
// the problem (never a header value or the body).
std::variant<RequestConfig, std::string> parse_client_config(const Json& config,
                                                             const OriginScope& scope,
                                                             const ClientDefaults& defaults);

// Headers the web's fetch keeps away from scripts; the client sets them itself or not at all.
bool is_forbidden_header(std::string_view name);

// The reason phrase of a status code, for responses (HTTP/2) that carry none.
std::string canonical_reason(long status);

}  // namespace tamwick::http
