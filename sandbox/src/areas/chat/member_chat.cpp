// member_chat/prepare_trade_chat, pull_support_messages, send_support_message and
// active_conversation: a member's side of a conversation with another member about a listing,
// or with support. Members only; every method sees the conversation from the caller's side.
#include "areas/auth/members.h"
#include "areas/chat/chat_area.h"
#include "areas/chat/conversations.h"
#include "areas/market/listings.h"
#include "core/call_values.h"

namespace sandbox::chat {

namespace {

using nlohmann::json;

// A request without a limit gets 100 messages. One above the maximum is lowered to it, not
// refused: 500 gives at most 200.
constexpr std::int64_t kDefaultPull = 100;
constexpr std::int64_t kMaxPull = 200;

json number_or_text(std::int64_t value, bool as_text) {
    return as_text ? json(std::to_string(value)) : json(value);
}

// The listing's seller and the conversation about it with the caller, made when new. Asking
// about one's own listing is refused.
MethodResult prepare_trade_chat(CallContext& context) {
    const auto& params = context.params;
    // Checked apart from the number, so that an absent items_id is reported as missing and not as
    // a bad value.
    if (!params.get_trimmed("items_id")) return missing_parameter("items_id");
    std::int64_t listing_id = 0;
    if (auto error = read_whole_number(params, "items_id", 0, 1, listing_id)) {
        return fail(kBadRequest, *error);
    }
    // An absent scene counts as personal_used, the only one accepted, and the reply repeats it.
    const auto scene = params.get_trimmed("sale_scene").value_or("personal_used");
    if (scene != "personal_used") return fail(kBadRequest, "unsupported sale_scene: " + scene);
    const auto listing = market::find_listing(context.db, listing_id);
    if (!listing) return fail(kNotFound, "the listing does not exist");
    // Caught here, before resolve_conversation would refuse the seller as their own peer with a
    // message about chatting with oneself.
    if (listing->seller_id == context.member_id) {
        return fail(kBadRequest, "a member cannot chat about their own listing");
    }

    // Built afresh from the listing, so a peer_member_id or conversation_key in the request has no
    // influence. As the peer is the listing's seller, resolving also works for a seller without a
    // member account.
    Params conversation_params;
    conversation_params.set("peer_member_id", std::to_string(listing->seller_id));
    conversation_params.set("items_id", std::to_string(listing->id));
    auto resolution = resolve_conversation(context.db, context.member_id, conversation_params);
    if (resolution.failure) return *resolution.failure;
    ensure_conversation(context.db, resolution.conversation, context.now_ms / 1000);

    const auto seller = side_of(context.db, listing->seller_id, listing->id, wants_korean(context));
    // Odd listings come with their numbers as text.
    const bool as_text = listing->id % 2 == 1;
    // items_commonid takes the opposite form to the other two numbers. Listing 95 gives items_id
    // "95" and items_commonid 500095; listing 10 gives 10 and "500010".
    return ok({{"seller_member_id", number_or_text(listing->seller_id, as_text)},
               {"seller_member_name", seller.name},
               {"seller_avatar", public_url(context.origin, seller.avatar)},
               {"conversation_key", resolution.conversation.key},
               {"items_id", number_or_text(listing->id, as_text)},
               {"items_commonid", number_or_text(500000 + listing->id, !as_text)},
               {"sale_scene", scene}});
}

// One message as the caller sees it. Two record forms, by the message's id: even ids carry
// m_id, message and numbers; odd ids id, t_msg and numbers as text, with an empty list for no
// media.
json message_record(const Statement& row, std::int64_t caller_id, const Side& self,
                    const Side& peer, const std::string& origin, std::int64_t now_s) {
    // The column numbers follow the SELECT in pull_support_messages: id, sender, type, body,
    // media, time. A change to that list has to be made here too.
    const auto id = row.int64(0);
    const bool is_self = row.int64(1) == caller_id;
    // Name and avatar belong to the message's sender, so the caller's own messages carry the
    // caller's.
    const auto& from = is_self ? self : peer;
    const std::string type = row.text(2);
    const std::string media = row.text(4);
    const auto added = row.int64(5);
    const bool even = id % 2 == 0;
    json record{{even ? "m_id" : "id", number_or_text(id, !even)},
                {even ? "message" : "t_msg", row.text(3)},
                {"from_name", from.name},
                {"from_avatar", public_url(origin, from.avatar)},
                {"is_self", even ? json(is_self ? 1 : 0) : json(is_self ? "1" : "0")},
                {"time_text", display_time(added, now_s)},
                {"add_time", number_or_text(added, !even)},
                {"message_type", type}};
    // Media is an object with url for even ids and raw_url for odd ones. Without media, an even
    // record has no such field at all, while an odd one has an empty list.
    if (!media.empty()) {
        record["media"] = {{even ? "url" : "raw_url", public_url(origin, media)}};
    } else if (!even) {
        record["media"] = json::array();
    }
    return record;
}

// The messages after since_m_id, oldest first, at most `limit`; those that reach the caller
// are read from then on. A conversation not started yet has none.
MethodResult pull_support_messages(CallContext& context) {
    const auto& params = context.params;
    // Resolving does not create anything, so pulling from a conversation not started yet leaves
    // the database unchanged and returns an empty list.
    auto resolution = resolve_conversation(context.db, context.member_id, params);
    if (resolution.failure) return *resolution.failure;
    const auto& conversation = resolution.conversation;
    std::int64_t since = 0, limit = 0;
    if (auto error = read_whole_number(params, "since_m_id", 0, 0, since)) {
        return fail(kBadRequest, *error);
    }
    if (auto error = read_whole_number(params, "limit", kDefaultPull, 1, limit)) {
        return fail(kBadRequest, *error);
    }
    limit = std::min(limit, kMaxPull);

    json messages = json::array();
    // Starts at the client's own position, so a pull that finds nothing hands the same last_m_id
    // back and the client can go on polling with it.
    std::int64_t last = since;
    if (conversation.exists) {
        const bool korean = wants_korean(context);
        // Both sides are looked up once before the loop, as they are the same for each message.
        const auto self = side_of(context.db, context.member_id, conversation.listing_id, korean);
        const auto peer =
            side_of(context.db, conversation.peer_id, conversation.listing_id, korean);
        const auto now_s = context.now_ms / 1000;
        auto rows = context.db.prepare(
            "SELECT id, sender_id, message_type, body, media, created_at FROM chat_messages"
            " WHERE conversation_key = ? AND id > ? ORDER BY id LIMIT ?",
            conversation.key, since, limit);
        while (rows.step()) {
            messages.push_back(
                message_record(rows, context.member_id, self, peer, context.origin, now_s));
            // Rows come in ascending id order, so the last one read holds the highest id, which is
            // where the next pull continues.
            last = rows.int64(0);
        }
        // Marks only messages addressed to the caller, and only up to the last one returned. With
        // ids 4, 6 and 9 waiting and a limit of 2, last is 6 and message 9 stays unread until the
        // next pull. Messages at or before since_m_id are marked as well, even though this reply
        // does not repeat them.
        context.db
            .prepare(
                "UPDATE chat_messages SET read = 1 WHERE conversation_key = ? AND receiver_id = ?"
                " AND id <= ? AND read = 0",
                conversation.key, context.member_id, last)
            .run();
    }
    return ok({{"messages", messages}, {"last_m_id", last}});
}

// Checks the conversation, then the text, then the trade, and writes only after all three. A
// refused message therefore never leaves a new, empty conversation behind. Despite its name it
// also sends to other members, not just to support.
MethodResult send_support_message(CallContext& context) {
    auto resolution = resolve_conversation(context.db, context.member_id, context.params);
    if (resolution.failure) return *resolution.failure;
    auto& conversation = resolution.conversation;
    const auto message = read_message_text(context.params.get("message"));
    if (message.failure) return *message.failure;

    // The reply names the key differently for support, in the closed-trade answer as well as in
    // the normal one.
    const char* key_field =
        conversation.is_support() ? "support_conversation_key" : "conversation_key";
    // The service answers a closed trade without an error, but sends nothing.
    if (trade_closed(context.db, conversation.listing_id)) {
        // The key is left empty when the conversation was never started: a resolved key without a
        // row could not be used in a later call, as looking it up would fail.
        return ok({{"sent", 0},
                   {"m_id", 0},
                   {key_field, conversation.exists ? conversation.key : ""},
                   {"reason", "the trade of this listing is closed"}});
    }
    const auto now_s = context.now_ms / 1000;
    // The row has to be there before the message, because add_message writes only the message and
    // pulling looks for messages only where the conversation exists.
    ensure_conversation(context.db, conversation, now_s);
    const auto id =
        add_message(context.db, conversation, context.member_id, "text", message.text, "", now_s);
    return ok({{"sent", 1}, {"m_id", id}, {key_field, conversation.key}});
}

// active 1: the caller is looking at the conversation; active 0: no longer (only when it is
// the one last marked).
MethodResult active_conversation(CallContext& context) {
    // The conversation need not have been started: its key is recorded as resolved, and no
    // conversation row is made.
    auto resolution = resolve_conversation(context.db, context.member_id, context.params);
    if (resolution.failure) return *resolution.failure;
    const auto& conversation = resolution.conversation;
    const auto active = context.params.get_trimmed("active");
    if (!active) return missing_parameter("active");
    if (*active != "1" && *active != "0") return fail(kBadRequest, "active must be 1 or 0");
    if (*active == "1") {
        // REPLACE lets the new mark take the place of a row it conflicts with, so marking again
        // needs no delete first. Peer and listing are stored along with the key, and the
        // chat/active control reads them from here without resolving the key.
        context.db
            .prepare(
                "INSERT OR REPLACE INTO chat_active (member_id, conversation_key, peer_member_id,"
                " listing_id, updated_at) VALUES (?, ?, ?, ?, ?)",
                context.member_id, conversation.key, conversation.peer_id, conversation.listing_id,
                context.now_ms / 1000)
            .run();
    } else {
        // The key is matched too, because messages from a client can arrive late. If a member
        // opens A, then B, and the active 0 for A comes last, B stays marked. When nothing
        // matches, the call still succeeds.
        context.db
            .prepare("DELETE FROM chat_active WHERE member_id = ? AND conversation_key = ?",
                     context.member_id, conversation.key)
            .run();
    }
    return ok({{"active", *active == "1" ? 1 : 0}});
}

}  // namespace

// The handlers take context.member_id as the caller without checking it themselves, so they depend
// on being registered with Access::kMember.
void add_member_chat_methods(MethodRegistry& registry) {
    registry.add("member_chat", "prepare_trade_chat", Access::kMember, prepare_trade_chat);
    registry.add("member_chat", "pull_support_messages", Access::kMember, pull_support_messages);
    registry.add("member_chat", "send_support_message", Access::kMember, send_support_message);
    registry.add("member_chat", "active_conversation", Access::kMember, active_conversation);
}

}  // namespace sandbox::chat
