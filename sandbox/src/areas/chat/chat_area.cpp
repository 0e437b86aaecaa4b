// The chat area: each member's notifications in the message centre's five categories, and the
// conversations between two members about a market listing, or between a member and support.
// Seeded after auth (whose members get the notifications and chat) and the market (whose
// listings the trade chats are about).
#include "areas/chat/chat_area.h"

#include "core/area.h"

namespace sandbox::chat {

namespace {

void add_methods(MethodRegistry& registry) {
    add_message_center_methods(registry);
    add_member_chat_methods(registry);
}

const AreaRegistration kRegistration{{
    .name = "chat",
    .seeded_after = {"auth", "market"},
    // category: system, interaction, activity, mall or community. actor: the name of the member
    // who caused it (a like, a comment), or empty. image: a path under /sandbox/files/ or empty.
    // Times in Unix seconds.
    .schema = "CREATE TABLE IF NOT EXISTS chat_notifications ("
              "  id INTEGER PRIMARY KEY,"
              "  member_id INTEGER NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
              "  category TEXT NOT NULL,"
              "  title TEXT NOT NULL,"
              "  body TEXT NOT NULL DEFAULT '',"
              "  actor TEXT NOT NULL DEFAULT '',"
              "  image TEXT NOT NULL DEFAULT '',"
              "  created_at INTEGER NOT NULL,"
              "  read INTEGER NOT NULL DEFAULT 0);"
              "CREATE INDEX IF NOT EXISTS chat_notifications_by_member"
              "  ON chat_notifications (member_id, category, created_at DESC, id DESC);"
              // Two sides, the lower id first; one side may be support or a resident who sells
              // on the market without being a member here, so neither refers to members.
              // listing_id: the market listing talked about, 0 for none.
              "CREATE TABLE IF NOT EXISTS chat_conversations ("
              "  conversation_key TEXT PRIMARY KEY,"
              "  member_a INTEGER NOT NULL,"
              "  member_b INTEGER NOT NULL,"
              "  listing_id INTEGER NOT NULL DEFAULT 0,"
              "  created_at INTEGER NOT NULL);"
              "CREATE INDEX IF NOT EXISTS chat_conversations_by_a ON chat_conversations (member_a);"
              "CREATE INDEX IF NOT EXISTS chat_conversations_by_b ON chat_conversations (member_b);"
              // message_type: text, image or link; media: for an image a path under
              // /sandbox/files/, for a link its URL, else empty. read: by the receiver.
              "CREATE TABLE IF NOT EXISTS chat_messages ("
              "  id INTEGER PRIMARY KEY,"
              "  conversation_key TEXT NOT NULL"
              "    REFERENCES chat_conversations(conversation_key) ON DELETE CASCADE,"
              "  sender_id INTEGER NOT NULL,"
              "  receiver_id INTEGER NOT NULL,"
              "  message_type TEXT NOT NULL DEFAULT 'text',"
              "  body TEXT NOT NULL,"
              "  media TEXT NOT NULL DEFAULT '',"
              "  created_at INTEGER NOT NULL,"
              "  read INTEGER NOT NULL DEFAULT 0);"
              "CREATE INDEX IF NOT EXISTS chat_messages_by_conversation"
              "  ON chat_messages (conversation_key, id);"
              "CREATE INDEX IF NOT EXISTS chat_messages_unread"
              "  ON chat_messages (receiver_id, read);"
              // The conversation each member last said they are looking at.
              "CREATE TABLE IF NOT EXISTS chat_active ("
              "  member_id INTEGER PRIMARY KEY REFERENCES members(id) ON DELETE CASCADE,"
              "  conversation_key TEXT NOT NULL,"
              "  peer_member_id INTEGER NOT NULL,"
              "  listing_id INTEGER NOT NULL DEFAULT 0,"
              "  updated_at INTEGER NOT NULL);",
    .seed = &seed_chat,
    .add_methods = &add_methods,
    .add_controls = &add_controls,
}};

}  // namespace

}  // namespace sandbox::chat
