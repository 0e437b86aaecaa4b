// One request on its way: its configuration, the current hop (one libcurl easy handle with its
// options, header and body callbacks), the head of that hop and the body not read yet. The
// engine owns every Transfer and touches it on its loop thread only.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "plugins/http/request_config.h"
#include "shell/command.h"

namespace tamwick::http {

class CookieJar;
class TrustStore;

// A body the page has not read yet is held up to this much; beyond it the transfer pauses.
// Large enough that a fast answer keeps flowing while the page takes the frame before, small
// enough that a page that reads slowly pins little memory.
inline constexpr std::size_t kHighWater = 4 * 1024 * 1024;

enum class Phase {
    kConfigured,  // kept, not sent
    kSending,     // hops under way, head not answered
    kBody,        // head answered, body being read
    kDetached,    // ended or cancelled: callbacks discard what still arrives
};

bool is_redirect_status(long status);
// Answers that carry no body whatever their headers say.
bool is_no_body_status(long status);
// The content encodings asked for and decoded: what the web needs, of what libcurl has.
const std::string& accepted_encodings();

struct Transfer {
    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer();

    // A fresh easy handle for the hop to `url`, set up from the request. A fresh one per hop:
    // curl_easy_reset leaks the cookie-file setting, and the connections live in the multi
    // handle anyway. False when libcurl cannot make one.
    // Verifies against `trust` when given, else against `ca_bundle` (or libcurl's own store).
    bool configure_hop(CURLSH* share, const std::string& ca_bundle, const TrustStore* trust);
    void reset_hop();
    bool has_location() const;
    // libcurl's error for `code`, with the detail of the error buffer when there is one.
    std::string error_text(CURLcode code) const;

    std::uint64_t view = 0;
    std::uint64_t rid = 0;
    std::uint64_t bid = 0;
    RequestConfig request;
    std::string url;  // of the current hop
    long hops = 0;
    Phase phase = Phase::kConfigured;
    Reply send_reply;
    bool first_frames = false;  // the head carries the frames at hand
    Reply read_reply;
    CookieJar* cookies = nullptr;  // told when a head may have set cookies
    std::uint64_t max_body = 0;    // decoded bytes one hop may bring
    // Since when nobody asked for it: configured, head answered or last piece read.
    std::chrono::steady_clock::time_point idle_since;

    CURL* easy = nullptr;
    curl_slist* header_list = nullptr;
    char error_buffer[CURL_ERROR_SIZE] = {};

    // The head of the current hop.
    long status = 0;
    std::string reason;
    HeaderList head;
    bool head_final = false;
    bool redirecting = false;
    bool no_body = false;

    std::string buffer;          // received, not read yet
    std::uint64_t received = 0;  // decoded bytes of this hop, read or not
    bool paused = false;
    bool done = false;
    std::string error;  // why the transfer failed; empty when it did not (may be set by the
                        // callbacks before they stop the transfer)
};

}  // namespace tamwick::http
