// member_message_center/settings and save_settings: whether the member receives messages and
// each kind of push. A member who never saved gets a record whose values are missing or null,
// which the client reads as on; a saved record gives receive_message as text and the pushes as
// numbers, as the service does.
#include "areas/settings/settings_area.h"
#include "core/call_values.h"

namespace sandbox::settings {

namespace {

constexpr const char* kPushFields[] = {"push_chat",     "push_system", "push_interaction",
                                       "push_activity", "push_mall",   "push_community"};

MethodResult read_settings(CallContext& context) {
    auto row = context.db.prepare(
        "SELECT receive_message, push_chat, push_system, push_interaction, push_activity,"
        " push_mall, push_community FROM notification_settings WHERE member_id = ?",
        context.member_id);
    nlohmann::json settings = nlohmann::json::object();
    if (!row.step()) {
        // Never saved: receive_message is missing and the pushes are null.
        for (const char* field : kPushFields) settings[field] = nullptr;
        return ok({{"settings", settings}});
    }
    settings["receive_message"] =
        row.is_null(0) ? nlohmann::json() : nlohmann::json(std::to_string(row.int64(0)));
    for (int k = 0; k < 6; ++k) {
        settings[kPushFields[k]] =
            row.is_null(k + 1) ? nlohmann::json() : nlohmann::json(row.int64(k + 1));
    }
    return ok({{"settings", settings}});
}

// Every one of the seven fields is required, each 0 or 1.
MethodResult save_settings(CallContext& context) {
    std::int64_t values[7] = {};
    const char* names[7] = {"receive_message", kPushFields[0], kPushFields[1], kPushFields[2],
                            kPushFields[3],    kPushFields[4], kPushFields[5]};
    for (int k = 0; k < 7; ++k) {
        const auto text = context.params.get_trimmed(names[k]);
        if (!text) return missing_parameter(names[k]);
        if (*text != "0" && *text != "1") {
            return fail(kBadRequest, std::string(names[k]) + " must be 0 or 1");
        }
        values[k] = *text == "1";
    }
    if (take_steer(context.db, Steer::kFailSave)) {
        return fail(kInternal, "the settings could not be saved");
    }
    context.db
        .prepare(
            "INSERT OR REPLACE INTO notification_settings (member_id, receive_message,"
            " push_chat, push_system, push_interaction, push_activity, push_mall,"
            " push_community, saved_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            context.member_id, values[0], values[1], values[2], values[3], values[4], values[5],
            values[6], context.now_ms / 1000)
        .run();
    return read_settings(context);
}

}  // namespace

void add_notification_methods(MethodRegistry& registry) {
    registry.add("member_message_center", "settings", Access::kMember, read_settings);
    registry.add("member_message_center", "save_settings", Access::kMember, save_settings);
}

}  // namespace sandbox::settings
