/*
 * Serves the embedded user interface to WebKit under the host's own scheme. Registration stores
 * the asset table and the policy text in a heap state that WebKit passes back with each request.
 * The handler asks scheme_answer for status, headers and body, turns them into a WebKit response,
 * and finishes the request before it returns.
 */
#include "shell/webkit/app_scheme_handler.h"

#include <cstdint>
#include <vector>

#include "shell/app_scheme.h"
#include "shell/gobject_ptr.h"

namespace tamwick {

namespace {

// The span only refers to the asset table, which must outlive the registration; the policy text is
// owned here.
struct SchemeState {
    std::span<const EmbeddedAsset> assets;
    std::string csp;
};

void handle_request(WebKitURISchemeRequest* request, gpointer data) {
    const auto* state = static_cast<const SchemeState*>(data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    ServedAsset served = scheme_answer(path ? path : "", state->assets, state->csp);
    // The vector moves to the heap so that GBytes can wrap its storage without a copy; the free
    // function deletes the vector once the last reference to the bytes is gone.
    auto* body = new std::vector<std::uint8_t>(std::move(served.body));
    GBytesPtr bytes(g_bytes_new_with_free_func(
        body->data(), body->size(),
        [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, body));
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
    GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(
        stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
    webkit_uri_scheme_response_set_status(response.get(), served.status, nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : served.headers) {
        // WebKit takes the content type as a property of its own; the header is still appended
        // with the others.
        if (name == "Content-Type")
            webkit_uri_scheme_response_set_content_type(response.get(), value.c_str());
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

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
