/*
 * Sets up a libcurl easy handle for one hop of a request and collects what comes back in the
 * Transfer. Header lines pass through on_header until a blank line, where end_of_header_block
 * refuses the answer, marks a redirect or declares the head final; on_body then buffers or
 * discards the body according to those flags. The callbacks share their state through the
 * Transfer, whose address libcurl holds. The engine calls reset_hop before configure_hop, and
 * afterwards reads head_final, redirecting and error to choose the next step.
 */
#include "plugins/http/transfer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/error_texts.h"
#include "plugins/http/ca_bundle.h"
#include "plugins/http/cookie_jar.h"

namespace tamwick::http {

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// The first match wins, and `name` must be given in lower case, since only the key is lowered. An
// absent header and an empty one both answer "".
std::string header_value(const HeaderList& head, std::string_view name) {
    for (const auto& [key, value] : head) {
        if (lower(key) == name) return value;
    }
    return {};
}

// Why a head is refused before its body is taken: a declared length over the limit, or an
// encoding the client did not ask for (libcurl would decode any it has, zstd included).
std::string refusal_of(const Transfer& t) {
    // A HEAD or 304 answer may declare the length of a body it does not bring, so that length must
    // not refuse it.
    const bool bodiless = is_no_body_status(t.status) || t.request.method == "HEAD";
    const std::string length = bodiless ? std::string() : header_value(t.head, "content-length");
    if (!length.empty()) {
        char* end = nullptr;
        errno = 0;
        const unsigned long long declared = std::strtoull(length.c_str(), &end, 10);
        // A length too big for the type is refused outright. One with trailing text, such as "12,
        // 12", is not compared here; on_body still counts the bytes that arrive.
        if (errno == ERANGE || (end != nullptr && *end == '\0' && declared > t.max_body)) {
            return errors::body_too_large(t.max_body);
        }
    }
    const std::string encoding = header_value(t.head, "content-encoding");
    std::string_view rest = encoding;
    // Takes one comma-separated name per turn: "gzip, zstd" passes gzip, then is refused at zstd
    // with the whole header value in the error.
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        const std::string name = lower(trim(rest.substr(0, comma)));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        if (name.empty() || name == "identity") continue;
        const bool accepted = name == "gzip" || name == "x-gzip" || name == "deflate" ||
                              (name == "br" && accepted_encodings().ends_with("br"));
        if (!accepted) return errors::unsupported_content_encoding(encoding);
    }
    return {};
}

// False stops the transfer; `t.error` then says why.
bool end_of_header_block(Transfer& t) {
    // Comes before the returns below, so interim, redirect and refused heads are reported to the
    // jar too.
    if (t.cookies != nullptr) t.cookies->touch();
    if (t.status < 200) return true;  // an interim answer; the real head follows
    if (std::string refused = refusal_of(t); !refused.empty()) {
        t.error = std::move(refused);
        return false;
    }
    // With max_redirections at 0, or without a Location, a redirect status falls through and
    // becomes the answer itself. Otherwise head_final stays false, which makes on_body discard
    // this hop's body.
    if (is_redirect_status(t.status) && t.has_location() && t.request.max_redirections > 0) {
        t.redirecting = true;
        return true;
    }
    t.head_final = true;
    t.no_body = is_no_body_status(t.status) || t.request.method == "HEAD";
    return true;
}

// libcurl hands every header line of every hop here, status lines included.
size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t length = size * count;
    try {
        if (t.head_final) return length;  // trailers
        std::string_view line(data, length);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        if (line.starts_with("HTTP/")) {
            // Every status line starts a new head, so the headers of an interim answer do not mix
            // with those of the real one.
            t.head.clear();
            t.redirecting = false;
            const auto code_start = line.find(' ');
            t.status = 0;
            t.reason.clear();
            if (code_start != std::string_view::npos) {
                const auto rest = line.substr(code_start + 1);
                const auto code_end = rest.find(' ');
                // "HTTP/1.1 404 Not Found" gives 404 and "Not Found"; "HTTP/2 200" gives 200 and
                // an empty reason, which the engine replaces with canonical_reason.
                t.status = std::strtol(std::string(rest.substr(0, code_end)).c_str(), nullptr, 10);
                if (code_end != std::string_view::npos) t.reason = trim(rest.substr(code_end + 1));
            }
        } else if (line.empty()) {
            // A count other than `length` makes libcurl fail the transfer; the engine then prefers
            // t.error to libcurl's own text.
            if (!end_of_header_block(t)) return 0;
        } else if ((line[0] == ' ' || line[0] == '\t') && !t.head.empty()) {
            t.head.back().second += " " + trim(line);  // a folded continuation line
        } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
            t.head.emplace_back(std::string(line.substr(0, colon)), trim(line.substr(colon + 1)));
        }
        return length;
    } catch (...) {
        return 0;  // aborts the transfer; no exception may cross into libcurl
    }
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t length = size * count;
    const bool discarded = !t.head_final || t.no_body || t.phase == Phase::kDetached;
    // Tested before the piece is counted, because libcurl delivers it again after the pause and it
    // would count twice. The buffer can pass kHighWater by part of one piece, as the test looks
    // only at what is already held.
    if (!discarded && t.buffer.size() >= kHighWater) {
        t.paused = true;
        return CURL_WRITEFUNC_PAUSE;  // libcurl keeps this piece and offers it again on resume
    }
    // Decoded bytes, discarded ones too: a redirect's endless body must end as well.
    t.received += length;
    if (t.received > t.max_body) {
        t.error = errors::body_too_large(t.max_body);
        std::string().swap(t.buffer);  // the answer is refused whole, and its memory goes now
        return 0;
    }
    if (discarded) return length;
    try {
        t.buffer.append(data, length);
    } catch (...) {
        return 0;
    }
    return length;
}

