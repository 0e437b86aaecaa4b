// The pieces of the settings area (the member's notification settings, blocks of sellers and
// reports with how they were handled, feedback, account deletion and the service's documents),
// joined into one area by settings_area.cpp.
#pragma once

#include <httplib.h>

#include <cstdint>
#include <optional>

#include "core/control_registry.h"
#include "core/db.h"
#include "core/method_registry.h"
#include "core/state.h"

namespace sandbox::settings {

// The member whose blocks and reports the seed fills.
constexpr std::int64_t kModeratingMember = 10005;
// The member whose seeded notification settings are all off.
constexpr std::int64_t kSilentMember = 10003;

void seed_settings(Db& db);

// member_message_center/settings and save_settings.
void add_notification_methods(MethodRegistry& registry);
// member_ugc_block/block_list and block_release.
void add_block_methods(MethodRegistry& registry);
// member_inform/inform_list.
void add_report_methods(MethodRegistry& registry);
// member_feedback/feedback_add.
void add_feedback_methods(MethodRegistry& registry);
// desktop_auth/delete_account and deletion_status.
void add_deletion_methods(MethodRegistry& registry);

// What a test steers for the next call only: each steer is taken by the call it applies to.
enum class Steer { kFailSave, kDeletionLate, kDeletionFails };
void set_steer(Db& db, Steer steer, std::int64_t delay_ms = 0);
// The steer's delay when it was set, and clears it.
std::optional<std::int64_t> take_steer(Db& db, Steer steer);

// Answers a report: its state (1 being handled, 2 handled, 3 cancelled) and the reply. False
// when there is no such report.
bool answer_report(Db& db, std::int64_t report_id, int state, const std::string& reply,
                   std::int64_t now_s);

// /v1/document/{service|privacy}?format=html&lang={zh|ko}.
void add_document_routes(httplib::Server& server, SandboxState& state);

// /sandbox/settings/...
void add_controls(ControlRegistry& registry);

}  // namespace sandbox::settings
