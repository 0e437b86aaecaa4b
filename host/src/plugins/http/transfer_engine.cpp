#include "plugins/http/transfer_engine.h"

#include <algorithm>
#include <future>

#include "core/error_texts.h"
#include "plugins/http/ca_bundle.h"
#include "plugins/http/cookie_jar.h"
#include "plugins/http/transfer.h"

namespace tamwick::http {

namespace {

// The largest piece one read answers. Each frame costs a round trip on the bridge, so larger
// is faster (256 KiB frames made a 10 MB answer a third slower than the web view's own fetch),
// but a frame is held whole on both sides, and a page that reads a large answer should still
// get it in a stream of pieces.
constexpr std::size_t kMaxFrame = 768 * 1024;
// The largest piece that travels with a response head.
constexpr std::size_t kMaxHeadFrame = 64 * 1024;
// Ids kept after their object ended (cancelled before sending, answers without a body).
constexpr std::size_t kMaxRemembered = 1024;

// The one way a held reply gets its answer: the slot is emptied first, so nothing can answer
// it twice, and an empty slot (the call was answered already) is left alone.
void hand_over(Reply& slot, CommandResult result) {
    Reply reply = std::exchange(slot, nullptr);
    if (reply) reply(std::move(result));
}

enum class IdKind { kRequest, kBody };

// The one lookup of an id the page sends: the transfer, or nothing once `reply` has been
// answered that the id names nothing (never issued, issued to another web view, or ended).
std::shared_ptr<Transfer> lookup(const TransferEngine::Table& table, const TransferEngine::Key& key,
                                 IdKind kind, Reply& reply) {
    if (const auto found = table.find(key); found != table.end()) return found->second;
    hand_over(reply, Error{kind == IdKind::kRequest ? errors::unknown_request_id(key.second)
                                                    : errors::unknown_body_id(key.second)});
    return nullptr;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

TransferEngine::TransferEngine(EngineConfig config) : config_(std::move(config)) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    trust_ = std::make_unique<TrustStore>(config_.extra_ca_file);
    if (!trust_->usable()) ca_bundle_ = ca_bundle_with(config_.extra_ca_file);
    multi_ = curl_multi_init();
    cookies_ = std::make_unique<CookieJar>(config_.cookie_file);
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
        cookies_.reset();
        curl_multi_cleanup(multi_);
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
    if (reply) reply(Error{errors::kHttpClientStopped});
}

void TransferEngine::create(std::uint64_t view, RequestConfig request, Reply reply) {
    submit(std::move(reply), [this, view, request = std::move(request)](Reply reply) mutable {
        auto t = std::make_shared<Transfer>();
        t->view = view;
        t->rid = next_id_++;
        t->request = std::move(request);
        t->cookies = cookies_.get();
        t->max_body = config_.limits.max_body_bytes;
        t->idle_since = std::chrono::steady_clock::now();
        requests_[{view, t->rid}] = t;
        reply(Json(t->rid));
    });
}

void TransferEngine::send(std::uint64_t view, std::uint64_t rid, Reply reply, bool first_frames) {
    submit(std::move(reply), [this, view, rid, first_frames](Reply reply) {
        const Key key{view, rid};
        if (cancelled_requests_.erase(key) > 0) {
            reply(Error{errors::kRequestCancelled});
            return;
        }
        const auto t = lookup(requests_, key, IdKind::kRequest, reply);
        if (!t) return;
        if (t->phase != Phase::kConfigured) {
            reply(Error{errors::already_sent(rid)});
            return;
        }
        t->phase = Phase::kSending;
        t->send_reply = std::move(reply);
        t->first_frames = first_frames;
        t->url = t->request.url;
        if (in_flight(view) >= config_.limits.max_in_flight_per_view) {
            waiting_.push_back(t);  // started when one of the view's transfers ends
            return;
        }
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
        const auto t = lookup(bodies_, key, IdKind::kBody, reply);
        if (!t) return;
        if (t->read_reply) {
            reply(Error{errors::read_pending(bid)});
            return;
        }
        t->read_reply = std::move(reply);
        answer_read(t);
    });
}

void TransferEngine::cancel(std::uint64_t view, std::uint64_t rid, Reply reply) {
    submit(std::move(reply), [this, view, rid](Reply reply) {
        const Key key{view, rid};
        if (cancelled_requests_.count(key) > 0) {
            reply(Json());  // cancelled twice before sending: still cancelled
            return;
        }
        const auto t = lookup(requests_, key, IdKind::kRequest, reply);
        if (!t) return;
        requests_.erase(key);
        if (t->phase == Phase::kConfigured) {
            // The page may still ask to send it; that send answers the cancel.
            remember(cancelled_requests_, key);
        } else {
            detach(*t);
            hand_over(t->send_reply, Error{errors::kRequestCancelled});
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
        const auto t = lookup(bodies_, key, IdKind::kBody, reply);
        if (!t) return;
        bodies_.erase(key);
        detach(*t);
        hand_over(t->read_reply, Error{errors::kRequestCancelled});
        reply(Json());
    });
}

void TransferEngine::drop_view(std::uint64_t view) {
    submit(nullptr, [this, view](Reply) {
        for (Table* table : {&requests_, &bodies_}) {
            for (auto it = table->begin(); it != table->end();) {
                if (it->first.first != view) {
                    ++it;
                    continue;
                }
                const auto t = it->second;
                it = table->erase(it);
                detach(*t);
                t->phase = Phase::kDetached;
                hand_over(t->send_reply, Error{errors::kRequestCancelled});
                hand_over(t->read_reply, Error{errors::kRequestCancelled});
            }
        }
        for (std::set<Key>* ids : {&cancelled_requests_, &empty_bodies_}) {
            std::erase_if(*ids, [view](const Key& key) { return key.first == view; });
        }
        std::erase_if(waiting_, [view](const auto& t) { return t->view == view; });
    });
}

HeldCounts TransferEngine::held(std::uint64_t view) {
    auto counts = std::make_shared<std::promise<HeldCounts>>();
    auto answer = counts->get_future();
    submit(nullptr, [this, view, counts](Reply) {
        HeldCounts held;
        for (const auto& [key, t] : requests_) held.requests += key.first == view ? 1 : 0;
        for (const auto& [key, t] : bodies_) held.bodies += key.first == view ? 1 : 0;
        for (const auto& t : waiting_) held.waiting += t->view == view && is_waiting(t) ? 1 : 0;
        counts->set_value(held);
    });
    try {
        return answer.get();
    } catch (const std::future_error&) {
        return {};  // a stopped client holds nothing; the job was never queued
    }
}

void TransferEngine::loop() {
    for (;;) {
        run_jobs();
        {
            std::lock_guard lock(queue_mutex_);
            if (stopping_ && jobs_.empty()) break;
        }
        release_idle();
        start_waiting();
        int running = 0;
        curl_multi_perform(multi_, &running);
        finish_transfers();
        // Cookies reach the file before the page sees the answer that set them.
        cookies_->save_if_changed();
        service();
        start_waiting();  // in the multi handle before the wait, so they start at once
        curl_multi_poll(multi_, nullptr, 0, poll_timeout_ms(), nullptr);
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
        // A refusal of the callbacks (too large, an unasked encoding) is the reason given.
        if (result != CURLE_OK && t->error.empty()) t->error = t->error_text(result);
        if (t->phase != Phase::kSending) continue;  // a body keeps what it has for the reads
        if (t->head_final) {
            promote(t);
        } else if (!t->error.empty()) {
            fail_send(t, t->error);
        } else if (t->redirecting) {
            follow_redirect(t);
        } else {
            fail_send(t, errors::kNoResponse);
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
    if (!t->configure_hop(cookies_->share(), ca_bundle_,
                          trust_->usable() ? trust_.get() : nullptr)) {
        fail_send(t, errors::kCannotSetUpRequest);
        return;
    }
    if (curl_multi_add_handle(multi_, t->easy) != CURLM_OK) {
        fail_send(t, errors::kCannotStartRequest);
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
    t->idle_since = std::chrono::steady_clock::now();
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
        if (t->first_frames && t->buffer.size() <= kMaxHeadFrame) {
            // What has arrived with the head travels with it, read as the reads would. Only a
            // small piece: the head is JSON, and large frames cross faster as frames.
            Json frames = Json::array();
            if (!t->buffer.empty()) frames.push_back(Json::binary(take_frame(*t)));
            if (t->buffer.empty() && t->done && t->error.empty()) {
                bodies_.erase({t->view, t->bid});
                frames.push_back(Json::binary(Bytes{1}));
            }
            head["frames"] = std::move(frames);
        }
    }
    hand_over(t->send_reply, std::move(head));
}

void TransferEngine::follow_redirect(const std::shared_ptr<Transfer>& t) {
    char* location = nullptr;
    curl_easy_getinfo(t->easy, CURLINFO_REDIRECT_URL, &location);
    if (location == nullptr) {
        fail_send(t, errors::redirect_without_location(t->status));
        return;
    }
    const std::string target = location;
    if (t->hops >= t->request.max_redirections) {
        fail_send(t, errors::too_many_redirects(t->request.max_redirections));
        return;
    }
    const auto allowed = scoped_url(config_.scope, target);
    if (!allowed) {
        fail_send(t, errors::redirected_out_of_scope(target, t->url));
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
    hand_over(t->send_reply, Error{std::move(error)});
}

void TransferEngine::answer_read(const std::shared_ptr<Transfer>& t) {
    if (!t->read_reply) return;
    if (!t->buffer.empty()) {
        hand_over(t->read_reply, take_frame(*t));
        return;
    }
    if (!t->done) return;  // answered when more arrives
    bodies_.erase({t->view, t->bid});
    if (t->error.empty()) {
        hand_over(t->read_reply, Bytes{1});
    } else {
        hand_over(t->read_reply, Error{t->error});
    }
}

Bytes TransferEngine::take_frame(Transfer& t) {
    const std::size_t n = std::min(t.buffer.size(), kMaxFrame);
    Bytes frame;
    frame.reserve(n + 1);
    frame.assign(t.buffer.begin(), t.buffer.begin() + static_cast<std::ptrdiff_t>(n));
    frame.push_back(0);
    if (n == t.buffer.size()) {
        std::string().swap(t.buffer);  // a drained buffer gives its memory back
    } else {
        t.buffer.erase(0, n);
    }
    t.idle_since = std::chrono::steady_clock::now();
    if (t.paused && !t.done && t.buffer.size() < kHighWater) {
        t.paused = false;
        curl_easy_pause(t.easy, CURLPAUSE_CONT);
    }
    return frame;
}

void TransferEngine::remember(std::set<Key>& ids, Key key) {
    ids.insert(key);
    // Ids only grow, so the first is the oldest; the page never comes back for those.
    while (ids.size() > kMaxRemembered) ids.erase(ids.begin());
}

std::size_t TransferEngine::in_flight(std::uint64_t view) const {
    return static_cast<std::size_t>(
        std::count_if(active_.begin(), active_.end(),
                      [view](const auto& entry) { return entry.second->view == view; }));
}

// False once it was cancelled or dropped while waiting: nothing to start.
bool TransferEngine::is_waiting(const std::shared_ptr<Transfer>& t) const {
    const auto held = requests_.find({t->view, t->rid});
    return held != requests_.end() && held->second == t && t->send_reply;
}

void TransferEngine::start_waiting() {
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        const auto t = *it;
        if (!is_waiting(t)) {
            it = waiting_.erase(it);
            continue;
        }
        if (in_flight(t->view) >= config_.limits.max_in_flight_per_view) {
            ++it;
            continue;
        }
        it = waiting_.erase(it);
        start_hop(t);
    }
}

// Only what waits on the page is released: a pending send or read is the page waiting on us.
void TransferEngine::release_idle() {
    const auto cutoff = std::chrono::steady_clock::now() - config_.limits.idle_release;
    std::erase_if(requests_, [cutoff](const auto& entry) {
        const auto& t = entry.second;
        return t->phase == Phase::kConfigured && t->idle_since <= cutoff;
    });
    for (auto it = bodies_.begin(); it != bodies_.end();) {
        const auto t = it->second;
        if (t->read_reply || t->idle_since > cutoff) {
            ++it;
            continue;
        }
        it = bodies_.erase(it);
        detach(*t);
        t->phase = Phase::kDetached;
    }
}

long TransferEngine::poll_timeout_ms() const {
    // Often enough that an idle release comes close to its time, and never a busy wait.
    const auto idle = config_.limits.idle_release.count();
    return static_cast<long>(std::clamp<std::int64_t>(idle / 4, 1, 1000));
}

void TransferEngine::shutdown() {
    for (auto& [key, t] : requests_) hand_over(t->send_reply, Error{errors::kHttpClientStopped});
    for (auto& [key, t] : bodies_) hand_over(t->read_reply, Error{errors::kHttpClientStopped});
    for (auto& [easy, t] : active_) curl_multi_remove_handle(multi_, easy);
    active_.clear();
    requests_.clear();
    bodies_.clear();
    waiting_.clear();
    cookies_->save();
}

}  // namespace tamwick::http
