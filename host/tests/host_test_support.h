// What many host tests need, in one place: the main window as a caller, reading an answer as
// an error text, waiting for a call's answer, and a recording opener that launches nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/permissions.h"
#include "platform/url_opener.h"
#include "shell/command.h"
#include "shell/router.h"

namespace tamwick::testing {

// The host's own page in the window "main", as the bridge names it.
Caller main_window_caller(std::uint64_t webview_id = 1);

// The answer's error text; "<not an error>" or "<no answer>" otherwise, so that a failed check
// shows what came instead.
std::string error_of(const CommandResult& result);
std::string error_of(const std::optional<CommandResult>& result);

// One call's answer, from any thread. A call that never answers fails the test instead of
// hanging it.
class PendingCall {
  public:
    Reply reply();
    CommandResult get(std::chrono::seconds limit = std::chrono::seconds(20));
    // Whether the answer has come, without waiting for it.
    bool answered() const;

  private:
    std::shared_ptr<std::promise<CommandResult>> state_ =
        std::make_shared<std::promise<CommandResult>>();
    std::future<CommandResult> future_ = state_->get_future();
};

// Dispatches from the main window and waits for the one answer, turning the GLib main loop
// meanwhile (the plugins hop to the main thread when called from outside it). Fails the test
// when the call is answered more than once.
std::optional<CommandResult> call_on_main_loop(const Router& router, const std::string& command,
                                               const Json& args);

// Opens nothing: records the URLs and answers `failure`.
class RecordingOpener final : public UrlOpener {
  public:
    void open(const std::string& url, Done done) override {
        opened.push_back(url);
        done(failure);
    }
    std::vector<std::string> opened;
    Status failure;
};

}  // namespace tamwick::testing
