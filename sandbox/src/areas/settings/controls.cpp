// The settings area's development controls: a refused save of the notification settings, the
// deletion's answer lost after it happened, the service's answer to a report, and the feedback
// that reached support.
#include "areas/settings/settings_area.h"

namespace sandbox::settings {

namespace {

// The client waits 8 s for a deletion; a late answer comes after that by default.
constexpr std::int64_t kLateDeletionMs = 9000;
constexpr std::int64_t kMaxDelayMs = 60000;

// POST /sandbox/settings/fail-next-save {}: the next save_settings fails and stores nothing.
ControlReply fail_next_save(Db& db, const ControlRequest&) {
    set_steer(db, Steer::kFailSave);
    return control_ok();
}

// POST /sandbox/settings/deletion-answer {mode: "late" | "fail", delay_ms?}: the next
// delete_account deletes the account, then answers `delay_ms` late (9000 by default) or answers
// with a failure. The last mode set is the one that applies.
ControlReply deletion_answer(Db& db, const ControlRequest& request) {
    const auto mode = request.text_field("mode");
    if (mode == "fail") {
        take_steer(db, Steer::kDeletionLate);
        set_steer(db, Steer::kDeletionFails);
        return control_ok();
    }
    if (mode != "late") return control_error(400, "mode must be \"late\" or \"fail\"");
    const auto delay = request.body.contains("delay_ms") ? request.integer_field("delay_ms")
                                                         : std::optional(kLateDeletionMs);
    if (!delay || *delay < 1 || *delay > kMaxDelayMs) {
        return control_error(400, "delay_ms must be a whole number from 1 to 60000");
    }
    take_steer(db, Steer::kDeletionFails);
    set_steer(db, Steer::kDeletionLate, *delay);
    return control_ok();
}

// POST /sandbox/settings/reports/answer {inform_id, state?, reply?}: the service handles a
// report: state 2 (handled, the default), 3 (cancelled) or 1 (being handled again).
ControlReply answer(Db& db, const ControlRequest& request) {
    const auto id = request.integer_field("inform_id");
    if (!id) return control_error(400, "inform_id (whole number) is required");
    const auto state = request.body.contains("state") ? request.integer_field("state")
                                                      : std::optional<std::int64_t>(2);
    if (!state || *state < 1 || *state > 3) return control_error(400, "state must be 1, 2 or 3");
    const auto reply = request.text_field("reply").value_or("");
    if (!answer_report(db, *id, static_cast<int>(*state), reply, request.now_ms / 1000)) {
        return control_error(404, "no report " + std::to_string(*id));
    }
    return control_ok();
}

// GET /sandbox/settings/feedback: every feedback sent, newest first.
ControlReply feedback(Db& db, const ControlRequest&) {
    nlohmann::json list = nlohmann::json::array();
    auto rows = db.prepare(
        "SELECT id, member_id, feedback, created_at FROM member_feedback ORDER BY id DESC");
    while (rows.step()) {
        list.push_back({{"id", rows.int64(0)},
                        {"member_id", rows.int64(1)},
                        {"feedback", rows.text(2)},
                        {"created_at", rows.int64(3)}});
    }
    return control_ok({{"feedback", list}});
}

}  // namespace

void add_controls(ControlRegistry& registry) {
    registry.post("settings/fail-next-save", fail_next_save);
    registry.post("settings/deletion-answer", deletion_answer);
    registry.post("settings/reports/answer", answer);
    registry.get("settings/feedback", feedback);
}

}  // namespace sandbox::settings