// The options of one hop. Verification stays on whatever the request says.
bool configure(Transfer& t, CURLSH* share, const std::string& ca_bundle) {
    // The old handle must have left the multi handle by now; the engine detaches it before
    // following a redirect. It goes before the header list it points to.
    if (t.easy != nullptr) curl_easy_cleanup(t.easy);
    t.easy = curl_easy_init();
    if (t.easy == nullptr) return false;
    if (t.header_list != nullptr) {
        curl_slist_free_all(t.header_list);
        t.header_list = nullptr;
    }
    const RequestConfig& r = t.request;
    bool has_content_type = false;
    for (const auto& [name, value] : r.headers) {
        if (lower(name) == "content-type") has_content_type = true;
        // "Name:" alone would tell libcurl to drop the header; "Name;" sends it empty.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        // On failure curl_slist_append answers null and leaves the old list intact, so
        // t.header_list still owns it and the destructor frees it.
        curl_slist* next = curl_slist_append(t.header_list, line.c_str());
        if (next == nullptr) return false;
        t.header_list = next;
    }
    // A name with nothing after the colon removes a header libcurl would add; without this one,
    // larger bodies could wait for a "100 Continue".
    std::vector<std::string> suppressed = {"Expect:"};
    // libcurl would label a body as a form on its own; only the page's type goes out.
    if (!has_content_type) suppressed.emplace_back("Content-Type:");
    for (const auto& line : suppressed) {
        curl_slist* next = curl_slist_append(t.header_list, line.c_str());
        if (next == nullptr) return false;
        t.header_list = next;
    }

    CURL* e = t.easy;
    curl_easy_setopt(e, CURLOPT_URL, t.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);  // followed here, each hop held to the scope
    require_verified_tls(e, ca_bundle);
    curl_easy_setopt(e, CURLOPT_SHARE, share);
    curl_easy_setopt(e, CURLOPT_COOKIEFILE, "");  // the cookie engine, on the shared store
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.error_buffer);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, accepted_encodings().c_str());
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
    // libcurl keeps the pointer, not a copy, so the list has to live as long as the handle uses
    // it.
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.header_list);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    if (r.connect_timeout_ms) curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, *r.connect_timeout_ms);

    if (r.method == "GET") {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (r.method == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else {
        // CUSTOMREQUEST changes only the method word. A DELETE without a body therefore sends
        // none, while a POST without one still goes out with length 0.
        if (r.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
        if (r.body || r.method == "POST") {
            static const char kEmpty[] = "";
            // Must not be null: libcurl would then ask its read callback for the body.
            const char* data =
                r.body && !r.body->empty() ? reinterpret_cast<const char*>(r.body->data()) : kEmpty;
            const curl_off_t size = r.body ? static_cast<curl_off_t>(r.body->size()) : 0;
            // The explicit size lets a body contain zero bytes; libcurl would otherwise measure it
            // with strlen. The data is not copied, so request.body must stay unchanged while the
            // hop runs.
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, size);
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, data);
        }
    }
    return true;
}

}  // namespace

bool is_redirect_status(long status) {
    // 300 and 304 are left out, so they reach the page as answers even with a Location.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool is_no_body_status(long status) {
    return status == 101 || status == 103 || status == 204 || status == 205 || status == 304;
}

const std::string& accepted_encodings() {
    static const std::string list = [] {
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        const bool brotli = info != nullptr && (info->features & CURL_VERSION_BROTLI) != 0;
        // "br" has to stay last, as refusal_of recognises Brotli support by the end of this
        // string.
        return std::string(brotli ? "gzip, deflate, br" : "gzip, deflate");
    }();
    return list;
}

Transfer::~Transfer() {
    if (header_list != nullptr) curl_slist_free_all(header_list);
    if (easy != nullptr) curl_easy_cleanup(easy);
}

bool Transfer::configure_hop(CURLSH* share, const std::string& ca_bundle) {
    return configure(*this, share, ca_bundle);
}

// Clears only what belongs to a hop; url, hops, phase and the held replies carry over. Zeroing
// `received` gives each hop the full max_body. The easy handle and header list are left for
// configure to replace.
void Transfer::reset_hop() {
    status = 0;
    reason.clear();
    head.clear();
    head_final = redirecting = no_body = paused = done = false;
    buffer.clear();
    received = 0;
    error.clear();
    error_buffer[0] = '\0';
}

bool Transfer::has_location() const {
    return std::any_of(head.begin(), head.end(),
                       [](const auto& h) { return lower(h.first) == "location"; });
}

std::string Transfer::error_text(CURLcode code) const {
    // libcurl does not fill the buffer for every failure, hence the general text as a fallback.
    if (error_buffer[0] != '\0') return error_buffer;
    return curl_easy_strerror(code);
}

}  // namespace tamwick::http
