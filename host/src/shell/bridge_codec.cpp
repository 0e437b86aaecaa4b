/*
 * Turns the page's messages into BridgeCalls and command results into answer text.
 * parse_bridge_message bounds a message, parses it and decodes its byte arguments; IpcCallReader
 * puts that behind a stream, where a JSON head up to the first newline may be followed by raw
 * bytes that fill a tag in it. Its feed() takes the pieces in order and finish() gives the call
 * out once. A Blob tag stays in the arguments until put_blob_body fills it. On the way back,
 * binary data is written as base64.
 */
#include "shell/bridge_codec.h"

#include <glib.h>

#include <algorithm>
#include <vector>

#include "core/base64.h"
#include "core/error_texts.h"
#include "shell/app_scheme.h"
#include "shell/gobject_ptr.h"

namespace tamwick {

namespace {

// A byte argument arrives as {"$bytes": "<base64>"} and becomes a JSON binary value.
bool is_byte_argument(const Json& value) {
    return value.is_object() && value.size() == 1 && value.contains("$bytes") &&
           value["$bytes"].is_string();
}

// Walks the value with a stack of its own, so the input's depth never becomes the host's.
Status decode_byte_arguments(Json& root) {
    std::vector<Json*> pending{&root};
    while (!pending.empty()) {
        Json* value = pending.back();
        pending.pop_back();
        if (is_byte_argument(*value)) {
            // Decoded into a separate buffer first, because the text lives inside the value that
            // is then replaced. The pointers still in `pending` stay valid: only the value just
            // taken off is overwritten, and its children were not pushed.
            auto bytes = base64_decode((*value)["$bytes"].get_ref<const std::string&>());
            if (!bytes) return Error{errors::kBadByteArgument};
            *value = Json::binary(std::move(*bytes));
        } else if (value->is_object() || value->is_array()) {
            for (auto& item : *value) pending.push_back(&item);
        }
    }
    return std::nullopt;
}

}  // namespace

// Scans the raw text before the parser sees it, so an oversized or deeply nested message is turned
// away before a JSON tree is built. It does not judge syntax: a stray closing bracket is ignored
// and mismatched pairs are left to the parser.
Status check_message_bounds(std::string_view json_text, const BridgeLimits& limits) {
    if (json_text.size() > limits.max_bytes) return Error{errors::call_too_large(limits.max_bytes)};
    std::size_t depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : json_text) {
        // Brackets inside strings don't count, so strings are tracked along with their escapes: in
        // "a\"[" the backslash keeps the quote from ending the string and so the bracket from
        // adding a level.
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limits.max_depth) {
                return Error{errors::call_nested_too_deeply(limits.max_depth)};
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return std::nullopt;
}

Result<BridgeCall> parse_bridge_message(std::string_view json_text, const BridgeLimits& limits) {
    if (auto refused = check_message_bounds(json_text, limits)) return *refused;
    Json message = Json::parse(json_text, nullptr, /*allow_exceptions=*/false);
    if (message.is_discarded()) return Error{errors::kCallNotJson};
    if (!message.is_object()) return Error{errors::kCallNotObject};
    const auto command = message.find("command");
    if (command == message.end() || !command->is_string()) {
        return Error{errors::kCallNamesNoCommand};
    }
    // Without "args" the call gets an empty object; when present they may be any JSON value, as
    // their shape is not checked here.
    BridgeCall call{command->get<std::string>(), Json::object(), std::nullopt};
    // Moved, not copied: a request body can be megabytes.
    if (const auto args = message.find("args"); args != message.end()) {
        call.args = std::move(*args);
    }
    if (auto error = decode_byte_arguments(call.args)) return *error;
    return call;
}

namespace {

// The place of raw bytes in a call read at the IPC endpoint: {"$body": length}.
bool is_body_tag(const Json& value) {
    // A negative or fractional length doesn't match and leaves the object as plain data, unlike a
    // malformed Blob tag, which is refused.
    return value.is_object() && value.size() == 1 && value.contains("$body") &&
           value["$body"].is_number_unsigned();
}

// The place of a Blob's bytes: {"$blob": "<object URL>", "$size": length}. Anything that names
// "$blob" is taken for one, and refused unless it is exactly that.
bool names_blob(const Json& value) { return value.is_object() && value.contains("$blob"); }

std::optional<BlobBody> blob_tag(const Json& value) {
    if (value.size() != 2 || !value["$blob"].is_string() || !value.contains("$size") ||
        !value["$size"].is_number_unsigned()) {
        return std::nullopt;
    }
    BlobBody body{value["$blob"].get<std::string>(), value["$size"].get<std::uint64_t>()};
    if (!is_app_blob_uri(body.url)) return std::nullopt;
    return body;
}

}  // namespace

Status IpcCallReader::fail(Error error) {
    // The failure is kept, so later calls to feed() and finish() repeat it. slot_ points into the
    // call's arguments and is dropped with them; the swaps with empty objects release the memory,
    // which clear() need not do.
    failure_ = error;
    call_.reset();
    slot_ = nullptr;
    Bytes().swap(bytes_);
    std::string().swap(head_);
    return error;
}

Status IpcCallReader::take_head() {
    head_read_ = true;
    auto parsed = parse_bridge_message(head_, limits_);
    std::string().swap(head_);
    if (auto* error = std::get_if<Error>(&parsed)) return fail(std::move(*error));
    call_ = std::move(std::get<BridgeCall>(parsed));
    // Walked with a stack of its own, as the byte arguments are.
    std::vector<Json*> pending{&call_->args};
    while (!pending.empty()) {
        Json* value = pending.back();
        pending.pop_back();
        if (is_body_tag(*value) || names_blob(*value)) {
            // A call has room for one body, so a second tag of either kind is refused.
            if (slot_ != nullptr || call_->blob) return fail(Error{errors::kSecondBodyTag});
            if (is_body_tag(*value)) {
                // Points into call_->args, so call_ must stay in place until finish() has filled
                // the slot.
                slot_ = value;
                continue;
            }
            auto blob = blob_tag(*value);
            if (!blob) return fail(Error{errors::kBadBlobBody});
            if (blob->size > limits_.max_bytes) {
                return fail(Error{errors::call_too_large(limits_.max_bytes)});
            }
            call_->blob = std::move(*blob);
        } else if (value->is_object() || value->is_array()) {
            for (auto& item : *value) pending.push_back(&item);
        }
    }
    if (slot_ == nullptr) return std::nullopt;
    const auto declared = (*slot_)["$body"].get<std::uint64_t>();
    // The declared length is bounded before it is reserved, so a head can't demand more memory
    // than the limit. The bound applies to head and body separately.
    if (declared > limits_.max_bytes) return fail(Error{errors::call_too_large(limits_.max_bytes)});
    expected_ = static_cast<std::size_t>(declared);
    bytes_.reserve(expected_);
    return std::nullopt;
}

Status IpcCallReader::feed(std::span<const std::uint8_t> piece) {
    if (failure_) return failure_;
    if (!head_read_) {
        const auto* begin = reinterpret_cast<const char*>(piece.data());
        const auto newline = std::find(begin, begin + piece.size(), '\n');
        const auto taken = static_cast<std::size_t>(newline - begin);
        if (head_.size() + taken > limits_.max_bytes) {
            return fail(Error{errors::call_too_large(limits_.max_bytes)});
        }
        head_.append(begin, taken);
        if (taken == piece.size()) return std::nullopt;
        if (auto error = take_head()) return error;
        piece = piece.subspan(taken + 1);
    }
    if (piece.empty()) return std::nullopt;
    // bytes_ never grows past expected_, so the subtraction can't wrap: with 10 declared and 7
    // held, 3 more fit and 4 fail. Without a body tag any byte after the newline is refused.
    if (slot_ == nullptr || piece.size() > expected_ - bytes_.size()) {
        return fail(Error{errors::body_longer_than_declared(expected_)});
    }
    bytes_.insert(bytes_.end(), piece.begin(), piece.end());
    return std::nullopt;
}

Result<BridgeCall> IpcCallReader::finish() {
    if (failure_) return *failure_;
    // A message without a body may come without a newline, so its head is read here. If nothing
    // was fed, the empty text fails as not being JSON.
    if (!head_read_) {
        if (auto error = take_head()) return *error;
    }
    if (slot_ != nullptr) {
        if (bytes_.size() != expected_) {
            return *fail(Error{errors::body_cut_short(bytes_.size(), expected_)});
        }
        *slot_ = Json::binary(std::move(bytes_));
        slot_ = nullptr;
    }
    BridgeCall call = std::move(*call_);
    call_.reset();
    // Marks the reader as used up, so a later feed() or finish() gets this error instead of
    // reaching for the call that was moved out.
    failure_ = Error{errors::kCallAlreadyRead};
    return call;
}

void put_blob_body(BridgeCall& call, Bytes bytes) {
    if (!call.blob) return;
    std::vector<Json*> pending{&call.args};
    while (!pending.empty()) {
        Json* value = pending.back();
        pending.pop_back();
        if (names_blob(*value)) {
            *value = Json::binary(std::move(bytes));
            break;
        }
        if (value->is_object() || value->is_array()) {
            for (auto& item : *value) pending.push_back(&item);
        }
    }
    call.blob.reset();
}

Caller caller_for_page(std::uint64_t webview_id, std::string window_label, const char* uri) {
    Caller caller;
    caller.webview_id = webview_id;
    caller.window_label = std::move(window_label);
    // Without a usable URI the caller keeps its id and label, and the origin and local_content
    // stay at their defaults.
    if (uri == nullptr) return caller;
    GUriPtr parsed(g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr));
    if (!parsed) return caller;
    const char* scheme = g_uri_get_scheme(parsed.get());
    const char* host = g_uri_get_host(parsed.get());
    if (scheme != nullptr && host != nullptr) {
        caller.origin = std::string(scheme) + "://" + host;
        if (const int port = g_uri_get_port(parsed.get()); port > 0) {
            caller.origin += ":" + std::to_string(port);
        }
        caller.local_content = g_ascii_strcasecmp(scheme, kAppScheme) == 0;
    }
    return caller;
}

