// member_feedback/feedback_add: a member's message to customer support, kept for the support
// team (read back through /sandbox/settings/feedback).
#include "areas/settings/settings_area.h"
#include "core/call_values.h"

namespace sandbox::settings {

namespace {

// The form's text area takes at most this many characters.
constexpr std::size_t kMaxFeedback = 3000;

MethodResult feedback_add(CallContext& context) {
    const auto feedback = read_text(context.params, "feedback", kMaxFeedback);
    if (feedback.failure) return *feedback.failure;
    context.db
        .prepare("INSERT INTO member_feedback (member_id, feedback, created_at) VALUES (?, ?, ?)",
                 context.member_id, feedback.text, context.now_ms / 1000)
        .run();
    return ok({{"feedback_id", context.db.last_insert_id()}});
}

}  // namespace

void add_feedback_methods(MethodRegistry& registry) {
    registry.add("member_feedback", "feedback_add", Access::kMember, feedback_add);
}

}  // namespace sandbox::settings
