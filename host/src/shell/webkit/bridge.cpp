// The bridge on WebKitGTK: the page-side script, the script message handler and the IPC
// endpoint that hand each call to the router and its answer back. Which path carries what,
// and why, is the contract in shell/bridge_codec.h.
#include "shell/webkit/bridge.h"

#include <glib.h>

#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/error_texts.h"
#include "shell/app_scheme.h"
#include "shell/bridge_codec.h"
#include "shell/bridge_scripts.h"
#include "shell/capabilities.h"
#include "shell/command_names.h"
#include "shell/gobject_ptr.h"
#include "shell/main_thread.h"
#include "shell/router.h"
#include "shell/webkit/blob_downloads.h"

namespace tamwick {

namespace {

// The bridge lives in two script worlds: the message channel in an isolated world of its own,
// the bridge object in the page's. Their scripts are bridge_world.js and bridge_page.js,
// embedded at build time (shell/bridge_scripts.h).

// The scripts with the event names filled in.
std::string with_event_names(std::string script) {
    const std::pair<std::string_view, std::string_view> names[] = {
        {"@CALL@", kBridgeCallEvent}, {"@ANSWER@", kBridgeAnswerEvent}, {"@IPC_URL@", kIpcCallUrl}};
    for (const auto& [mark, name] : names) {
        for (auto at = script.find(mark); at != std::string::npos; at = script.find(mark, at)) {
            script.replace(at, mark.size(), name);
            at += name.size();
        }
    }
    return script;
}

// What the message handler needs; lives as long as the signal connection.
struct Binding {
    const Router* router;
    std::uint64_t webview_id;
    std::string window_label;
    WebKitWebView* view;  // weak: cleared when the view goes
    BridgeLimits limits;
};

// Where the IPC endpoint finds the binding of the view a request comes from.
constexpr const char kBindingKey[] = "tamwick-bridge-binding";
constexpr const char kIpcRegisteredKey[] = "tamwick-ipc-scheme";

void release_binding(gpointer data, GClosure*) {
    auto* binding = static_cast<Binding*>(data);
    if (binding->view != nullptr) {
        if (g_object_get_data(G_OBJECT(binding->view), kBindingKey) == binding) {
            g_object_set_data(G_OBJECT(binding->view), kBindingKey, nullptr);
        }
        g_object_remove_weak_pointer(G_OBJECT(binding->view),
                                     reinterpret_cast<gpointer*>(&binding->view));
    }
    delete binding;
}

using ScriptReplyPtr = GValuePtr<WebKitScriptMessageReply, webkit_script_message_reply_unref>;
using JsonTextPtr = GCharPtr;

// A JSON or byte answer as a script text in `context`, which the page's side parses; null for
// an error answer.
GObjectPtr<JSCValue> answer_to_script_value(JSCContext* context, const CommandResult& result) {
    const auto envelope = answer_envelope(result);
    if (!envelope) return nullptr;
    return GObjectPtr<JSCValue>(jsc_value_new_string(context, envelope->c_str()));
}

// A call waiting for its answer: holds the page's reply and the script context the answer is
// built in. Touched on the main thread only; answers exactly once, with an error if it is let
// go of unanswered.
class PendingAnswer {
  public:
    PendingAnswer(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)),
          context_(JSC_CONTEXT(g_object_ref(context))) {}
    PendingAnswer(const PendingAnswer&) = delete;
    PendingAnswer& operator=(const PendingAnswer&) = delete;

    ~PendingAnswer() {
        if (!reply_) return;
        // Never reached through the router, which always answers; kept so that the web
        // view's objects are still released on the main thread if that ever changes.
        auto reply = std::make_shared<ScriptReplyPtr>(std::move(reply_));
        auto context = std::make_shared<GObjectPtr<JSCContext>>(std::move(context_));
        run_on_main([reply, context] {
            webkit_script_message_reply_return_error_message(reply->get(),
                                                             errors::kCallNotAnswered);
        });
    }

    void answer(const CommandResult& result) {
        if (!reply_) return;
        if (const auto* error = std::get_if<Error>(&result)) {
            webkit_script_message_reply_return_error_message(reply_.get(), error->message.c_str());
        } else if (auto value = answer_to_script_value(context_.get(), result)) {
            webkit_script_message_reply_return_value(reply_.get(), value.get());
        } else {
            webkit_script_message_reply_return_error_message(reply_.get(),
                                                             errors::kAnswerNotDelivered);
        }
        reply_.reset();
        context_.reset();
    }

