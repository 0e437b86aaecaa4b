#include "plugins/updater/update_download.h"

#include <curl/curl.h>

#include <memory>

#include "core/error_texts.h"
#include "plugins/http/ca_bundle.h"

namespace tamwick::updater {

namespace {

struct Sink {
    Download* answer;
    std::uint64_t limit;
    bool too_large = false;
};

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
        return 0;  // nothing may cross into libcurl
    }
    return length;
}

// A stalled server ends the wait instead of holding the button busy for ever: less than one
// byte a second for this long.
constexpr long kStallSeconds = 60;
constexpr long kMaxRedirects = 5;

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
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    http::require_verified_tls(e, settings.ca_bundle);
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(e, CURLOPT_USERAGENT, settings.user_agent.c_str());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink);

    const CURLcode rc = curl_easy_perform(e);
    if (sink.too_large) return Error{errors::download_too_large(settings.max_bytes)};
    if (rc != CURLE_OK) {
        return Error{errors::download_failed(error_buffer[0] != '\0' ? error_buffer
                                                                     : curl_easy_strerror(rc))};
    }
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &answer.status);
    return answer;
}

}  // namespace tamwick::updater
