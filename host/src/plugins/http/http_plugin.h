// The HTTP plugin: the page's requests to the service, made by the host's own client under the
// HTTP scope the capability table declares, with a cookie store that outlives the process.
//
// Commands (names in app/command_names.h): fetch (check and keep a request, answer its id),
// fetch_send (send it, answer the response head and a body id), fetch_read_body (the next body
// frame, as bytes), fetch_cancel, fetch_cancel_body. Requests run on a libcurl multi loop that
// the plugin owns; checking a request's configuration runs on the worker pool.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "plugins/http/engine_limits.h"
#include "shell/capabilities.h"
#include "shell/router.h"
#include "shell/worker_pool.h"

namespace tamwick {

namespace http {
class TransferEngine;
}

struct HttpPluginConfig {
    HttpScope scope;                    // app_http_scope(): the only URLs requests may reach
    std::filesystem::path cookie_file;  // ".cookies" in the app data directory
    std::string page_origin;            // sent as Origin, e.g. "tamwick://localhost"
    std::string extra_ca_file;          // development builds: trusted besides the system store
    http::EngineLimits limits{};        // the defaults unless a test shrinks them
};

// The web view `webview_id` has started a new document: every live HTTP plugin releases the
// requests and bodies of the document before it. The shell calls this when a load commits.
void drop_document_requests(std::uint64_t webview_id);

class HttpPlugin {
  public:
    // Loads the cookie file and registers the five commands on `router`. The router and the
    // pool may outlive the plugin: calls that arrive after it has gone are answered with an
    // error.
    HttpPlugin(Router& router, WorkerPool& pool, HttpPluginConfig config);
    // Ends every request still in flight (their calls are answered) and saves the cookies.
    ~HttpPlugin();
    HttpPlugin(const HttpPlugin&) = delete;
    HttpPlugin& operator=(const HttpPlugin&) = delete;

    // What the client holds for a web view, once the calls made before are handled.
    http::HeldCounts held(std::uint64_t webview_id) const;

  private:
    std::shared_ptr<http::TransferEngine> engine_;
};

}  // namespace tamwick
