/*
 * Finds, creates and fills chat conversations in the database, and turns sides and times into what
 * a reader sees. A conversation is identified by a key built from its participants and, for a
 * trade, its listing, so the same pair asking again reaches the same row. Callers first resolve
 * the request parameters into a Conversation, which writes nothing, then have the row made, and
 * only then add messages. The exists flag carries the state between these steps. Expected failures
 * travel back as values next to the result, so a caller has to look at the failure before using
 * the rest.
 */
#include "areas/chat/conversations.h"

#include <algorithm>
#include <ctime>

#include "areas/auth/members.h"
#include "areas/market/listings.h"
#include "core/call_values.h"

namespace sandbox::chat {

namespace {

// Smaller id first, so that both sides of a pair produce the same key and the same member_a and
// member_b.
std::pair<std::int64_t, std::int64_t> ordered(std::int64_t one, std::int64_t other) {
    return {std::min(one, other), std::max(one, other)};
}

// A conversation that the member takes no part in gives the same empty result as an unknown key,
// so the caller cannot tell the two apart. The result is turned to the member's view: with 10001
// and 10002 stored, member 10002 gets 10001 as the peer.
std::optional<Conversation> stored_conversation(Db& db, const std::string& key,
                                                std::int64_t member_id) {
    auto row = db.prepare(
        "SELECT member_a, member_b, listing_id FROM chat_conversations WHERE conversation_key = ?",
        key);
    if (!row.step()) return std::nullopt;
    const auto a = row.int64(0), b = row.int64(1);
    if (a != member_id && b != member_id) return std::nullopt;
    return Conversation{key, member_id, a == member_id ? b : a, row.int64(2), true};
}

// Counts UTF-8 characters by skipping continuation bytes, those whose top two bits are 10. "客"
// takes three bytes and counts as one.
std::size_t characters(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Strips only spaces, tabs, carriage returns and newlines. Text made up of nothing else becomes
// empty, which read_message_text relies on to refuse blank messages.
std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

const char* support_name(bool korean) { return korean ? "고객센터" : "客服中心"; }

// The order of the two members does not matter: listing 10 with 10002 and 10001 gives
// "item-10-10001-10002" either way round.
std::string trade_key(std::int64_t listing_id, std::int64_t one, std::int64_t other) {
    const auto [low, high] = ordered(one, other);
    return "item-" + std::to_string(listing_id) + "-" + std::to_string(low) + "-" +
           std::to_string(high);
}

std::string member_key(std::int64_t one, std::int64_t other) {
    const auto [low, high] = ordered(one, other);
    return "member-" + std::to_string(low) + "-" + std::to_string(high);
}

std::string support_key(std::int64_t member_id) { return "support-" + std::to_string(member_id); }

// Two ways in: an existing conversation by its key, or a peer with an optional listing, from which
// the key is worked out. The second way also succeeds for a conversation that has no row yet and
// reports that through exists.
Resolution resolve_conversation(Db& db, std::int64_t member_id, const Params& params) {
    std::int64_t peer = 0;
    if (auto error = read_whole_number(params, "peer_member_id", 0, 0, peer)) {
        return {{}, fail(kBadRequest, *error)};
    }
    // A key takes precedence: items_id is then not read, because the listing comes from the stored
    // row. A peer sent along must agree with that row.
    if (const auto key = params.get_trimmed("conversation_key")) {
        auto conversation = stored_conversation(db, *key, member_id);
        if (!conversation) return {{}, fail(kNotFound, "the conversation does not exist")};
        if (peer != 0 && peer != conversation->peer_id) {
            return {{},
                    fail(kBadRequest, "peer_member_id is not the other side of the conversation")};
        }
        return {*conversation, std::nullopt};
    }

    if (peer == 0) return {{}, missing_parameter("peer_member_id")};
    if (peer == member_id) return {{}, fail(kBadRequest, "a member cannot chat with themselves")};
    Conversation conversation{"", member_id, peer, 0, false};
    if (peer == kSupportId) {
        // Support answers about anything; a listing named with it is not kept.
        conversation.key = support_key(member_id);
    } else {
        if (auto error = read_whole_number(params, "items_id", 0, 0, conversation.listing_id)) {
            return {{}, fail(kBadRequest, *error)};
        }
        std::optional<market::Listing> listing;
        if (conversation.listing_id != 0) {
            listing = market::find_listing(db, conversation.listing_id);
            if (!listing) return {{}, fail(kNotFound, "the listing does not exist")};
            // With a listing of 10002, members 10001 and 10006 cannot open a trade conversation
            // about it between themselves.
            if (listing->seller_id != member_id && listing->seller_id != peer) {
                return {{},
                        fail(kBadRequest, "neither side of the conversation sells the listing")};
            }
        }
        // A resident who sells on the market is reached through their listing only.
        const bool peer_sells = listing && listing->seller_id == peer;
        // The peer needs a member account unless they sell the listing. When the caller is the
        // seller, the peer is the buyer and is looked up like anyone else.
        if (!peer_sells && !find_member(db, peer)) {
            return {{}, fail(kNotFound, "the member does not exist")};
        }
        conversation.key =
            listing ? trade_key(listing->id, member_id, peer) : member_key(member_id, peer);
    }
    // The key alone does not show whether the conversation was started, so the table is asked.
    // Callers use the flag to skip reading messages or to decide on the insert.
    if (stored_conversation(db, conversation.key, member_id)) conversation.exists = true;
    return {conversation, std::nullopt};
}

// Sets exists on the caller's object, so a second call with it does nothing. OR IGNORE keeps a row
// already stored under a unique key instead of failing on it.
void ensure_conversation(Db& db, Conversation& conversation, std::int64_t now_s) {
    if (conversation.exists) return;
    const auto [low, high] = ordered(conversation.member_id, conversation.peer_id);
    db.prepare(
          "INSERT OR IGNORE INTO chat_conversations (conversation_key, member_a, member_b,"
          " listing_id, created_at) VALUES (?, ?, ?, ?, ?)",
          conversation.key, low, high, conversation.listing_id, now_s)
        .run();
    conversation.exists = true;
}

// Support is answered first, from constants. A member shows their truename, or the username when
// that is empty. The listing's seller name is the last resort, and an id that matches nothing gets
// an empty name and avatar.
Side side_of(Db& db, std::int64_t id, std::int64_t listing_id, bool korean) {
    if (id == kSupportId) return {support_name(korean), kSupportAvatar};
    if (const auto member = find_member(db, id)) {
        return {member->truename.empty() ? member->username : member->truename, member->avatar};
    }
    if (listing_id != 0) {
        if (const auto listing = market::find_listing(db, listing_id);
            listing && listing->seller_id == id) {
            return {listing->seller, ""};
        }
    }
    return {"", ""};
}

// Conversations without a listing, such as those with support, never close, and neither does one
// whose listing can no longer be found.
bool trade_closed(Db& db, std::int64_t listing_id) {
    if (listing_id == 0) return false;
    const auto listing = market::find_listing(db, listing_id);
    return listing && (listing->status == "sold" || listing->status == "completed");
}

std::int64_t add_message(Db& db, const Conversation& conversation, std::int64_t sender_id,
                         const std::string& type, const std::string& body, const std::string& media,
                         std::int64_t now_s) {
    // A sender other than member_id is taken to be the peer, so sender_id must be one of the two
    // sides.
    const auto receiver =
        sender_id == conversation.member_id ? conversation.peer_id : conversation.member_id;
    db.prepare(
          "INSERT INTO chat_messages (conversation_key, sender_id, receiver_id, message_type,"
          " body, media, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
          conversation.key, sender_id, receiver, type, body, media, now_s)
        .run();
    // Read straight after the insert, since another insert on this connection would change it.
    return db.last_insert_id();
}

// Missing and blank text fail alike. The length is checked after trimming, so surrounding blanks
// do not count towards the limit.
MessageText read_message_text(const std::optional<std::string>& text) {
    const auto trimmed = trim(text.value_or(""));
    if (trimmed.empty()) return {"", missing_parameter("message")};
    if (characters(trimmed) > kMaxMessageCharacters) {
        return {"", fail(kBadRequest, "a message has at most 2000 characters")};
    }
    return {trimmed, std::nullopt};
}

// Shifting the seconds by eight hours and reading them as UTC gives the region's clock whatever
// time zone the host uses. With now_s 57600 (midnight starting 2 January 1970 in the region), a
// message one second older falls on the day before and shows as "01-01 23:59".
std::string display_time(std::int64_t unix_seconds, std::int64_t now_s) {
    constexpr std::int64_t kRegionOffset = 8 * 3600;
    auto parts_of = [](std::int64_t seconds) {
        const std::time_t local = static_cast<std::time_t>(seconds + kRegionOffset);
        std::tm parts{};
        gmtime_r(&local, &parts);
        return parts;
    };
    const auto when = parts_of(unix_seconds);
    const auto now = parts_of(now_s);
    const char* format = "%Y-%m-%d";
    // The year is compared first because tm_yday is only the day within a year: the same date a
    // year earlier would otherwise pass for today.
    if (when.tm_year == now.tm_year) {
        format = when.tm_yday == now.tm_yday ? "%H:%M" : "%m-%d %H:%M";
    }
    char text[32];
    std::strftime(text, sizeof text, format, &when);
    return text;
}

}  // namespace sandbox::chat
