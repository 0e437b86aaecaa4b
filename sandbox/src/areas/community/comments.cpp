// neighborhood_hub/comment_list (anyone) and member_neighborhood_hub/add_comment (members).
#include <algorithm>
#include <ctime>

#include "areas/auth/members.h"
#include "areas/community/community_area.h"
#include "areas/community/posts.h"
#include "core/paging.h"

namespace sandbox::community {

namespace {

using nlohmann::json;

// Lists a post's comments page by page and adds new ones. Both handlers first resolve the post
// through read_target and hand back its failure before touching the comments table. comment_list
// turns each joined row into a record with comment_record, then picks the envelope by post id;
// add_comment inserts a row and answers with its id. Both take the total from comment_count, so it
// covers the whole thread and not one page.
constexpr PagingRule kPaging{.default_size = 50};

// The service formats comment times itself, in the region's time (UTC+8).
std::string display_time(std::int64_t unix_seconds) {
    // The shift is added by hand and the result read as UTC, so the server's own time zone plays
    // no part: 0 gives 1970-01-01 08:00.
    const std::time_t local = static_cast<std::time_t>(unix_seconds + 8 * 3600);
    std::tm parts{};
    gmtime_r(&local, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
    return text;
}

// Three record forms, picked by the comment's id so every list mixes them.
json comment_record(const Statement& row, const std::string& origin) {
    // Columns are read by position, so this has to follow the SELECT in comment_list: id, name,
    // avatar, content, time.
    const auto id = row.int64(0);
    const std::string author = row.text(1);
    const std::string avatar = public_url(origin, row.text(2));
    const std::string content = row.text(3);
    const std::string time = display_time(row.int64(4));
    // Id 99 gives a numeric comment_id, 100 a reply_id as text and 101 an id as text.
    switch (id % 3) {
        case 0:
            return {{"comment_id", id},
                    {"nickname", author},
                    {"avatar", avatar},
                    {"content", content},
                    {"display_time", time}};
        case 1:
            return {{"reply_id", std::to_string(id)},
                    {"member_truename", author},
                    {"member_avatar", avatar},
                    {"comment_content", content},
                    {"created_at_text", time}};
        default:
            return {{"id", std::to_string(id)},
                    {"member_name", author},
                    {"avatar", avatar},
                    {"reply_content", content},
                    {"display_time", time}};
    }
}

std::int64_t comment_count(Db& db, std::int64_t post_id) {
    auto row = db.prepare("SELECT count(*) FROM community_comments WHERE post_id = ?", post_id);
    // count(*) yields one row even for a post without comments, so the result of step needs no
    // check.
    row.step();
    return row.int64(0);
}

MethodResult comment_list(CallContext& context) {
    const auto target = read_target(context);
    if (target.failure) return *target.failure;

    PageRequest page;
    if (auto error = read_page(context.params, kPaging, page)) return fail(kBadRequest, *error);

    // Newest first, so the first page always holds the latest comments.
    auto rows = context.db.prepare(
        "SELECT k.id, coalesce(nullif(m.truename, ''), m.username, k.author_name),"
        " coalesce(m.avatar, ''), k.content, k.created_at"
        " FROM community_comments k LEFT JOIN members m ON m.id = k.member_id"
        " WHERE k.post_id = ? ORDER BY k.created_at DESC, k.id DESC LIMIT ? OFFSET ?",
        target.post_id, page.size, page.offset());
    std::vector<json> records;
    // Kept beside the records, index for index, because the id sits under a different name and
    // type in each record form.
    std::vector<std::int64_t> ids;
    while (rows.step()) {
        ids.push_back(rows.int64(0));
        records.push_back(comment_record(rows, context.origin));
    }

    // The list comes under one of three names, keyed by comment id in one of them, and
    // wrapped in a further `data` in another.
    json data;
    // Post 99 answers comment_list, 100 the keyed comments and 101 the nested data.
    switch (target.post_id % 3) {
        case 0:
            data = {{"comment_list", records}};
            break;
        case 1: {
            // Starts as an object so that an empty page is {} and not null. The json type sorts
            // keys as text, "100" before "99", so this form does not carry the query's
            // newest-first order.
            json keyed = json::object();
            for (std::size_t i = 0; i < records.size(); ++i) {
                keyed[std::to_string(ids[i])] = records[i];
            }
            data = {{"comments", keyed}};
            break;
        }
        default:
            data = {{"data", {{"list", records}}}};
            break;
    }
    const auto total = comment_count(context.db, target.post_id);
    return ok_page_of(std::move(data), page, total);
}

MethodResult add_comment(CallContext& context) {
    const auto target = read_target(context);
    if (target.failure) return *target.failure;

    // Kept as written; only a blank comment is refused.
    const auto content = context.params.get("content");
    // The trimmed value serves only this test; " hi " is stored with its spaces. Passing it also
    // means content is present, which the insert relies on when it dereferences it.
    if (!context.params.get_trimmed("content")) return missing_parameter("content");
    // A client may send "0" for a top-level comment; another value is refused before anything is
    // written.
    for (const char* name : {"parent_id", "root_id"}) {
        const auto value = context.params.get_trimmed(name);
        if (value && *value != "0") {
            return fail(kBadRequest, std::string(name) + ": replies to comments are not offered");
        }
    }

    // author_name is left to its empty default, since the list finds the name through member_id.
    // The column holds seconds, hence the division.
    context.db
        .prepare(
            "INSERT INTO community_comments (post_id, member_id, content, created_at)"
            " VALUES (?, ?, ?, ?)",
            target.post_id, context.member_id, *content, context.now_ms / 1000)
        .run();
    // Read directly after the insert, before another insert on this connection can change it.
    const auto id = context.db.last_insert_id();
    return ok({{"comment_id", id}, {"comment_count", comment_count(context.db, target.post_id)}});
}

}  // namespace

// add_comment uses context.member_id without a check of its own and depends on Access::kMember for
// it.
void add_comment_methods(MethodRegistry& registry) {
    registry.add("neighborhood_hub", "comment_list", Access::kAnyone, comment_list);
    registry.add("member_neighborhood_hub", "add_comment", Access::kMember, add_comment);
}

}  // namespace sandbox::community
