// The chat area's development controls: the other side of a conversation (a member on their
// phone, or support) posting a message, and which conversation a member's client last said it
// is looking at.
#include "areas/auth/members.h"
#include "areas/chat/chat_area.h"
#include "areas/chat/conversations.h"
#include "core/call_values.h"

namespace sandbox::chat {

namespace {

// POST /sandbox/chat/messages {member_id, peer_member_id?, items_id?, conversation_key?,
// message}: the peer posts `message` to member_id in the conversation that member_id would
// name by these parameters (made when new); answers {m_id, conversation_key}. A closed trade
// takes no message (409), as the service's own send refuses it.
ControlReply post_message(Db& db, const ControlRequest& request) {
    const auto member_id = request.integer_field("member_id");
    if (!member_id || !find_member(db, *member_id)) {
        return control_error(400, "member_id (a member's id) is required");
    }
    Params params;
    for (const char* name : {"peer_member_id", "items_id"}) {
        if (const auto value = request.integer_field(name))
            params.set(name, std::to_string(*value));
    }
    if (const auto key = request.text_field("conversation_key"))
        params.set("conversation_key", *key);
    auto resolution = resolve_conversation(db, *member_id, params);
    if (resolution.failure) {
        return control_error(resolution.failure->code == kNotFound ? 404 : 400,
                             resolution.failure->data.value("error", "unusable conversation"));
    }
    auto& conversation = resolution.conversation;
    const auto message = read_message_text(request.text_field("message"));
    if (message.failure) {
        return control_error(400, message.failure->data.value("error", "unusable message"));
    }
    if (trade_closed(db, conversation.listing_id)) {
        return control_error(409, "the trade of this listing is closed");
    }
    const auto now_s = request.now_ms / 1000;
    ensure_conversation(db, conversation, now_s);
    const auto id =
        add_message(db, conversation, conversation.peer_id, "text", message.text, "", now_s);
    return control_ok({{"m_id", id}, {"conversation_key", conversation.key}});
}

// GET /sandbox/chat/active?member_id=N: {conversation_key, peer_member_id, items_id} of the
// conversation the member last marked active, or {conversation_key: null}.
ControlReply active(Db& db, const ControlRequest& request) {
    const auto member_id = whole_number(request.query_text("member_id"));
    if (!member_id) return control_error(400, "member_id (a whole number) is required");
    auto row = db.prepare(
        "SELECT conversation_key, peer_member_id, listing_id FROM chat_active WHERE member_id = ?",
        *member_id);
    if (!row.step()) return control_ok({{"conversation_key", nullptr}});
    return control_ok({{"conversation_key", row.text(0)},
                       {"peer_member_id", row.int64(1)},
                       {"items_id", row.int64(2)}});
}

}  // namespace

void add_controls(ControlRegistry& registry) {
    registry.post("chat/messages", post_message);
    registry.get("chat/active", active);
}

}  // namespace sandbox::chat
