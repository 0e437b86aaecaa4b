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

#include "app/command_names.h"
#include "app/permissions.h"
#include "core/error_texts.h"
#include "shell/app_scheme.h"
#include "shell/bridge_codec.h"
#include "shell/gobject_ptr.h"
#include "shell/main_thread.h"
#include "shell/router.h"
#include "shell/webkit/blob_downloads.h"

namespace tamwick {

namespace {

// The bridge lives in two script worlds. The message channel is registered in an isolated
// world of its own, so no script of the page's world, and no other frame, ever sees it; our
// world's script runs in the top frame of our own pages only, posts each call with the real
// origin of its document, and carries calls and answers between the page's world and the host
// as DOM events whose details are texts (the one kind of value both worlds read alike).
//
// The world's side. Captures the channel before anything else can run in the document.
constexpr const char kWorldScript[] = R"JS((function () {
  'use strict';
  if (window.top !== window) return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.tamwick;
  if (!channel || typeof channel.postMessage !== 'function') return;
  var post = channel.postMessage.bind(channel);
  var origin = location.origin;
  var failureText = function (failure) {
    return failure && typeof failure.message === 'string' ? failure.message : String(failure);
  };
  var answer = function (id, ok, text) {
    document.dispatchEvent(new CustomEvent('@ANSWER@', { detail: id + ':' + (ok ? '1' : '0') + ':' + text }));
  };
  document.addEventListener('@CALL@', function (event) {
    var detail = event.detail;
    if (typeof detail !== 'string') return;
    var colon = detail.indexOf(':');
    if (colon < 1) return;
    event.preventDefault();  // tells the page's side that the call was taken
    var id = detail.slice(0, colon);
    var call = detail.slice(colon + 1);
    var sent;
    try {
      sent = post([origin, call]);
    } catch (failure) {
      answer(id, false, failureText(failure));
      return;
    }
    Promise.resolve(sent).then(function (envelope) { answer(id, true, String(envelope)); },
                               function (failure) { answer(id, false, failureText(failure)); });
  });
})();
)JS";

