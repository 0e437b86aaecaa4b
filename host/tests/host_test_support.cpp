/*
 * Turns command calls into values a test can compare. PendingCall gives out a callback that
 * fulfils a promise and waits on the matching future, while call_on_main_loop runs the GLib loop
 * itself until its callback has stored an answer. Both error_of overloads reduce what came back to
 * text.
 */
#include "host_test_support.h"

#include <glib.h>
#include <gtest/gtest.h>

namespace tamwick::testing {

Caller main_window_caller(std::uint64_t webview_id) {
    return Caller{.webview_id = webview_id,
                  .window_label = kMainWindowLabel,
                  .origin = "tamwick://localhost",
                  .local_content = true};
}

std::string error_of(const CommandResult& result) {
    const auto* error = std::get_if<Error>(&result);
    return error != nullptr ? error->message : "<not an error>";
}

std::string error_of(const std::optional<CommandResult>& result) {
    return result ? error_of(*result) : "<no answer>";
}

Reply PendingCall::reply() {
    // The callback shares ownership of the promise, so an answer that comes after the PendingCall
    // is gone still has somewhere to go. A second answer would make set_value throw.
    return [state = state_](CommandResult result) { state->set_value(std::move(result)); };
}

CommandResult PendingCall::get(std::chrono::seconds limit) {
    if (future_.wait_for(limit) != std::future_status::ready) {
        ADD_FAILURE() << "no answer within " << limit.count() << " s";
        return Error{"<no answer>"};
    }
    // Takes the result out of the future, so get() can deliver it only once.
    return future_.get();
}

bool PendingCall::answered() const {
    return future_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

std::optional<CommandResult> call_on_main_loop(const Router& router, const std::string& command,
                                               const Json& args) {
    std::optional<CommandResult> answer;
    int answers = 0;
    router.dispatch(command, args, main_window_caller(), [&](CommandResult result) {
        ++answers;
        answer = std::move(result);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!answer && std::chrono::steady_clock::now() < deadline) {
        // FALSE makes this return at once when nothing is pending, so the deadline is still
        // checked.
        g_main_context_iteration(nullptr, FALSE);
    }
    EXPECT_LE(answers, 1) << command;
    return answer;
}

}  // namespace tamwick::testing
