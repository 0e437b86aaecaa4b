// The bridge on WebKitGTK: the page-side script, and the script message handler that hands each
// call to the router and its answer back. What travels, and why bytes travel as tagged base64,
// is the contract in shell/bridge_codec.h.
#include "shell/webkit/bridge.h"

#include <glib.h>

#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "app/command_names.h"
#include "app/permissions.h"
#include "core/error_texts.h"
#include "shell/app_scheme.h"
#include "shell/bridge_codec.h"
#include "shell/gobject_ptr.h"
#include "shell/main_thread.h"
#include "shell/router.h"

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
  // Byte arguments (typed arrays, such as a request body) travel as base64 text tagged
  // {"$bytes": ...}, never as a list of numbers (see bridge_codec.h for the cost).
  var bytesAsText = function (key, value) {
    if (ArrayBuffer.isView(value)) {
      return { $bytes: toBase64(new Uint8Array(value.buffer, value.byteOffset, value.byteLength)) };
    }
    if (value instanceof ArrayBuffer) return { $bytes: toBase64(new Uint8Array(value)) };
    return value;
  };
  // The host tags each answer: {json: value} or {bytes: base64}; bytes become a fresh
  // ArrayBuffer here, before the caller sees them.
  var unwrap = function (text) {
    var answer = parse(text);
    if (answer && typeof answer.bytes === 'string') return fromBase64(answer.bytes);
    return answer ? answer.json : undefined;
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

  function invoke(command, args, options) {
    if (args === undefined) args = {};
    var text;
    try {
      // JSON text, made once here: keys whose value is undefined are left out, and what JSON
      // cannot carry fails now, in the page, with a text.
      text = stringify({ command: String(command), args: args }, bytesAsText);
    } catch (failure) {
      return Promise.reject(failureText(failure));
    }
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
        {"@CALL@", kBridgeCallEvent}, {"@ANSWER@", kBridgeAnswerEvent}};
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

void release_binding(gpointer data, GClosure*) {
    auto* binding = static_cast<Binding*>(data);
    if (binding->view != nullptr) {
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

}  // namespace

std::string bridge_script_source() { return with_event_names(kPageScript); }

void install_bridge(WebKitWebView* view, std::uint64_t webview_id, const Router& router,
                    std::string window_label, BridgeLimits limits) {
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);

    auto* binding = new Binding{&router, webview_id, std::move(window_label), view, limits};
    g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&binding->view));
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
