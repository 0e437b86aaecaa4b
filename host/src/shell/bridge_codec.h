// The command bridge's contract, and its data side (kept apart from the web view so that it
// can be tested): reading a page's call, naming its caller, and wrapping a command's answer.
//
// Two paths, one gate. The page calls window.__TAMWICK_BRIDGE__.invoke(command, args) (the
// scripts are in shell/webkit/bridge.cpp), which makes one JSON text of the call,
// {"command": name, "args": {...}}, and sends it by one of two paths, the second of which may
// bring a Blob's bytes by a road of their own:
//
// - Script messages, for every call that carries no bytes to the host (nearly all of them,
//   reads of response bodies included). The page's script hands the text to the bridge's
//   isolated script world, which alone sees the WebKit script message channel kBridgeChannel
//   and posts [its document's origin, the text] there; the host checks the origin, parses the
//   text here, and the answer goes back through the message's reply, as JSON text again:
//     {"json": value}          a JSON answer (null for "no result")
//     {"bytes": "<base64>"}    a byte answer, which the script turns into a fresh ArrayBuffer
//     an error message         a failure: the script rejects with the plain text
//   Byte values inside a JSON answer travel tagged {"$bytes": "<base64>"}.
// - The IPC endpoint (ipc://localhost/call, a scheme of the host's own that the page's policy
//   lets it reach), for the calls that carry bytes to the host (a request body on its way to
//   the service). The page POSTs the call's JSON, with a byte value replaced by
//   {"$body": length}, then a newline and the bytes raw; IpcCallReader reads that as WebKit
//   hands the body over and puts the bytes, once, where the tag stood. The answer is the
//   request's response: JSON text (application/json), the bytes raw
//   (application/octet-stream), or the failure's text (text/plain). Only a request from our
//   page's origin (the engine sets Origin; no script can) in a view that shows our page is
//   read at all; anything else gets a bare 403 it cannot even read.
//   A byte value that is a Blob (a form with its files, as hostFetch encodes it) comes by a
//   download instead: the page posts the call to the endpoint with the value replaced by
//   {"$blob": "<object URL>", "$size": length} and starts a download of that URL; the engine
//   writes the Blob's bytes straight into a file of the host's (shell/webkit/blob_downloads.h),
//   which the host reads once, deletes, and puts where the tag stood before the call goes on
//   (BlobHandover matches the two, whichever comes first). Only our page's object URLs, from
//   our view, are taken so.
// Every path ends in the same router call, with the same caller: the same capability table,
// the same argument checks, the same answers and errors.
//
// Why bytes travel this way. The script channel carries neither binary values nor, cheaply,
// long lists: as a JSON list of numbers a 5 MB upload cost about 4 s, as tagged base64 inside
// the message several times the web view's own upload (encoded, copied and decoded on both
// sides). Raw through the endpoint it costs about what the web view's own upload of the same
// bytes costs. A form's files are another matter: the web view's own fetch never brings a
// Blob's bytes into the page, while reading them into the page and posting them to the
// endpoint cost about as much again each (and a Blob in a request body never reaches a scheme
// handler: the engine stalls). Written by the engine straight to a file, a 5 MB Blob takes
// about 2 ms, and a 5 MB form upload through the host takes about a third of the web view's
// own. For answers both roads were measured side by side in the real window, with the same
// bare loop (bench/bridge.mjs): 768 KiB frames as base64 message replies (decoded by the
// engine's own Uint8Array.fromBase64) read a 10 MB body about 5% faster than the same frames
// as raw endpoint answers, run after run, so frames take the script channel. A small answer
// needs no read at all: the HTTP send hands the frames already at hand (a small piece and the
// end) back with the response head, and the bridge script keeps them for the page's next
// reads, which see the same frames in the same order. The HTTP plugin still accepts a body as
// a plain JSON list of numbers 0 to 255, or as tagged base64 in a script message, as any
// caller of the command may send one; the bridge itself makes neither.
//
// What the host accepts. Any script in the page can post to the channel or the endpoint, and
// a call is read before the gate judges it, so its size and nesting are bounded first, by a
// scan of the raw text, and decoding never recurses along the input. The size cap follows the
// largest real call: a 100 MiB upload (about 140 MB as base64 in a script message, its own
// size through the endpoint); 160 MiB leaves room for the rest of the call. Real calls nest
// five levels at most (args, clientConfig, headers, a pair); 64 is far above that and far
// below what any copy or walk of the value could not take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/error.h"
#include "shell/command.h"

namespace tamwick {

// The name of the script message channel between the bridge script and the host.
inline constexpr const char* kBridgeChannel = "tamwick";

struct BridgeLimits {
    std::size_t max_bytes = std::size_t{160} << 20;
    std::size_t max_depth = 64;
};

// Refuses a message longer than `limits.max_bytes` or with brackets nested deeper than
// `limits.max_depth` (counted outside strings), without parsing it.
Status check_message_bounds(std::string_view json_text, const BridgeLimits& limits = {});

// A call's body that comes as the download of one of the page's Blobs.
struct BlobBody {
    std::string url;  // the Blob's object URL (is_app_blob_uri)
    std::uint64_t size = 0;
};

struct BridgeCall {
    std::string command;
    Json args;  // as the page sent it; an absent argument object reads as {}
    // At the IPC endpoint: the body still to come as a Blob's download. Its tag stands in the
    // arguments until put_blob_body puts the bytes there.
    std::optional<BlobBody> blob;
};

// Puts the bytes of the call's Blob body where its tag stands, once they have come.
void put_blob_body(BridgeCall& call, Bytes bytes);

// Reads a call as the bridge script posts it, byte arguments decoded, after the bounds check.
// Answers the call, or why the message is not one.
Result<BridgeCall> parse_bridge_message(std::string_view json_text,
                                        const BridgeLimits& limits = {});

// Reads a call that arrives at the IPC endpoint, piece by piece as the web view hands over the
// request's body: the call's JSON text (as parse_bridge_message reads it), and when the call
// carries raw bytes, a newline and exactly as many bytes as its {"$body": length} tag declares.
// The bytes are kept once, in the binary value that replaces the tag. A call carries one body
// at most: raw, or a Blob's ({"$blob": url, "$size": length}, left in place; see `blob`).
class IpcCallReader {
  public:
    explicit IpcCallReader(BridgeLimits limits = {}) : limits_(limits) {}

    // Takes the next piece; once a piece is refused, the reader refuses everything after it.
    Status feed(std::span<const std::uint8_t> piece);
    // The call once the body has ended, or why the body is not one (cut short, too long, ...).
    Result<BridgeCall> finish();

  private:
    Status take_head();
    Status fail(Error error);

    BridgeLimits limits_;
    std::string head_;
    bool head_read_ = false;
    std::optional<BridgeCall> call_;
    Json* slot_ = nullptr;  // the tagged place in call_->args, when there is one
    std::size_t expected_ = 0;
    Bytes bytes_;
    Status failure_;
};

// Who is calling, from the web view's id, its window's label and its current URI. Only a page
// on the host's own scheme is local content.
Caller caller_for_page(std::uint64_t webview_id, std::string window_label, const char* uri);

// A JSON or byte answer as the JSON text the bridge script receives ({"json": ...} or
// {"bytes": ...}). Nothing for an error answer, which travels as the reply's error message.
std::optional<std::string> answer_envelope(const CommandResult& result);

// A JSON answer as text, its byte values tagged {"$bytes": ...} (the IPC endpoint's answer, and
// the inside of the {"json": ...} envelope).
std::string json_answer_text(const Json& json);

}  // namespace tamwick