namespace {

bool holds_binary(const Json& root) {
    std::vector<const Json*> pending{&root};
    while (!pending.empty()) {
        const Json* value = pending.back();
        pending.pop_back();
        if (value->is_binary()) return true;
        if (value->is_object() || value->is_array()) {
            for (const auto& item : *value) pending.push_back(&item);
        }
    }
    return false;
}

// Binary values inside a JSON answer (the first body frames of a response head) travel as the
// byte arguments do, tagged {"$bytes": "<base64>"}.
void tag_binary(Json& root) {
    std::vector<Json*> pending{&root};
    while (!pending.empty()) {
        Json* value = pending.back();
        pending.pop_back();
        if (value->is_binary()) {
            *value = Json{{"$bytes", base64_encode(value->get_binary())}};
        } else if (value->is_object() || value->is_array()) {
            for (auto& item : *value) pending.push_back(&item);
        }
    }
}

}  // namespace

std::string json_answer_text(const Json& json) {
    // Texts with broken UTF-8 (from a header, say) are repaired rather than thrown over.
    if (!holds_binary(json)) return json.dump(-1, ' ', false, Json::error_handler_t::replace);
    // The tags are written into a copy because the caller's value is const; an answer without
    // binary values is spared that.
    Json tagged = json;
    tag_binary(tagged);
    return tagged.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<std::string> answer_envelope(const CommandResult& result) {
    if (const Bytes* bytes = std::get_if<Bytes>(&result)) {
        // Made in place: a frame's text is megabytes, and every copy of it counts.
        constexpr std::string_view kOpen = "{\"bytes\":\"";
        constexpr std::string_view kClose = "\"}";
        std::string text;
        // Base64 writes four characters for each started group of three bytes: 5 bytes give (5 +
        // 2) / 3 * 4 = 8.
        text.reserve(kOpen.size() + (bytes->size() + 2) / 3 * 4 + 1 + kClose.size());
        text.append(kOpen);
        base64_append(text, *bytes);
        text.append(kClose);
        return text;
    }
    if (const Json* json = std::get_if<Json>(&result)) {
        return "{\"json\":" + json_answer_text(*json) + "}";
    }
    // Neither bytes nor JSON: there is no envelope, and the caller has to deal with the result
    // itself.
    return std::nullopt;
}

}  // namespace tamwick
