#include "plugins/http/transfer_engine.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

#include "plugins/http/cookie_file.h"

namespace tamwick::http {

namespace {

constexpr const char* kStoppedText = "the HTTP client has stopped";
// A body the page has not read yet is held up to this much; beyond it the transfer pauses.
constexpr std::size_t kHighWater = 1024 * 1024;
// The largest piece one read answers.
constexpr std::size_t kMaxFrame = 256 * 1024;
// Ids kept after their object ended (cancelled before sending, answers without a body).
constexpr std::size_t kMaxRemembered = 1024;

enum class Phase { kConfigured, kSending, kBody, kDetached };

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

bool is_redirect_status(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool is_no_body_status(long status) {
    return status == 101 || status == 103 || status == 204 || status == 205 || status == 304;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string system_ca_file() {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    if (info != nullptr && info->cainfo != nullptr && *info->cainfo != '\0') return info->cainfo;
    return "/etc/ssl/certs/ca-certificates.crt";
}

}  // namespace

struct Transfer {
    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        if (header_list != nullptr) curl_slist_free_all(header_list);
        if (easy != nullptr) curl_easy_cleanup(easy);
    }

    std::uint64_t view = 0;
    std::uint64_t rid = 0;
    std::uint64_t bid = 0;
    RequestConfig request;
    std::string url;  // of the current hop
    long hops = 0;
    Phase phase = Phase::kConfigured;
    Reply send_reply;
    Reply read_reply;
    bool* cookies_touched = nullptr;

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

    std::string buffer;  // received, not read yet
    bool paused = false;
    bool done = false;
    std::string error;  // why the transfer failed; empty when it did not

    void reset_hop() {
        status = 0;
        reason.clear();
        head.clear();
        head_final = redirecting = no_body = paused = done = false;
        buffer.clear();
        error.clear();
        error_buffer[0] = '\0';
    }

    bool has_location() const {
        return std::any_of(head.begin(), head.end(),
                           [](const auto& h) { return lower(h.first) == "location"; });
    }
};

namespace {

void end_of_header_block(Transfer& t) {
    *t.cookies_touched = true;
    if (t.status < 200) return;  // an interim answer; the real head follows
    if (is_redirect_status(t.status) && t.has_location() && t.request.max_redirections > 0) {
        t.redirecting = true;
        return;
    }
    t.head_final = true;
    t.no_body = is_no_body_status(t.status) || t.request.method == "HEAD";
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
            t.head.clear();
            t.redirecting = false;
            const auto code_start = line.find(' ');
            t.status = 0;
            t.reason.clear();
            if (code_start != std::string_view::npos) {
                const auto rest = line.substr(code_start + 1);
                const auto code_end = rest.find(' ');
                t.status = std::strtol(std::string(rest.substr(0, code_end)).c_str(), nullptr, 10);
                if (code_end != std::string_view::npos) t.reason = trim(rest.substr(code_end + 1));
            }
        } else if (line.empty()) {
            end_of_header_block(t);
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
    if (!t.head_final || t.no_body || t.phase == Phase::kDetached) return length;  // discarded
    if (t.buffer.size() >= kHighWater) {
        t.paused = true;
        return CURL_WRITEFUNC_PAUSE;  // libcurl keeps this piece and offers it again on resume
    }
    try {
        t.buffer.append(data, length);
    } catch (...) {
        return 0;
    }
    return length;
}

std::string error_text(const Transfer& t, CURLcode code) {
    if (t.error_buffer[0] != '\0') return t.error_buffer;
    return curl_easy_strerror(code);
}

// The options of one hop. Verification stays on whatever the request says.
bool configure(Transfer& t, CURLSH* share, const std::string& ca_bundle) {
    // A fresh handle per hop: curl_easy_reset leaks the cookie-file setting, and the
    // connections live in the multi handle anyway.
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
        curl_slist* next = curl_slist_append(t.header_list, line.c_str());
        if (next == nullptr) return false;
        t.header_list = next;
    }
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
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca_bundle.empty()) {
        curl_blob blob{const_cast<char*>(ca_bundle.data()), ca_bundle.size(), CURL_BLOB_NOCOPY};
        curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
    }
    curl_easy_setopt(e, CURLOPT_SHARE, share);
    curl_easy_setopt(e, CURLOPT_COOKIEFILE, "");  // the cookie engine, on the shared store
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.error_buffer);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.header_list);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    if (r.connect_timeout_ms) curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, *r.connect_timeout_ms);
    if (r.proxy) {
        curl_easy_setopt(e, CURLOPT_PROXY, r.proxy->url.c_str());
        if (!r.proxy->no_proxy.empty())
            curl_easy_setopt(e, CURLOPT_NOPROXY, r.proxy->no_proxy.c_str());
        if (!r.proxy->username.empty()) {
            curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, r.proxy->username.c_str());
            curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, r.proxy->password.c_str());
        }
    }

    if (r.method == "GET") {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (r.method == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else {
        if (r.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
        if (r.body || r.method == "POST") {
            static const char kEmpty[] = "";
            const char* data =
                r.body && !r.body->empty() ? reinterpret_cast<const char*>(r.body->data()) : kEmpty;
            const curl_off_t size = r.body ? static_cast<curl_off_t>(r.body->size()) : 0;
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, size);
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, data);
        }
    }
    return true;
}

}  // namespace

