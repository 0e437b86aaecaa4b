// The HTTP client behind the plugin: one thread that runs a libcurl multi loop for every
// request at once. A long or slow body never holds up another request, a cancel takes effect
// at once (the loop drops the transfer), and a body that the page reads slowly pauses its
// transfer instead of piling up in memory.
//
// Every public call may come from any thread; it is queued to the loop thread, which owns all
// transfer state, and answered through its Reply from there.
//
// The pieces: transfer.h (one hop of one request), cookie_jar.h (the shared cookie store and
// its file), ca_bundle.h (the trusted authorities); this file keeps the queue, the ids, the
// loop, redirects and reads.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "plugins/http/ca_bundle.h"
#include "plugins/http/engine_limits.h"
#include "plugins/http/request_config.h"
#include "shell/capabilities.h"
#include "shell/command.h"

namespace tamwick::http {

class CookieJar;
struct Transfer;

struct EngineConfig {
    HttpScope scope;                    // every redirect hop is held to it
    std::filesystem::path cookie_file;  // empty: cookies live in memory only
    std::string extra_ca_file;          // trusted besides the system store; may be empty
    EngineLimits limits;
};

class TransferEngine {
  public:
    explicit TransferEngine(EngineConfig config);
    ~TransferEngine();
    TransferEngine(const TransferEngine&) = delete;
    TransferEngine& operator=(const TransferEngine&) = delete;

    // Ends every transfer (pending calls are answered with an error), saves the cookies and
    // joins the loop. Later calls are answered with an error. Safe to call twice.
    void stop();

    // Keeps a request, unsent, and answers its id.
    void create(std::uint64_t view, RequestConfig request, Reply reply);
    // Sends it and answers the response head with a new body id. With `first_frames`, the head
    // also carries, as "frames", the body frames already at hand when they are few (the piece,
    // and the end frame when the body is complete), which count as read: a small answer needs
    // no further call.
    void send(std::uint64_t view, std::uint64_t rid, Reply reply, bool first_frames = false);
    // Answers the next body frame: a piece followed by 0, or the single byte 1 at the end.
    void read_body(std::uint64_t view, std::uint64_t bid, Reply reply);
    void cancel(std::uint64_t view, std::uint64_t rid, Reply reply);
    void cancel_body(std::uint64_t view, std::uint64_t bid, Reply reply);
    // A new document in `view`: the last one's requests and bodies are released, and calls
    // still waiting for them are answered as cancelled.
    void drop_view(std::uint64_t view);
    // Counts what is held for `view` once every call made before has been handled.
    HeldCounts held(std::uint64_t view);

    // Ids belong to the web view that created them.
    using Key = std::pair<std::uint64_t, std::uint64_t>;
    using Table = std::map<Key, std::shared_ptr<Transfer>>;

  private:
    void submit(Reply reply, std::function<void(Reply)> job);
    void loop();
    void run_jobs();
    void finish_transfers();
    void service();
    void shutdown();

    void start_hop(const std::shared_ptr<Transfer>& transfer);
    void detach(Transfer& transfer);
    void promote(const std::shared_ptr<Transfer>& transfer);
    void follow_redirect(const std::shared_ptr<Transfer>& transfer);
    void fail_send(const std::shared_ptr<Transfer>& transfer, std::string error);
    void answer_read(const std::shared_ptr<Transfer>& transfer);
    Bytes take_frame(Transfer& transfer);
    void remember(std::set<Key>& ids, Key key);
    std::size_t in_flight(std::uint64_t view) const;
    bool is_waiting(const std::shared_ptr<Transfer>& transfer) const;
    void start_waiting();
    void release_idle();
    long poll_timeout_ms() const;

    EngineConfig config_;
    std::string ca_bundle_;  // system store plus the extra certificate, when one is given
    std::unique_ptr<TrustStore> trust_;  // the same, parsed once, when libcurl can take it

    CURLM* multi_ = nullptr;
    std::unique_ptr<CookieJar> cookies_;

    std::mutex queue_mutex_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
    std::once_flag stopped_;

    // Loop thread only.
    std::uint64_t next_id_ = 1;
    Table requests_;                                     // configured or being sent
    Table bodies_;                                       // head answered, body unread
    std::map<CURL*, std::shared_ptr<Transfer>> active_;  // in the multi handle
    std::set<Key> cancelled_requests_;  // cancelled before sending: a send answers the cancel
    std::set<Key> empty_bodies_;        // no-body answers (204 and the like): read gives the end
    std::deque<std::shared_ptr<Transfer>> waiting_;  // sent beyond the view's in-flight limit
};

}  // namespace tamwick::http
