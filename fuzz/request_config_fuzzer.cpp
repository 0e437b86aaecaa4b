// A page's HTTP request settings (the fetch command's clientConfig, as JSON text) checked
// against the host's real HTTP scope. A text `data` is turned into bytes, as the bridge turns
// the page's typed arrays into a binary value. Beyond "no crash": an accepted request goes to a
// URL inside the scope, with a valid method, and carries no header a page may not set and no
// header value that could split into new header lines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "app/permissions.h"
#include "fuzz_check.h"
#include "plugins/http/request_config.h"

namespace {

using namespace tamwick;

bool is_token_char(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_token(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (!is_token_char(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Json config = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (config.is_discarded()) return 0;
    if (config.is_object()) {
        if (const auto body = config.find("data"); body != config.end() && body->is_string()) {
            const std::string bytes = body->get<std::string>();
            *body = Json::binary(Bytes(bytes.begin(), bytes.end()));
        }
    }

    static const HttpScope scope = app_http_scope();
    const http::ClientDefaults defaults{"tamwick://localhost", "tamwick-fuzz"};
    auto parsed = http::parse_client_config(config, scope, defaults);
    if (const auto* error = std::get_if<Error>(&parsed)) {
        FUZZ_CHECK(!error->message.empty());
        return 0;
    }
    const http::RequestConfig& request = std::get<http::RequestConfig>(parsed);

    FUZZ_CHECK(is_token(request.method));
    for (const char c : request.method) FUZZ_CHECK(!(c >= 'a' && c <= 'z'));
    FUZZ_CHECK(request.method != "CONNECT" && request.method != "TRACE" &&
               request.method != "TRACK");
    if (request.body) FUZZ_CHECK(request.method != "GET" && request.method != "HEAD");

    // What goes out is inside the scope, and stays there when checked again.
    FUZZ_CHECK(request.url.starts_with("https://"));
    const auto again = http::scoped_url(scope, request.url);
    FUZZ_CHECK(again.has_value());

    // The client adds Origin itself, last; nothing the page sent may be forbidden.
    FUZZ_CHECK(!request.headers.empty());
    FUZZ_CHECK(request.headers.back().first == "Origin" &&
               request.headers.back().second == defaults.page_origin);
    for (std::size_t i = 0; i + 1 < request.headers.size(); ++i) {
        const auto& [name, value] = request.headers[i];
        FUZZ_CHECK(is_token(name));
        FUZZ_CHECK(!http::is_forbidden_header(name));
        FUZZ_CHECK(value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
    }

    FUZZ_CHECK(request.max_redirections >= 0);
    if (request.connect_timeout_ms) FUZZ_CHECK(*request.connect_timeout_ms >= 0);
    return 0;
}