TransferEngine::TransferEngine(EngineConfig config) : config_(std::move(config)) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    if (!config_.extra_ca_file.empty()) {
        const std::string extra = read_file(config_.extra_ca_file);
        if (extra.empty()) {
            std::cerr << "tamwick: cannot read the extra CA file " << config_.extra_ca_file
                      << "; trusting the system store only\n";
        } else {
            // The extra certificate is trusted besides the system store, never instead of it.
            ca_bundle_ = read_file(system_ca_file()) + "\n" + extra;
        }
    }
    multi_ = curl_multi_init();
    share_ = curl_share_init();
    cookie_handle_ = curl_easy_init();
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    curl_easy_setopt(cookie_handle_, CURLOPT_SHARE, share_);
    curl_easy_setopt(cookie_handle_, CURLOPT_COOKIEFILE, "");
    load_cookies();
    thread_ = std::thread([this] { loop(); });
}

TransferEngine::~TransferEngine() { stop(); }

void TransferEngine::stop() {
    std::call_once(stopped_, [this] {
        {
            std::lock_guard lock(queue_mutex_);
            stopping_ = true;
            curl_multi_wakeup(multi_);
        }
        if (thread_.joinable()) thread_.join();
        curl_easy_cleanup(cookie_handle_);
        curl_share_cleanup(share_);
        curl_multi_cleanup(multi_);
        cookie_handle_ = nullptr;
        share_ = nullptr;
        multi_ = nullptr;
        curl_global_cleanup();
    });
}

void TransferEngine::submit(Reply reply, std::function<void(Reply)> job) {
    {
        std::lock_guard lock(queue_mutex_);
        if (!stopping_) {
            jobs_.push_back([job = std::move(job), reply = std::move(reply)]() mutable {
                job(std::move(reply));
            });
            curl_multi_wakeup(multi_);
            return;
        }
    }
    reply(CommandError{kStoppedText});
}

void TransferEngine::create(std::uint64_t view, RequestConfig request, Reply reply) {
    submit(std::move(reply), [this, view, request = std::move(request)](Reply reply) mutable {
        auto t = std::make_shared<Transfer>();
        t->view = view;
        t->rid = next_id_++;
        t->request = std::move(request);
        t->cookies_touched = &cookies_touched_;
        requests_[{view, t->rid}] = t;
        reply(Json(t->rid));
    });
}

