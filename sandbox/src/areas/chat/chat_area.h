// The pieces of the chat area (the message centre's notifications and the members' chats about
// market listings or with support), joined into one area by chat_area.cpp.
#pragma once

#include "core/control_registry.h"
#include "core/db.h"
#include "core/method_registry.h"

namespace sandbox::chat {

void seed_chat(Db& db);

// member_message_center/summary, items, chat_conversations and mark_read.
void add_message_center_methods(MethodRegistry& registry);
// member_chat/prepare_trade_chat, pull_support_messages, send_support_message and
// active_conversation.
void add_member_chat_methods(MethodRegistry& registry);

// /sandbox/chat/...
void add_controls(ControlRegistry& registry);

}  // namespace sandbox::chat
