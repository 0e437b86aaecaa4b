// A call posted to the IPC endpoint, read piece by piece as the web view hands over its body.
// Beyond "no crash": the pieces the body arrives in never change the outcome, a call that is
// read keeps no body tag and holds exactly the bytes its tag declared, a Blob body stays tagged
// once until its bytes are put in its place, and a refusal says why.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "fuzz_check.h"
#include "shell/bridge_codec.h"

namespace {

using namespace tamwick;

// A small cap, so that the size refusals are reached by small inputs too.
constexpr BridgeLimits kLimits{4096, 16};

Result<BridgeCall> read_in_pieces(std::span<const std::uint8_t> body, std::size_t piece) {
    IpcCallReader reader(kLimits);
    while (!body.empty()) {
        const std::size_t n = std::min(piece, body.size());
        if (auto refused = reader.feed(body.first(n))) {
            // Once refused, the reader stays refused, with the same reason.
            const auto finished = reader.finish();
            FUZZ_CHECK(std::holds_alternative<Error>(finished));
            FUZZ_CHECK(std::get<Error>(finished).message == refused->message);
            return *refused;
        }
        body = body.subspan(n);
    }
    return reader.finish();
}

// Counts the body tags, Blob tags and byte values left in a call's arguments.
void census(const Json& root, int& tags, int& blob_tags, std::size_t& binary_bytes) {
    std::vector<const Json*> pending{&root};
    while (!pending.empty()) {
        const Json* value = pending.back();
        pending.pop_back();
        if (value->is_binary()) binary_bytes += value->get_binary().size();
        if (value->is_object() && value->contains("$body") && value->size() == 1 &&
            (*value)["$body"].is_number_unsigned()) {
            ++tags;
        }
        if (value->is_object() && value->contains("$blob")) ++blob_tags;
        if (value->is_object() || value->is_array()) {
            for (const auto& item : *value) pending.push_back(&item);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the piece size; the rest is the body.
    const std::size_t piece = std::size_t{data[0]} + 1;
    const std::span<const std::uint8_t> body(data + 1, size - 1);

    const auto whole = read_in_pieces(body, body.size() + 1);
    const auto pieces = read_in_pieces(body, piece);
    FUZZ_CHECK(whole.index() == pieces.index());
    if (const auto* error = std::get_if<Error>(&whole)) {
        FUZZ_CHECK(!error->message.empty());
        FUZZ_CHECK(std::get<Error>(pieces).message == error->message);
        return 0;
    }
    const BridgeCall& call = std::get<BridgeCall>(whole);
    FUZZ_CHECK(call.command == std::get<BridgeCall>(pieces).command);
    FUZZ_CHECK(call.args == std::get<BridgeCall>(pieces).args);

    // The bytes after the head are all in the call, in place of its one tag.
    const auto newline = std::find(body.begin(), body.end(), std::uint8_t{'\n'});
    const std::size_t after_head =
        newline == body.end() ? 0 : static_cast<std::size_t>(body.end() - newline - 1);
    int tags = 0;
    int blob_tags = 0;
    std::size_t binary_bytes = 0;
    census(call.args, tags, blob_tags, binary_bytes);
    FUZZ_CHECK(tags == 0);
    FUZZ_CHECK(binary_bytes >= after_head);
    // A Blob body is left tagged, once, with nothing after the head; its bytes come later.
    FUZZ_CHECK(blob_tags == (call.blob ? 1 : 0));
    if (call.blob) {
        FUZZ_CHECK(after_head == 0);
        FUZZ_CHECK(call.blob->size <= kLimits.max_bytes);
        BridgeCall filled = call;
        put_blob_body(filled, Bytes(static_cast<std::size_t>(call.blob->size), 7));
        int left = 0;
        int blob_left = 0;
        std::size_t put = 0;
        census(filled.args, left, blob_left, put);
        FUZZ_CHECK(!filled.blob && blob_left == 0 && put >= call.blob->size);
    }
    return 0;
}