void TransferEngine::send(std::uint64_t view, std::uint64_t rid, Reply reply) {
    submit(std::move(reply), [this, view, rid](Reply reply) {
        const Key key{view, rid};
        if (cancelled_requests_.erase(key) > 0) {
            reply(CommandError{kCancelledText});
            return;
        }
        const auto found = requests_.find(key);
        if (found == requests_.end()) {
            reply(CommandError{"unknown request id " + std::to_string(rid)});
            return;
        }
        const auto t = found->second;
        if (t->phase != Phase::kConfigured) {
            reply(CommandError{"request " + std::to_string(rid) + " is already being sent"});
            return;
        }
        t->phase = Phase::kSending;
        t->send_reply = std::move(reply);
        t->url = t->request.url;
        start_hop(t);
    });
}

void TransferEngine::read_body(std::uint64_t view, std::uint64_t bid, Reply reply) {
    submit(std::move(reply), [this, view, bid](Reply reply) {
        const Key key{view, bid};
        if (empty_bodies_.erase(key) > 0) {
            reply(Bytes{1});
            return;
        }
        const auto found = bodies_.find(key);
        if (found == bodies_.end()) {
            reply(CommandError{"unknown body id " + std::to_string(bid)});
            return;
        }
        const auto t = found->second;
        if (t->read_reply) {
            reply(CommandError{"a read of body " + std::to_string(bid) + " is already pending"});
            return;
        }
        t->read_reply = std::move(reply);
        answer_read(t);
    });
}

void TransferEngine::cancel(std::uint64_t view, std::uint64_t rid, Reply reply) {
    submit(std::move(reply), [this, view, rid](Reply reply) {
        const Key key{view, rid};
        const auto found = requests_.find(key);
        if (found == requests_.end()) {
            if (cancelled_requests_.count(key) > 0) {
                reply(Json());
            } else {
                reply(CommandError{"unknown request id " + std::to_string(rid)});
            }
            return;
        }
        const auto t = found->second;
        requests_.erase(found);
        if (t->phase == Phase::kConfigured) {
            // The page may still ask to send it; that send answers the cancel.
            remember(cancelled_requests_, key);
        } else {
            detach(*t);
            Reply send = std::move(t->send_reply);
            t->send_reply = nullptr;
            if (send) send(CommandError{kCancelledText});
        }
        reply(Json());
    });
}

void TransferEngine::cancel_body(std::uint64_t view, std::uint64_t bid, Reply reply) {
    submit(std::move(reply), [this, view, bid](Reply reply) {
        const Key key{view, bid};
        if (empty_bodies_.erase(key) > 0) {
            reply(Json());
            return;
        }
        const auto found = bodies_.find(key);
        if (found == bodies_.end()) {
            reply(CommandError{"unknown body id " + std::to_string(bid)});
            return;
        }
        const auto t = found->second;
        bodies_.erase(found);
        detach(*t);
        Reply read = std::move(t->read_reply);
        t->read_reply = nullptr;
        if (read) read(CommandError{kCancelledText});
        reply(Json());
    });
}

void TransferEngine::loop() {
    for (;;) {
        run_jobs();
        {
            std::lock_guard lock(queue_mutex_);
            if (stopping_ && jobs_.empty()) break;
        }
        int running = 0;
        curl_multi_perform(multi_, &running);
        finish_transfers();
        // Cookies reach the file before the page sees the answer that set them.
        save_cookies_if_changed(false);
        service();
        curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
    shutdown();
}

void TransferEngine::run_jobs() {
    std::deque<std::function<void()>> jobs;
    {
        std::lock_guard lock(queue_mutex_);
        jobs.swap(jobs_);
    }
    for (auto& job : jobs) {
        try {
            job();
        } catch (...) {
            // The router answers a reply that was let go of; the loop must keep running.
        }
    }
}

void TransferEngine::finish_transfers() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        const CURLcode result = message->data.result;
        const auto found = active_.find(message->easy_handle);
        if (found == active_.end()) continue;
        const auto t = found->second;
        detach(*t);
        t->done = true;
        if (result != CURLE_OK) t->error = error_text(*t, result);
        if (t->phase != Phase::kSending) continue;  // a body keeps what it has for the reads
        if (t->head_final) {
            promote(t);
        } else if (!t->error.empty()) {
            fail_send(t, t->error);
        } else if (t->redirecting) {
            follow_redirect(t);
        } else {
            fail_send(t, "the server sent no response");
        }
    }
}

