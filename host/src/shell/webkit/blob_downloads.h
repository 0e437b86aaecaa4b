// How a Blob body reaches the host (shell/bridge_codec.h): the page starts a download of the
// Blob's object URL, the engine writes the bytes straight into a private folder of the host's,
// and the host reads them once, deletes the file and hands them to the call waiting for them
// (shell/blob_handover.h). The engine's own reading of the Blob costs a few milliseconds for
// megabytes; reading it into the page and posting it to the host would cost tens.
//
// Only a download from a view with a handover, of one of our page's object URLs, is taken;
// other downloads are left to the engine.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>

#include "shell/blob_handover.h"
#include "shell/bridge_codec.h"

namespace tamwick {

// Gives `view` a handover (it lives as long as the view) and watches the downloads of its web
// context. A Blob body is `max_bytes` long at most.
void attach_blob_handover(WebKitWebView* view, std::uint64_t max_bytes);

// Hands `deliver` the bytes of `body` once its download has come, or why they will not; at
// once with an error when the view has no handover.
void await_blob_body(WebKitWebView* view, const BlobBody& body, BlobHandover::Delivery deliver);

}  // namespace tamwick