  private:
    ScriptReplyPtr reply_;
    GObjectPtr<JSCContext> context_;
};

// The reply handed to the router: moves the pending answer to the main thread, so the last
// reference to the web view's objects is always dropped there.
Reply reply_on_main(std::shared_ptr<PendingAnswer> pending) {
    return [pending = std::move(pending)](CommandResult result) mutable {
        auto taken = std::exchange(pending, nullptr);
        if (taken == nullptr) return;
        run_on_main(
            [taken = std::move(taken), result = std::move(result)]() { taken->answer(result); });
    };
}

// The text of item `index` of the posted [origin, call] pair; nothing when it is not a text.
std::optional<std::string> posted_text(JSCValue* message, unsigned index) {
    if (!jsc_value_is_array(message)) return std::nullopt;
    GObjectPtr<JSCValue> item(jsc_value_object_get_property_at_index(message, index));
    if (!item || !jsc_value_is_string(item.get())) return std::nullopt;
    GCharPtr text(jsc_value_to_string(item.get()));
    if (!text) return std::nullopt;
    return std::string(text.get());
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* message,
                           WebKitScriptMessageReply* reply, gpointer data) {
    std::shared_ptr<PendingAnswer> pending;
    // A C callback: nothing may escape it, and the call is answered once whatever happens.
    try {
        const auto* binding = static_cast<const Binding*>(data);
        pending = std::make_shared<PendingAnswer>(reply, jsc_value_get_context(message));

        // Only our world's script posts here, as [its document's origin, the call's JSON
        // text]. Both that origin and the view's page must be the app's own.
        const char* uri =
            binding->view != nullptr ? webkit_web_view_get_uri(binding->view) : nullptr;
        const auto origin = posted_text(message, 0);
        if (!origin || *origin != kAppOrigin || !is_app_uri(uri)) {
            pending->answer(Error{errors::kCallFromForeignOrigin});
            return TRUE;
        }
        const auto json = posted_text(message, 1);
        if (!json) {
            jsc_context_clear_exception(jsc_value_get_context(message));
            pending->answer(Error{errors::kArgumentsNotJson});
            return TRUE;
        }
        auto parsed = parse_bridge_message(*json, binding->limits);
        if (const auto* error = std::get_if<Error>(&parsed)) {
            pending->answer(*error);
            return TRUE;
        }
        auto& call = std::get<BridgeCall>(parsed);
        const Caller caller = caller_for_page(binding->webview_id, binding->window_label, uri);
        binding->router->dispatch(call.command, std::move(call.args), caller,
                                  reply_on_main(pending));
    } catch (...) {
        // Through the pending answer when there is one, which answers at most once.
        if (pending) {
            pending->answer(Error{errors::kCallFailedInHost});
        } else {
            webkit_script_message_reply_return_error_message(reply, errors::kCallFailedInHost);
        }
    }
    return TRUE;
}

// The IPC endpoint: calls whose arguments carry bytes arrive as requests of our own scheme,
// their bytes raw in the body (the reader and its format: bridge_codec.h). The gate is the
// script channel's: the view must show our page, the request must come from our origin (the
// engine sets Origin; no page can), and the router checks the command and its arguments.
using SchemeRequestPtr = GObjectPtr<WebKitURISchemeRequest>;

void finish_ipc(WebKitURISchemeRequest* request, int status, const char* content_type, GBytes* body,
                bool readable_by_page) {
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(body))));
    webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), content_type);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", content_type);
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    // Only our page may read what the endpoint answers; a refusal is unreadable elsewhere.
    if (readable_by_page)
        soup_message_headers_append(headers, "Access-Control-Allow-Origin", kAppOrigin);
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

GBytes* text_bytes(std::string text) {
    auto* owned = new std::string(std::move(text));
    return g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); },
        owned);
}

// A command's answer as the endpoint's reply: JSON text, raw bytes, or the error's text. The
// content type says which (the one response header a page may always read).
void answer_ipc(WebKitURISchemeRequest* request, CommandResult result) {
    if (auto* bytes = std::get_if<Bytes>(&result)) {
        auto* owned = new Bytes(std::move(*bytes));
        GBytesPtr body(g_bytes_new_with_free_func(
            owned->data(), owned->size(), [](gpointer p) { delete static_cast<Bytes*>(p); },
            owned));
        finish_ipc(request, 200, "application/octet-stream", body.get(), true);
    } else if (auto* json = std::get_if<Json>(&result)) {
        GBytesPtr body(text_bytes(json_answer_text(*json)));
        finish_ipc(request, 200, "application/json", body.get(), true);
    } else {
        GBytesPtr body(text_bytes(std::get<Error>(result).message));
        finish_ipc(request, 200, "text/plain; charset=utf-8", body.get(), true);
    }
}

void refuse_ipc(WebKitURISchemeRequest* request) {
    GBytesPtr body(text_bytes(errors::kCallFromForeignOrigin));
    finish_ipc(request, 403, "text/plain; charset=utf-8", body.get(), false);
}

// Reads the request's body into the call reader: the JSON head, then the bytes, once.
Result<BridgeCall> read_ipc_call(WebKitURISchemeRequest* request, const BridgeLimits& limits) {
    IpcCallReader reader(limits);
    GObjectPtr<GInputStream> body(webkit_uri_scheme_request_get_http_body(request));
    if (body) {
        std::vector<std::uint8_t> piece(std::size_t{1} << 20);
        for (;;) {
            GErrorPtr error;
            const gssize n =
                g_input_stream_read(body.get(), piece.data(), piece.size(), nullptr, out(error));
            if (n < 0) return Error{errors::kIpcBodyUnreadable};
            if (n == 0) break;
            if (auto refused = reader.feed(std::span(piece.data(), static_cast<std::size_t>(n)))) {
                return *refused;
            }
        }
    }
    return reader.finish();
}