void TransferEngine::service() {
    std::vector<std::shared_ptr<Transfer>> ready;
    for (const auto& [key, t] : requests_) {
        if (t->phase == Phase::kSending && t->head_final) ready.push_back(t);
    }
    for (const auto& t : ready) promote(t);
    std::vector<std::shared_ptr<Transfer>> waiting;
    for (const auto& [key, t] : bodies_) {
        if (t->read_reply) waiting.push_back(t);
    }
    for (const auto& t : waiting) answer_read(t);
}

void TransferEngine::start_hop(const std::shared_ptr<Transfer>& t) {
    t->reset_hop();
    if (!configure(*t, share_, ca_bundle_)) {
        fail_send(t, "cannot set up the request");
        return;
    }
    if (curl_multi_add_handle(multi_, t->easy) != CURLM_OK) {
        fail_send(t, "cannot start the request");
        return;
    }
    active_[t->easy] = t;
}

void TransferEngine::detach(Transfer& t) {
    if (t.easy == nullptr || active_.erase(t.easy) == 0) return;
    curl_multi_remove_handle(multi_, t.easy);
}

void TransferEngine::promote(const std::shared_ptr<Transfer>& t) {
    requests_.erase({t->view, t->rid});
    t->bid = next_id_++;
    Json headers = Json::array();
    for (const auto& [name, value] : t->head) headers.push_back(Json::array({name, value}));
    Json head = {{"status", t->status},
                 {"statusText", t->reason.empty() ? canonical_reason(t->status) : t->reason},
                 {"headers", std::move(headers)},
                 {"url", t->url},
                 {"rid", t->bid}};
    if (t->no_body) {
        // The page reads no body for these; nothing is kept but the id, which reads as ended.
        t->buffer.clear();
        t->phase = Phase::kDetached;
        remember(empty_bodies_, {t->view, t->bid});
    } else {
        t->phase = Phase::kBody;
        bodies_[{t->view, t->bid}] = t;
    }
    Reply reply = std::move(t->send_reply);
    t->send_reply = nullptr;
    if (reply) reply(std::move(head));
}

void TransferEngine::follow_redirect(const std::shared_ptr<Transfer>& t) {
    char* location = nullptr;
    curl_easy_getinfo(t->easy, CURLINFO_REDIRECT_URL, &location);
    if (location == nullptr) {
        fail_send(t, "redirect " + std::to_string(t->status) + " without a usable location");
        return;
    }
    const std::string target = location;
    if (t->hops >= t->request.max_redirections) {
        fail_send(t, "too many redirects (more than " +
                         std::to_string(t->request.max_redirections) + ")");
        return;
    }
    const auto allowed = config_.scope.allow(target);
    if (!allowed) {
        fail_send(t, scope_refusal(target) + " (redirected from " + t->url + ")");
        return;
    }
    // As browsers do: 303 turns into a GET, and so do 301 and 302 after a POST.
    RequestConfig& r = t->request;
    const bool to_get = (t->status == 303 && r.method != "GET" && r.method != "HEAD") ||
                        ((t->status == 301 || t->status == 302) && r.method == "POST");
    if (to_get) {
        r.method = "GET";
        r.body.reset();
        std::erase_if(r.headers, [](const auto& h) {
            const std::string name = lower(h.first);
            return name == "content-type" || name == "content-encoding" ||
                   name == "content-language" || name == "content-location";
        });
    }
    ++t->hops;
    t->url = *allowed;
    start_hop(t);
}

