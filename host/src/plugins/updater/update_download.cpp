/*
 * Runs one blocking HTTPS GET through libcurl and collects the answer in memory. While
 * curl_easy_perform runs, libcurl calls back into two objects on this function's stack: Sink takes
 * the body and enforces the size limit, and Pace watches time and speed. A callback can stop the
 * transfer only through its return value, so each limit also leaves its reason in its object.
 * After the transfer those reasons are read before libcurl's own result code, which would only say
 * that a callback stopped it.
 */
#include "plugins/updater/update_download.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "core/error_texts.h"
#include "plugins/http/ca_bundle.h"

namespace tamwick::updater {

namespace {

// Shared between download() and on_body through a plain pointer, so the Download it points to must
// outlive the transfer.
struct Sink {
    Download* answer;
    std::uint64_t limit;
    bool too_large = false;
};

// Returning anything but the full length makes libcurl fail the transfer. A body of exactly
// `limit` bytes is still accepted; the check comes before the insert, so the buffer never grows
// past the limit.
size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& sink = *static_cast<Sink*>(user);
    const size_t length = size * count;
    if (sink.answer->body.size() + length > sink.limit) {
        sink.too_large = true;
        return 0;
    }
    try {
        sink.answer->body.insert(sink.answer->body.end(), data, data + length);
    } catch (...) {
        // too_large stays false here, so running out of memory is reported as an ordinary failed
        // transfer.
        return 0;  // nothing may cross into libcurl
    }
    return length;
}

constexpr long kMaxRedirects = 5;

using Clock = std::chrono::steady_clock;

// Watches a transfer's pace from libcurl's progress calls: past the time limit, or fewer bytes
// than the minimum speed asks for over a window, ends it. Those calls come at least about once
// a second, data or not.
struct Pace {
    explicit Pace(const TransferLimits& chosen) : limits(chosen) {}

    TransferLimits limits;
    Clock::time_point started = Clock::now();
    Clock::time_point window_start = started;
    curl_off_t window_bytes = 0;  // received when the window began
    std::optional<std::string> ended;

    // Takes the running total of received bytes, not the amount since the last call. The time
    // limit is tested first, so it gives the reason when both limits are passed at once.
    bool keeps_going(curl_off_t received) {
        const auto now = Clock::now();
        if (now - started >= limits.max_duration) {
            ended =
                errors::download_too_long(static_cast<std::uint64_t>(limits.max_duration.count()));
            return false;
        }
        const auto window = now - window_start;
        if (window < limits.speed_window) return true;
        // The bytes this window should have brought, at the minimum speed.
        const double seconds = std::chrono::duration<double>(window).count();
        // The real length of the window counts, since a call can come late: at 4096 bytes per
        // second, a window of 30 s needs 122880 bytes and one of 31 s needs 126976.
        if (static_cast<double>(received - window_bytes) <
            seconds * static_cast<double>(limits.min_bytes_per_second)) {
            ended =
                errors::download_too_slow(limits.min_bytes_per_second,
                                          static_cast<std::uint64_t>(limits.speed_window.count()));
            return false;
        }
        // Each window starts afresh, so a fast beginning cannot make up for a later stall.
        window_start = now;
        window_bytes = received;
        return true;
    }
};

// A nonzero answer tells libcurl to abort the transfer.
int on_progress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    return static_cast<Pace*>(user)->keeps_going(received) ? 0 : 1;
}

}  // namespace

Result<Download> download(const std::string& url, const std::string& accept,
                          const DownloadSettings& settings) {
    std::unique_ptr<CURL, void (*)(CURL*)> easy(curl_easy_init(), curl_easy_cleanup);
    if (!easy) return Error{errors::download_failed("cannot set up the request")};
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(
        curl_slist_append(nullptr, ("Accept: " + accept).c_str()), curl_slist_free_all);
    if (!headers) return Error{errors::download_failed("cannot set up the request")};

    Download answer;
    Sink sink{&answer, settings.max_bytes};
    char error_buffer[CURL_ERROR_SIZE] = {};
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
    // Redirect targets have a protocol list of their own; this keeps a redirect from leading to
    // plain http.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    http::require_verified_tls(e, settings.ca_bundle);
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(e, CURLOPT_USERAGENT, settings.user_agent.c_str());
    // Keeps libcurl from using signals for its timeouts, which would affect the whole process when
    // this runs on a worker thread.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // The clock starts with this object, so it is made just before the transfer.
    Pace pace(settings.limits);
    // Progress calls are off by default; without this, on_progress would never run and the speed
    // limit would not apply.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &pace);
    // A backstop for the time limit, should the progress calls not come.
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(settings.limits.max_duration.count()));
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink);

    const CURLcode rc = curl_easy_perform(e);
    if (sink.too_large) return Error{errors::download_too_large(settings.max_bytes)};
    if (pace.ended) return Error{errors::download_failed(*pace.ended)};
    // libcurl uses this code for other timeouts too, such as connecting, so the elapsed time
    // decides whether the overall limit is the reason to report.
    if (rc == CURLE_OPERATION_TIMEDOUT &&
        Clock::now() - pace.started >= settings.limits.max_duration) {
        return Error{errors::download_failed(errors::download_too_long(
            static_cast<std::uint64_t>(settings.limits.max_duration.count())))};
    }
    if (rc != CURLE_OK) {
        return Error{errors::download_failed(error_buffer[0] != '\0' ? error_buffer
                                                                     : curl_easy_strerror(rc))};
    }
    // HTTP errors arrive here as well: a 404 is returned with its status and body, and the caller
    // must look at the status.
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &answer.status);
    return answer;
}

}  // namespace tamwick::updater
