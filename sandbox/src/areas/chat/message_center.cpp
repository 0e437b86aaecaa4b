// member_message_center/summary, items, chat_conversations and mark_read: the caller's
// notifications in five categories and the list of their conversations. Unread chat messages
// that reach the member count in the "interaction" category (interaction and conversations), and
// marking that category read marks them read too.
#include <algorithm>
#include <array>

#include "areas/auth/members.h"
#include "areas/chat/chat_area.h"
#include "areas/chat/conversations.h"
#include "areas/market/listings.h"
#include "core/call_values.h"
#include "core/paging.h"

namespace sandbox::chat {

namespace {

using nlohmann::json;

// The list both checks `type` and drives the loop in summary, so a name added here is at once
// accepted by items and mark_read and gets its own entry in the summary.
constexpr std::array<const char*, 5> kCategories = {"system", "interaction", "activity", "mall",
                                                    "community"};
constexpr PagingRule kPaging{.default_size = 30, .page_name = "page", .size_name = "page_size"};
constexpr std::int64_t kDefaultConversations = 60;
// A larger limit is lowered to this rather than refused: limit=250 lists at most 100
// conversations.
constexpr std::int64_t kMaxConversations = 100;

// The std::string operand makes the search compare characters, not pointers. The match is exact,
// so "Mall" is not a category.
bool is_category(const std::string& name) {
    return std::find(kCategories.begin(), kCategories.end(), name) != kCategories.end();
}

// The `type` parameter, one of the five categories.
struct CategoryReading {
    // Meaningful only while failure is empty; a failed reading leaves it "", so callers test
    // failure first.
    std::string name;
    std::optional<MethodResult> failure;
};

CategoryReading read_category(const Params& params) {
    const auto type = params.get_trimmed("type");
    if (!type) return {"", missing_parameter("type")};
    if (!is_category(*type)) return {"", fail(kBadRequest, "unknown message type: " + *type)};
    return {*type, std::nullopt};
}

// An empty path stays empty instead of becoming the address of the bare folder;
// notification_record relies on that to leave a missing picture out.
std::string file_url(const std::string& origin, const std::string& path) {
    if (path.empty()) return "";
    return public_url(origin, "/sandbox/files/" + path);
}

// Counts of some categories come as text, the way older parts of the service write them.
json count_value(const std::string& category, std::int64_t count) {
    // With 3 unread, "mall" gives the text "3" while "activity" gives the number 3.
    if (category == "system" || category == "mall") return std::to_string(count);
    return count;
}

// Builds each category from two queries, the unread count and the newest notification that has
// some text, and mixes the chat messages into "interaction". A category with nothing in it still
// gets its entry, with a zero count and an empty preview and time.
MethodResult summary(CallContext& context) {
    const auto member_id = context.member_id;
    const auto now_s = context.now_ms / 1000;
    json categories = json::object();
    for (const std::string category : kCategories) {
        auto unread = context.db.prepare(
            "SELECT count(*) FROM chat_notifications WHERE member_id = ? AND category = ?"
            " AND read = 0",
            member_id, category);
        // A count without GROUP BY gives one row even when nothing matches, so the result of step
        // needs no check.
        unread.step();
        std::int64_t count = unread.int64(0);
        std::string preview;
        // Stays empty until a notification or a chat message supplies a time, which keeps "nothing
        // yet" apart from a time of 0.
        std::optional<std::int64_t> time;
        // Read notifications qualify too, so a category can show a preview beside a count of 0.
        // The id settles which is newest when two share a created_at.
        auto newest = context.db.prepare(
            "SELECT title, body, actor, created_at FROM chat_notifications"
            " WHERE member_id = ? AND category = ? AND (title <> '' OR body <> '')"
            " ORDER BY created_at DESC, id DESC LIMIT 1",
            member_id, category);
        if (newest.step()) {
            // Without a title the query guarantees a body, which is put after the actor: actor
            // "Mina" and body "liked your post" give "Mina liked your post".
            preview =
                !newest.text(0).empty() ? newest.text(0) : newest.text(2) + " " + newest.text(1);
            time = newest.int64(3);
        }
        // Chat messages have their own table, so their unread count is added here and the later of
        // the two sources supplies the preview. mark_read has to cover the same two tables, or the
        // count would not drop to zero.
        if (category == "interaction") {
            auto chats = context.db.prepare(
                "SELECT count(*) FROM chat_messages WHERE receiver_id = ? AND read = 0", member_id);
            chats.step();
            count += chats.int64(0);
            auto last = context.db.prepare(
                "SELECT body, created_at FROM chat_messages WHERE receiver_id = ?"
                " ORDER BY id DESC LIMIT 1",
                member_id);
            // On equal times the chat message wins, and with no notification it is taken whatever
            // its time. The step comes first because the columns can be read only once there is a
            // row.
            if (last.step() && (!time || last.int64(1) >= *time)) {
                preview = last.text(0);
                time = last.int64(1);
            }
        }
        categories[category] = {{"count", count_value(category, count)},
                                {"preview", preview},
                                {"display_time", time ? display_time(*time, now_s) : ""}};
    }
    return ok({{"categories", categories}});
}

// One notification. Three record forms, by its id: the preview as `preview` or `note`, the
// picture as `image` or `cover`, unread as 1/0 or true/false, and (third form) who caused it as
// `member_name` beside a title that may be empty.
json notification_record(const Statement& row, const std::string& category,
                         const std::string& origin, std::int64_t now_s) {
    // The column numbers here follow the SELECT in items; a column moved or inserted there has to
    // be moved here as well.
    const auto id = row.int64(0);
    const std::string title = row.text(1), body = row.text(2), actor = row.text(3);
    const auto image = file_url(origin, row.text(4));
    const auto time = display_time(row.int64(5), now_s);
    const bool unread = row.int64(6) == 0;
    json record;
    // Ids 6, 7 and 8 take the three forms in turn. The first two leave the picture out when there
    // is none, while the third sends `image` even when it is empty.
    switch (id % 3) {
        case 0:
            record = {{"id", id},
                      {"title", title},
                      {"preview", body},
                      {"display_time", time},
                      {"unread", unread ? 1 : 0}};
            if (!image.empty()) record["image"] = image;
            break;
        case 1:
            record = {{"id", std::to_string(id)},
                      {"title", title},
                      {"note", body},
                      {"display_time", time},
                      {"unread", unread}};
            if (!image.empty()) record["cover"] = image;
            break;
        default:
            record = {{"id", id},        {"type", category},     {"title", title},
                      {"preview", body}, {"display_time", time}, {"unread", unread ? 1 : 0},
                      {"image", image}};
            if (!actor.empty()) record["member_name"] = actor;
            break;
    }
    return record;
}

// A page of one category, newest first.
MethodResult items(CallContext& context) {
    const auto& params = context.params;
    const auto category = read_category(params);
    if (category.failure) return *category.failure;
    PageRequest page;
    if (auto error = read_page(params, kPaging, page)) return fail(kBadRequest, *error);

    // The total covers the whole category, not the page, so a page past the end answers with an
    // empty list and the full total.
    auto total_row = context.db.prepare(
        "SELECT count(*) FROM chat_notifications WHERE member_id = ? AND category = ?",
        context.member_id, category.name);
    total_row.step();
    const auto total = total_row.int64(0);
    json list = json::array();
    // Ordering by id after created_at gives notifications of the same second a fixed order;
    // without it a row could show up on two pages or on none.
    auto rows = context.db.prepare(
        "SELECT id, title, body, actor, image, created_at, read FROM chat_notifications"
        " WHERE member_id = ? AND category = ? ORDER BY created_at DESC, id DESC"
        " LIMIT ? OFFSET ?",
        context.member_id, category.name, page.size, page.offset());
    const auto now_s = context.now_ms / 1000;
    while (rows.step()) {
        list.push_back(notification_record(rows, category.name, context.origin, now_s));
    }
    return ok_page_of({{"items", list}, {"total", total}}, page, total);
}

// The listing a trade conversation is about, in one of two record forms by the listing's id.
json item_record(const market::Listing& listing, const std::string& origin) {
    const auto cover =
        listing.pictures.empty() ? "" : file_url(origin, listing.pictures[0].thumbnail);
    // The forms swap which id is text. Listing 12 sends items_id 12 and items_commonid "500012";
    // listing 13 sends itemsId "13" and itemsCommonId 500013.
    if (listing.id % 2 == 0) {
        return {{"items_id", listing.id},
                {"items_commonid", std::to_string(500000 + listing.id)},
                {"sale_scene", "personal_used"},
                {"title", listing.title},
                {"cover", cover},
                {"status", listing.status}};
    }
    return {{"itemsId", std::to_string(listing.id)},
            {"itemsCommonId", 500000 + listing.id},
            {"saleScene", "personal_used"},
            {"items_name", listing.title},
            {"image", cover},
            {"trade_status", listing.status}};
}

// The caller's conversations that have messages, the latest message first. Support's carry the
// key as support_conversation_key (and id) and an empty list for item; trade conversations
// carry their listing in one of two forms; the rest name the other member only.
MethodResult chat_conversations(CallContext& context) {
    const auto member_id = context.member_id;
    std::int64_t limit = kDefaultConversations;
    if (auto error = read_whole_number(context.params, "limit", kDefaultConversations, 1, limit)) {
        return fail(kBadRequest, *error);
    }
    limit = std::min(limit, kMaxConversations);
    const bool korean = wants_korean(context);
    const auto now_s = context.now_ms / 1000;

    json list = json::array();
    // The join keeps one message for each conversation, the one with the highest id, and so drops
    // conversations without messages. The unread count takes only messages received by the caller,
    // not those the caller sent. ?1 is the member in all its places and ?2 the limit.
    auto rows = context.db.prepare(
        "SELECT c.conversation_key, c.member_a, c.member_b, c.listing_id, m.body, m.created_at,"
        " (SELECT count(*) FROM chat_messages u WHERE u.conversation_key = c.conversation_key"
        "  AND u.receiver_id = ?1 AND u.read = 0)"
        " FROM chat_conversations c JOIN chat_messages m ON m.id ="
        "  (SELECT max(id) FROM chat_messages l WHERE l.conversation_key = c.conversation_key)"
        " WHERE c.member_a = ?1 OR c.member_b = ?1 ORDER BY m.id DESC LIMIT ?2",
        member_id, limit);
    while (rows.step()) {
        const std::string key = rows.text(0);
        // The caller may be stored on either side, so the peer is whichever of member_a and
        // member_b is not the caller.
        const auto peer_id = rows.int64(1) == member_id ? rows.int64(2) : rows.int64(1);
        const auto listing_id = rows.int64(3);
        const auto peer = side_of(context.db, peer_id, listing_id, korean);
        const std::string last = rows.text(4);
        const auto time = display_time(rows.int64(5), now_s);
        const auto unread = rows.int64(6);
        const auto avatar = public_url(context.origin, peer.avatar);
        // Handled before the listing is looked at, since support's entry has its own keys, an
        // unread count in text and an empty list as its item.
        if (peer_id == kSupportId) {
            list.push_back({{"id", key},
                            {"support_conversation_key", key},
                            {"member_id", peer_id},
                            {"title", peer.name},
                            {"preview", last},
                            {"display_time", time},
                            {"unread_count", std::to_string(unread)},
                            {"avatar", avatar},
                            {"item", json::array()}});
            continue;
        }
        // A listing_id of 0 means the conversation is about no listing, and the lookup is skipped.
        const auto listing =
            listing_id ? market::find_listing(context.db, listing_id) : std::nullopt;
        // Follows the parity of the listing's id, as item_record does, so entry and item change
        // form together. Listing 13 gives member_id and unread_count as text under title and
        // preview; listing 12, or none (0), gives numbers under member_name and last_message.
        const bool as_text = listing_id % 2 == 1;
        json entry{{"conversation_key", key},
                   {"member_id", as_text ? json(std::to_string(peer_id)) : json(peer_id)},
                   {as_text ? "title" : "member_name", peer.name},
                   {as_text ? "preview" : "last_message", last},
                   {"display_time", time},
                   {"unread_count", as_text ? json(std::to_string(unread)) : json(unread)},
                   {"avatar", avatar}};
        // When there is no listing, or it is no longer found, the key is left out altogether,
        // unlike support's empty list.
        if (listing) entry["item"] = item_record(*listing, context.origin);
        list.push_back(std::move(entry));
    }
    return ok({{"items", list}});
}

// Marks the whole category at once, not single notifications, and answers how many rows changed.
// The `read = 0` conditions keep rows already read out of that number, so a repeated call with
// nothing new answers 0.
MethodResult mark_read(CallContext& context) {
    const auto category = read_category(context.params);
    if (category.failure) return *category.failure;
    context.db
        .prepare(
            "UPDATE chat_notifications SET read = 1 WHERE member_id = ? AND category = ?"
            " AND read = 0",
            context.member_id, category.name)
        .run();
    // Read before the chat update below runs, because that update brings a count of its own. Two
    // notifications and three chat messages make marked 5.
    auto marked = static_cast<std::int64_t>(context.db.changes());
    if (category.name == "interaction") {
        // Reaches the caller's unread messages in every conversation, matching what summary counts
        // under "interaction".
        context.db
            .prepare("UPDATE chat_messages SET read = 1 WHERE receiver_id = ? AND read = 0",
                     context.member_id)
            .run();
        marked += context.db.changes();
    }
    return ok({{"type", category.name}, {"marked", marked}});
}

}  // namespace

// The handlers use context.member_id without checking it, so each is registered with member
// access.
void add_message_center_methods(MethodRegistry& registry) {
    registry.add("member_message_center", "summary", Access::kMember, summary);
    registry.add("member_message_center", "items", Access::kMember, items);
    registry.add("member_message_center", "chat_conversations", Access::kMember,
                 chat_conversations);
    registry.add("member_message_center", "mark_read", Access::kMember, mark_read);
}

}  // namespace sandbox::chat