void TransferEngine::fail_send(const std::shared_ptr<Transfer>& t, std::string error) {
    requests_.erase({t->view, t->rid});
    detach(*t);
    Reply reply = std::move(t->send_reply);
    t->send_reply = nullptr;
    if (reply) reply(CommandError{std::move(error)});
}

void TransferEngine::answer_read(const std::shared_ptr<Transfer>& t) {
    if (!t->read_reply) return;
    if (!t->buffer.empty()) {
        const std::size_t n = std::min(t->buffer.size(), kMaxFrame);
        Bytes frame(t->buffer.begin(), t->buffer.begin() + static_cast<std::ptrdiff_t>(n));
        frame.push_back(0);
        t->buffer.erase(0, n);
        Reply reply = std::move(t->read_reply);
        t->read_reply = nullptr;
        if (t->paused && !t->done && t->buffer.size() < kHighWater) {
            t->paused = false;
            curl_easy_pause(t->easy, CURLPAUSE_CONT);
        }
        reply(std::move(frame));
        return;
    }
    if (!t->done) return;  // answered when more arrives
    bodies_.erase({t->view, t->bid});
    Reply reply = std::move(t->read_reply);
    t->read_reply = nullptr;
    if (t->error.empty()) {
        reply(Bytes{1});
    } else {
        reply(CommandError{t->error});
    }
}

void TransferEngine::remember(std::set<Key>& ids, Key key) {
    ids.insert(key);
    // Ids only grow, so the first is the oldest; the page never comes back for those.
    while (ids.size() > kMaxRemembered) ids.erase(ids.begin());
}

void TransferEngine::shutdown() {
    for (auto& [key, t] : requests_) {
        Reply reply = std::move(t->send_reply);
        t->send_reply = nullptr;
        if (reply) reply(CommandError{kStoppedText});
    }
    for (auto& [key, t] : bodies_) {
        Reply reply = std::move(t->read_reply);
        t->read_reply = nullptr;
        if (reply) reply(CommandError{kStoppedText});
    }
    for (auto& [easy, t] : active_) curl_multi_remove_handle(multi_, easy);
    active_.clear();
    requests_.clear();
    bodies_.clear();
    save_cookies_if_changed(true);
}

void TransferEngine::load_cookies() {
    if (config_.cookie_file.empty()) return;
    const auto lines = read_cookie_file(config_.cookie_file);
    if (!lines) {
        // A damaged file costs the stored cookies, never the start of the application.
        std::cerr << "tamwick: the cookie file " << config_.cookie_file
                  << " is unreadable; starting without cookies\n";
        return;
    }
    for (const auto& line : *lines)
        curl_easy_setopt(cookie_handle_, CURLOPT_COOKIELIST, line.c_str());
    std::string joined;
    for (const auto& line : cookie_lines()) joined += line + "\n";
    saved_cookies_ = std::move(joined);
}

std::vector<std::string> TransferEngine::cookie_lines() {
    std::vector<std::string> lines;
    curl_slist* list = nullptr;
    if (curl_easy_getinfo(cookie_handle_, CURLINFO_COOKIELIST, &list) != CURLE_OK) return lines;
    for (curl_slist* item = list; item != nullptr; item = item->next)
        lines.emplace_back(item->data);
    curl_slist_free_all(list);
    std::sort(lines.begin(), lines.end());
    return lines;
}

void TransferEngine::save_cookies_if_changed(bool force) {
    if (config_.cookie_file.empty()) return;
    if (!force && !cookies_touched_) return;
    cookies_touched_ = false;
    const auto lines = cookie_lines();
    std::string joined;
    for (const auto& line : lines) joined += line + "\n";
    if (!force && joined == saved_cookies_) return;
    if (auto error = write_cookie_file(config_.cookie_file, lines)) {
        std::cerr << "tamwick: cookies not saved: " << *error << "\n";
        return;
    }
    saved_cookies_ = std::move(joined);
}

}  // namespace tamwick::http