// The page's side: the marker and the bridge object. Captures what it uses before the
// document's own script runs, so a page cannot swap it later; the bridge object and the marker
// are frozen and cannot be redefined. Failures reach the page as the command's plain error
// text.
//
// The link-click part hands links that would open a new window (target "_blank", or Ctrl or
// Shift held) with a web, mail or telephone address to the system's handler. It listens on the
// window in the bubbling phase, so the page's own handlers have had their say (a page that
// handled the click itself has prevented its default).
constexpr const char kPageScript[] = R"JS((function () {
  'use strict';
  if (window.top !== window) return;
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var CallEvent = CustomEvent;
  var dispatch = EventTarget.prototype.dispatchEvent.bind(document);
  var failureText = function (failure) {
    return failure && typeof failure.message === 'string' ? failure.message : String(failure);
  };
  var fromBase64 = typeof Uint8Array.fromBase64 === 'function'
    ? function (text) { return Uint8Array.fromBase64(text).buffer; }
    : function (text) {
        var binary = atob(text);
        var bytes = new Uint8Array(binary.length);
        for (var i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
        return bytes.buffer;
      };
  var toBase64 = typeof Uint8Array.prototype.toBase64 === 'function'
    ? function (bytes) { return bytes.toBase64(); }
    : function (bytes) {
        var binary = '';
        for (var i = 0; i < bytes.length; i += 0x8000) {
          binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        }
        return btoa(binary);
      };
  // A byte value as a view of its bytes; null for anything else.
  var bytesOf = function (value) {
    if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
    if (value instanceof ArrayBuffer) return new Uint8Array(value);
    return null;
  };
  // The host tags each answer: {json: value} or {bytes: base64}; bytes become a fresh
  // ArrayBuffer here, before the caller sees them. A byte answer is cut out of its text as it
  // stands (base64 needs no unescaping), and byte values inside a JSON answer arrive tagged
  // {"$bytes": base64}, as byte arguments travel.
  var bytesPrefix = '{"bytes":"';
  var revive = function (key, value) {
    if (value && typeof value === 'object' && typeof value.$bytes === 'string' &&
        Object.keys(value).length === 1) {
      return fromBase64(value.$bytes);
    }
    return value;
  };
  var unwrap = function (text) {
    if (text.lastIndexOf(bytesPrefix, 0) === 0) return fromBase64(text.slice(bytesPrefix.length, -2));
    var answer = text.indexOf('"$bytes"') >= 0 ? parse(text, revive) : parse(text);
    return answer ? answer.json : undefined;
  };

  // A call that carries bytes (a request body) goes to the IPC endpoint with its bytes raw:
  // the call's JSON, the byte value replaced by {"$body": length}, a newline, and the bytes.
  // The answer's content type says what it is: JSON, bytes, or the failure's text.
  var ipcFetch = typeof fetch === 'function' ? fetch.bind(window) : null;
  var encodeText = TextEncoder.prototype.encode.bind(new TextEncoder());
  var postToEndpoint = function (text, bytes) {
    var body = text;
    if (bytes !== null) {
      var head = encodeText(text);
      body = new Uint8Array(head.length + 1 + bytes.length);
      body.set(head);
      body[head.length] = 10;
      body.set(bytes, head.length + 1);
    }
    return ipcFetch('@IPC_URL@', { method: 'POST', body: body, cache: 'no-store' })
      .then(function (response) {
        var type = response.headers.get('content-type') || '';
        if (type.lastIndexOf('application/octet-stream', 0) === 0) return response.arrayBuffer();
        if (type.lastIndexOf('application/json', 0) === 0) {
          return response.text().then(function (json) {
            return json.indexOf('"$bytes"') >= 0 ? parse(json, revive) : parse(json);
          });
        }
        return response.text().then(function (failure) { throw failure; });
      })
      .catch(function (failure) { throw typeof failure === 'string' ? failure : failureText(failure); });
  };

  // A Blob (an encoded form, with its files) travels as a download of its object URL: the engine
  // writes its bytes straight to the host, which never brings them into the page. The call goes
  // to the endpoint with the Blob replaced by {"$blob": url, "$size": length}, the download
  // starts from a link of our own, and the URL is let go once the call is answered.
  var BlobType = typeof Blob === 'function' ? Blob : null;
  var objectUrlOf = URL.createObjectURL.bind(URL);
  var releaseObjectUrl = URL.revokeObjectURL.bind(URL);
  var makeElement = Document.prototype.createElement.bind(document);
  var setAttribute = Element.prototype.setAttribute;
  var clickElement = HTMLElement.prototype.click;
  var handOver = function (url) {
    var link = makeElement('a');
    setAttribute.call(link, 'href', url);
    setAttribute.call(link, 'download', '');
    clickElement.call(link);
  };

  var waiting = new Map();
  var nextId = 1;
  document.addEventListener('@ANSWER@', function (event) {
    var detail = event.detail;
    if (typeof detail !== 'string') return;
    var colon = detail.indexOf(':');
    var id = Number(detail.slice(0, colon));
    var call = waiting.get(id);
    if (!call) return;
    waiting.delete(id);
    var text = detail.slice(colon + 3);
    if (detail.charAt(colon + 1) !== '1') { call.reject(text); return; }
    try { call.resolve(unwrap(text)); } catch (failure) { call.reject(failureText(failure)); }
  });

  // Read-ahead of response bodies: the host's HTTP send is asked for the body frames already at
  // hand, which come back with the head and are kept here, under the body id, for the reads
  // that follow; the page sees the same head and the same frames in the same order, with fewer
  // round trips (a small answer needs none after its head).
  var sendCommand = 'plugin:http|fetch_send';
  var readCommand = 'plugin:http|fetch_read_body';
  var cancelBodyCommand = 'plugin:http|fetch_cancel_body';
  var readAhead = new Map();
  var keepFrames = function (head) {
    if (head && typeof head === 'object' && Array.isArray(head.frames)) {
      if (head.frames.length > 0) readAhead.set(head.rid, head.frames);
      delete head.frames;
    }
    return head;
  };

  function invoke(command, args, options) {
    if (args === undefined) args = {};
    command = String(command);
    var keyed = args !== null && typeof args === 'object';
    if (command === readCommand && keyed && readAhead.has(args.rid)) {
      var frames = readAhead.get(args.rid);
      var frame = frames.shift();
      if (frames.length === 0) readAhead.delete(args.rid);
      return Promise.resolve(frame);
    }
    if (command === cancelBodyCommand && keyed) readAhead.delete(args.rid);
    var sending = command === sendCommand && keyed;
    if (sending) args = Object.assign({}, args, { firstFrames: true });
    var answer = invokeOnce(command, args);
    return sending ? answer.then(keepFrames) : answer;
  }

  function invokeOnce(command, args) {
    var text;
    var raw = null;
    var blobUrl = null;
    try {
      // JSON text, made once here: keys whose value is undefined are left out, and what JSON
      // cannot carry fails now, in the page, with a text. The first byte value travels raw
      // through the IPC endpoint; any further one (no command takes two) as tagged base64. A
      // Blob is handed over (above), and only as the call's one body.
      text = stringify({ command: command, args: args }, function (key, value) {
        if (BlobType !== null && value instanceof BlobType) {
          if (!ipcFetch || raw !== null || blobUrl !== null) {
            throw new TypeError('a call carries one byte body at most');
          }
          blobUrl = objectUrlOf(value);
          return { $blob: blobUrl, $size: value.size };
        }
        var bytes = bytesOf(value);
        if (!bytes) return value;
        if (raw === null && ipcFetch) {
          raw = bytes;
          return { $body: bytes.length };
        }
        return { $bytes: toBase64(bytes) };
      });
    } catch (failure) {
      if (blobUrl !== null) releaseObjectUrl(blobUrl);
      return Promise.reject(failureText(failure));
    }
    if (blobUrl !== null) {
      var url = blobUrl;
      var answered = postToEndpoint(text, raw);
      handOver(url);
      return answered.then(function (value) { releaseObjectUrl(url); return value; },
                           function (failure) { releaseObjectUrl(url); throw failure; });
    }
    if (raw !== null) return postToEndpoint(text, raw);
    var id = nextId++;
    return new Promise(function (resolve, reject) {
      waiting.set(id, { resolve: resolve, reject: reject });
      var event = new CallEvent('@CALL@', { detail: id + ':' + text, cancelable: true });
      if (dispatch(event)) {
        waiting.delete(id);
        reject('the host bridge is not available');
      }
    });
  }

  var fixed = { writable: false, configurable: false, enumerable: false };
  Object.defineProperty(window, '__TAMWICK_HOST__', Object.assign({ value: true }, fixed));
  Object.defineProperty(window, '__TAMWICK_BRIDGE__',
                        Object.assign({ value: Object.freeze({ invoke: invoke }) }, fixed));

  var externalProtocols = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var path = typeof event.composedPath === 'function' ? event.composedPath() : [];
    var link = null;
    for (var i = 0; i < path.length; i++) {
      var node = path[i];
      if (node instanceof Node && node.nodeName.toUpperCase() === 'A') { link = node; break; }
    }
    if (!link || typeof link.href !== 'string' || !link.href) return;
    if (!(link.target === '_blank' || event.ctrlKey || event.shiftKey)) return;
    var url;
    try { url = new URL(link.href); } catch (failure) { return; }
    if (externalProtocols.indexOf(url.protocol) < 0) return;
    event.preventDefault();
    invoke('plugin:opener|open_url', { url: url.href }).catch(function () {});
  });
})();
)JS";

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

std::string bridge_script_source() { return with_event_names(kPageScript); }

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
    const std::string world_script = with_event_names(kWorldScript);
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
