// Conversations and their messages as the chat methods, the message centre and the controls
// share them: who takes part, how a conversation is found from the parameters a client sends,
// and how messages are written and shown to one side.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/db.h"
#include "core/envelope.h"
#include "core/request_params.h"

namespace sandbox::chat {

// The service's support desk, a side of conversations but no member of its own.
inline constexpr std::int64_t kSupportId = 10000;
inline constexpr const char* kSupportAvatar = "/sandbox/files/avatars/support.svg";
const char* support_name(bool korean);

// The longest message, in characters.
inline constexpr std::size_t kMaxMessageCharacters = 2000;

std::string trade_key(std::int64_t listing_id, std::int64_t one, std::int64_t other);
std::string member_key(std::int64_t one, std::int64_t other);
std::string support_key(std::int64_t member_id);

struct Conversation {
    std::string key;
    std::int64_t member_id = 0;  // the side it is seen from
    std::int64_t peer_id = 0;    // the other side
    std::int64_t listing_id = 0;
    bool exists = false;  // false: not started yet; the key is the one it will have
    bool is_support() const { return peer_id == kSupportId; }
};

struct Resolution {
    Conversation conversation;
    std::optional<MethodResult> failure;
};

// The conversation that `member_id` means by the conversation parameters (conversation_key, or
// peer_member_id with items_id), whether it exists yet or not; a failure for a key that is not
// one of the member's, an unknown peer, or a listing that neither side sells.
Resolution resolve_conversation(Db& db, std::int64_t member_id, const Params& params);

// Makes the conversation when it does not exist yet.
void ensure_conversation(Db& db, Conversation& conversation, std::int64_t now_s);

// A side as a reader sees it: a member's name and avatar, support's, or a resident seller's
// name from the listing. The avatar is a path as stored ("/sandbox/..." or empty).
struct Side {
    std::string name;
    std::string avatar;
};
Side side_of(Db& db, std::int64_t id, std::int64_t listing_id, bool korean);

// Whether the conversation's listing has been sold, or its trade completed: no more messages.
bool trade_closed(Db& db, std::int64_t listing_id);

// Adds a message from `sender_id` (a side of the conversation) to the other side; its id.
std::int64_t add_message(Db& db, const Conversation& conversation, std::int64_t sender_id,
                         const std::string& type, const std::string& body, const std::string& media,
                         std::int64_t now_s);

// The trimmed message text, or the failure for a blank or over-long one.
struct MessageText {
    std::string text;
    std::optional<MethodResult> failure;
};
MessageText read_message_text(const std::optional<std::string>& text);

// The service formats times itself, in the region's time (UTC+8): "14:05" today, "03-18 14:05"
// this year, "2023-11-02" before.
std::string display_time(std::int64_t unix_seconds, std::int64_t now_s);

}  // namespace sandbox::chat