void on_ipc_request(WebKitURISchemeRequest* request, gpointer) {
    try {
        WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
        const auto* binding =
            view != nullptr
                ? static_cast<const Binding*>(g_object_get_data(G_OBJECT(view), kBindingKey))
                : nullptr;
        SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
        const char* origin =
            headers != nullptr ? soup_message_headers_get_one(headers, "Origin") : nullptr;
        const char* method = webkit_uri_scheme_request_get_http_method(request);
        const char* path = webkit_uri_scheme_request_get_path(request);
        const char* uri = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
        if (binding == nullptr || origin == nullptr || std::string_view(origin) != kAppOrigin ||
            !is_app_uri(uri) || method == nullptr || std::string_view(method) != "POST" ||
            path == nullptr || std::string_view(path) != kIpcCallPath) {
            refuse_ipc(request);
            return;
        }
        auto parsed = read_ipc_call(request, binding->limits);
        if (auto* error = std::get_if<Error>(&parsed)) {
            answer_ipc(request, std::move(*error));
            return;
        }
        auto held =
            std::make_shared<SchemeRequestPtr>(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
        auto dispatch = [router = binding->router,
                         caller = caller_for_page(binding->webview_id, binding->window_label, uri),
                         held](BridgeCall call) {
            router->dispatch(
                call.command, std::move(call.args), caller, [held](CommandResult result) mutable {
                    run_on_main([held = std::move(held), result = std::move(result)]() mutable {
                        answer_ipc(held->get(), std::move(result));
                    });
                });
        };
        auto& call = std::get<BridgeCall>(parsed);
        if (!call.blob) {
            dispatch(std::move(call));
            return;
        }
        // The body comes by the Blob's download; the call goes on once it is here.
        const BlobBody body = *call.blob;
        auto waiting = std::make_shared<BridgeCall>(std::move(call));
        await_blob_body(view, body, [dispatch, held, waiting](Result<Bytes> bytes) {
            // Called from a download's signal: nothing may escape.
            try {
                if (auto* error = std::get_if<Error>(&bytes)) {
                    answer_ipc(held->get(), std::move(*error));
                    return;
                }
                put_blob_body(*waiting, std::move(std::get<Bytes>(bytes)));
                dispatch(std::move(*waiting));
            } catch (...) {
                answer_ipc(held->get(), Error{errors::kCallFailedInHost});
            }
        });
    } catch (...) {
        answer_ipc(request, Error{errors::kCallFailedInHost});
    }
}

// The endpoint's scheme, once per web context: secure (our page is a secure context) and
// CORS-enabled (our page's requests to it are cross-origin).
void register_ipc_scheme(WebKitWebContext* context) {
    if (g_object_get_data(G_OBJECT(context), kIpcRegisteredKey) != nullptr) return;
    g_object_set_data(G_OBJECT(context), kIpcRegisteredKey, GINT_TO_POINTER(1));
    webkit_web_context_register_uri_scheme(context, kIpcScheme, on_ipc_request, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kIpcScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kIpcScheme);
}

}  // namespace

std::string bridge_script_source() { return with_event_names(scripts::kPageScript); }

void install_bridge(WebKitWebView* view, std::uint64_t webview_id, const Router& router,
                    std::string window_label, BridgeLimits limits) {
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);

    auto* binding = new Binding{&router, webview_id, std::move(window_label), view, limits};
    g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&binding->view));
    g_object_set_data(G_OBJECT(view), kBindingKey, binding);
    register_ipc_scheme(webkit_web_view_get_context(view));
    attach_blob_handover(view, limits.max_bytes);
    const std::string signal = std::string("script-message-with-reply-received::") + kBridgeChannel;
    // Connected before the channel is registered, so no message can arrive unheard.
    g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(on_script_message), binding,
                          release_binding, GConnectFlags(0));
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, kBridgeChannel,
                                                                           kBridgeWorld);

    // Top frame only, and only on the host's own scheme: remote pages and frames never get the
    // bridge. The world's script is added first, so its listener is there for the first call.
    const std::string own_pages = std::string(kAppScheme) + "://*/*";
    const gchar* const allow_list[] = {own_pages.c_str(), nullptr};
    const std::string world_script = with_event_names(scripts::kWorldScript);
    GValuePtr<WebKitUserScript, webkit_user_script_unref> in_world(webkit_user_script_new_for_world(
        world_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, allow_list, nullptr));
    webkit_user_content_manager_add_script(manager, in_world.get());
    const std::string page_script = bridge_script_source();
    GValuePtr<WebKitUserScript, webkit_user_script_unref> in_page(
        webkit_user_script_new(page_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr));
    webkit_user_content_manager_add_script(manager, in_page.get());
}

}  // namespace tamwick
