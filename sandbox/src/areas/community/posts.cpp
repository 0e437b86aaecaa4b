/*
 * Turns rows of the community tables into JSON records for the board, and inserts new posts and
 * classes into those tables. find_posts and find_post share one column list, which post_from_row
 * reads by position into a Post; post_record then renders that Post for the language and origin
 * its caller passes. read_target works ahead of that path, turning request parameters into the id
 * of a stored post or a failure to answer with. No state is kept here between calls: everything
 * lives in the database handed in.
 */
#include "areas/community/posts.h"

#include "areas/auth/members.h"
#include "core/envelope.h"

namespace sandbox::community {

namespace {

using nlohmann::json;

// The columns every post query reads; ?1 is the viewing member (0 for a visitor).
#define POST_COLUMNS                                                                         \
    "SELECT p.id, p.class_id, coalesce(c.name_zh, ''), coalesce(c.name_ko, ''), p.title,"    \
    " p.body, p.place, coalesce(nullif(m.truename, ''), m.username, p.author_name),"         \
    " coalesce(m.avatar, ''), p.images, p.views,"                                            \
    " p.outside_likes + (SELECT count(*) FROM community_likes l WHERE l.post_id = p.id),"    \
    " (SELECT count(*) FROM community_comments k WHERE k.post_id = p.id),"                   \
    " EXISTS (SELECT 1 FROM community_likes l WHERE l.post_id = p.id AND l.member_id = ?1)," \
    " p.published_at"                                                                        \
    " FROM community_posts p LEFT JOIN community_classes c ON c.id = p.class_id"             \
    " LEFT JOIN members m ON m.id = p.member_id"

// ?2 class id, ?3 content language, ?4 keyword; each NULL when not asked for. Mixed posts
// carry both scripts and are listed for either language.
#define FEED_FILTER                                                        \
    " WHERE (?2 IS NULL OR p.class_id = ?2)"                               \
    " AND (?3 IS NULL OR p.lang = ?3 OR p.lang = 'mixed')"                 \
    " AND (?4 IS NULL OR instr(lower(p.title), lower(?4)) > 0"             \
    "  OR instr(lower(p.body), lower(?4)) > 0 OR instr(c.name_zh, ?4) > 0" \
    "  OR instr(c.name_ko, ?4) > 0)"

// Reads by position, so the numbers here must follow the order of POST_COLUMNS: a column added in
// the middle of that list shifts every index after it.
Post post_from_row(const Statement& row) {
    Post post;
    post.id = row.int64(0);
    post.class_id = row.int64(1);
    post.class_zh = row.text(2);
    post.class_ko = row.text(3);
    post.title = row.text(4);
    post.body = row.text(5);
    post.place = row.text(6);
    // The query has already settled the name: a non-empty truename first, then the username, then
    // the author_name stored with the post, which serves posts that match no member row.
    post.author = row.text(7);
    post.author_avatar = row.text(8);
    // Parsing with exceptions turned off yields a discarded value for malformed text. That is not
    // an array, so such a post simply has no images and the rest of the feed still loads.
    const auto images = json::parse(row.text(9), nullptr, false);
    if (images.is_array()) {
        for (const auto& image : images) {
            // Entries that are not strings are skipped, since get<std::string>() would throw on
            // them.
            if (image.is_string()) post.images.push_back(image.get<std::string>());
        }
    }
    post.views = row.int64(10);
    // The stored outside_likes plus the rows in community_likes: 12 outside likes and 3 members'
    // likes read as 15.
    post.likes = row.int64(11);
    post.comments = row.int64(12);
    post.liked = row.int64(13) != 0;
    post.published_at = row.int64(14);
    return post;
}

std::string file_url(const std::string& origin, const std::string& path) {
    return public_url(origin, "/sandbox/files/" + path);
}

// The body as plain text, cut to a short abstract at a character boundary; an entity cut in
// half is left out rather than sent broken.
std::string abstract_of(const std::string& body) {
    std::string plain;
    bool in_tag = false;
    for (char c : body) {
        // A tag parts the words on either side, as it does on a page.
        if (c == '<') {
            in_tag = true;
            if (!plain.empty() && plain.back() != ' ') plain.push_back(' ');
        }
        // Drops a space that follows another space, so "a <b>c" gives "a c": the tag finds a space
        // already there and adds none. A newline is stored as a space.
        if (!in_tag && !(c == ' ' && !plain.empty() && plain.back() == ' ')) {
            plain.push_back(c == '\n' ? ' ' : c);
        }
        // Tested after the append above, so the closing ">" still counts as part of the tag and
        // stays out of the text.
        if (c == '>') in_tag = false;
    }
    while (!plain.empty() && plain.back() == ' ') plain.pop_back();
    if (plain.size() > 0 && plain.front() == ' ') plain.erase(0, 1);
    constexpr int kCharacters = 60;
    std::size_t end = 0;
    // Counts UTF-8 characters, not bytes. Each round takes one lead byte, and the inner loop takes
    // its continuation bytes (those of the form 10xxxxxx), so a three-byte Hangul syllable counts
    // once and 60 of them end at byte 180.
    for (int count = 0; end < plain.size() && count < kCharacters; ++count) {
        ++end;
        while (end < plain.size() && (static_cast<unsigned char>(plain[end]) & 0xC0) == 0x80) {
            ++end;
        }
    }
    // Text of 60 characters or fewer comes back whole, so the ellipsis appears only where
    // something was cut off.
    if (end >= plain.size()) return plain;
    std::string cut = plain.substr(0, end);
    // Looks for a last "&" with no ";" after it: a cut ending in "x &nb" shrinks to "x " before
    // the ellipsis is added. A complete "&nbsp;" is kept.
    const auto amp = cut.rfind('&');
    if (amp != std::string::npos && cut.find(';', amp) == std::string::npos) cut.resize(amp);
    return cut + "…";
}

}  // namespace

// total counts every post that passes the filter, not just those on the page, so a page past the
// end has no posts but still reports the total. Both statements must use the same filter and
// bindings, or the total would not match the list. The count joins the classes too because the
// keyword is also sought in their names.
FeedPage find_posts(Db& db, const FeedQuery& query, std::int64_t viewer) {
    FeedPage page;
    // ?1 is not used by the count; it is bound so the filter keeps its numbering.
    auto count = db.prepare(
        "SELECT count(*) FROM community_posts p"
        " LEFT JOIN community_classes c ON c.id = p.class_id" FEED_FILTER,
        viewer, query.class_id, query.content_lang, query.keyword);
    if (count.step()) page.total = count.int64(0);

    // Newest first; the id settles equal times so that pages never overlap.
    auto rows = db.prepare(POST_COLUMNS FEED_FILTER
                           " ORDER BY p.published_at DESC, p.id DESC LIMIT ?5 OFFSET ?6",
                           viewer, query.class_id, query.content_lang, query.keyword,
                           query.page.size, query.page.offset());
    while (rows.step()) page.posts.push_back(post_from_row(rows));
    return page;
}

std::optional<Post> find_post(Db& db, std::int64_t id, std::int64_t viewer) {
    // The viewer must stay the first binding because the shared columns use ?1 to work out liked;
    // the post id therefore comes second.
    auto row = db.prepare(POST_COLUMNS " WHERE p.id = ?2", viewer, id);
    if (!row.step()) return std::nullopt;
    return post_from_row(row);
}

bool post_exists(Db& db, std::int64_t id) {
    return db.prepare("SELECT 1 FROM community_posts WHERE id = ?", id).step();
}

// The images are stored as the text of a JSON array, the form post_from_row parses back. No
// author_name is written, so the name shown for such a post comes from the members row that
// member_id points at.
std::int64_t add_member_post(Db& db, const NewMemberPost& post) {
    db.prepare(
          "INSERT INTO community_posts (class_id, lang, title, body, place, member_id, images,"
          " published_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
          post.class_id, post.lang, post.title, post.body, post.place, post.member_id,
          json_text(json(post.images)), post.published_at)
        .run();
    // Must directly follow the insert on the same db, since another insert in between would change
    // the answer.
    return db.last_insert_id();
}

bool class_exists(Db& db, std::int64_t class_id) {
    return db.prepare("SELECT 1 FROM community_classes WHERE id = ?", class_id).step();
}

// An id that is already taken keeps its old names: calling this again with new ones does not
// rename the class.
void add_class(Db& db, std::int64_t id, const std::string& name_zh, const std::string& name_ko) {
    db.prepare("INSERT OR IGNORE INTO community_classes (id, name_zh, name_ko) VALUES (?, ?, ?)",
               id, name_zh, name_ko)
        .run();
}

// The checks run in order and the first that fails decides the answer. post_id is 0 whenever
// failure is set, so callers must look at failure before using the id.
Target read_target(CallContext& context) {
    const auto type = context.params.get_trimmed("target_type");
    if (!type) return {0, missing_parameter("target_type")};
    // The board's posts are all of its life section, which the liked list also names
    // "local_life" (its identity): both name the same posts.
    if (*type != "life" && *type != "local_life")
        return {0, fail(kBadRequest, "unsupported target_type: " + *type)};
    const auto id_text = context.params.get_trimmed("target_id");
    if (!id_text) return {0, missing_parameter("target_id")};
    const auto id = whole_number(*id_text);
    if (!id) return {0, fail(kBadRequest, "invalid target_id: " + *id_text)};
    if (!post_exists(context.db, *id)) return {0, fail(kNotFound, "the post does not exist")};
    return {*id, std::nullopt};
}

// Three record forms, picked by the post's id so every list mixes them.
json post_record(const Post& post, bool korean, const std::string& origin, bool detail) {
    std::vector<std::string> urls;
    for (const auto& path : post.images) urls.push_back(file_url(origin, path));
    const std::string class_name = korean ? post.class_ko : post.class_zh;
    const std::string avatar = public_url(origin, post.author_avatar);
    const std::string abstract = abstract_of(post.body);

    json record;
    // The remainder fixes the form for a given post, so it looks the same in lists and in detail:
    // id 6 takes the first form, 7 the second and 8 the default.
    switch (post.id % 3) {
        case 0: {
            // This form keeps its keys even when there is nothing to show: without images the
            // cover is an empty text and images an empty list, and a class_id of 0 is sent as it
            // is.
            record = {{"id", post.id},
                      {"title", post.title},
                      {"desc", abstract},
                      {"cover", urls.empty() ? "" : urls.front()},
                      {"images", urls},
                      {"place", post.place},
                      {"author_name", post.author},
                      {"avatar", avatar},
                      {"class_id", post.class_id},
                      {"class_name", class_name},
                      {"source_type", "life"},
                      {"identity", "local_life"},
                      {"sort_time", post.published_at},
                      {"page_view", post.views},
                      {"like_count", post.likes},
                      {"comment_count", post.comments},
                      {"liked", post.liked}};
            if (detail) record["body"] = post.body;
            break;
        }
        case 1: {
            // Numbers as text; the cover is repeated at the head of the image records.
            json images = json::array();
            // The doubled braces make an object with one key; a single pair would be read as an
            // array of two texts.
            for (const auto& url : urls) images.push_back({{"image_url", url}});
            record = {{"article_id", std::to_string(post.id)},
                      {"article_title", post.title},
                      {"article_abstract", abstract},
                      {"location", post.place},
                      {"member_name", post.author},
                      {"member_avatar", avatar},
                      {"created_at", std::to_string(post.published_at)},
                      {"article_click", std::to_string(post.views)},
                      {"article_like_count", std::to_string(post.likes)},
                      {"article_comment_count", std::to_string(post.comments)},
                      {"viewer_liked", post.liked ? 1 : 0}};
            // Without images both keys are left out, unlike the empty values of the first form, so
            // a reader must cope with their absence.
            if (!urls.empty()) {
                record["article_image"] = urls.front();
                record["image_list"] = images;
            }
            // A class_id of 0 stands for no class, and then neither class key is sent.
            if (post.class_id != 0) {
                record["class_id"] = std::to_string(post.class_id);
                record["class_name"] = class_name;
            }
            if (detail) record["article_content"] = post.body;
            break;
        }
        default: {
            // One image as a bare text, several as records under varying URL keys.
            json images;
            if (urls.size() == 1) {
                images = urls.front();
            } else if (urls.empty()) {
                // No images gives an empty text rather than an empty list, so article_images is an
                // array only from two images up.
                images = "";
            } else {
                static const char* const kUrlKeys[] = {"url", "file_url", "path"};
                images = json::array();
                for (std::size_t i = 0; i < urls.size(); ++i) {
                    // The key goes round with the index: four images come under url, file_url,
                    // path and url again.
                    images.push_back({{kUrlKeys[i % 3], urls[i]}});
                }
            }
            // The full body goes out as content whether or not detail is asked for, so neither
            // detail nor the abstract affects this form. Types are mixed as well: page_view and
            // liked are texts, while like_count and comment_count are numbers.
            record = {{"id", std::to_string(post.id)},
                      {"title", post.title},
                      {"content", post.body},
                      {"article_images", images},
                      {"area_info", post.place},
                      {"nickname", post.author},
                      {"avatar", avatar},
                      {"article_publish_time", post.published_at},
                      {"page_view", std::to_string(post.views)},
                      {"like_count", post.likes},
                      {"comment_count", post.comments},
                      {"liked", post.liked ? "1" : "0"}};
            if (post.class_id != 0) {
                // Sent as a number here, where the second form sends it as text.
                record["class_id"] = post.class_id;
                record["class_name"] = class_name;
            }
            break;
        }
    }
    return record;
}

}  // namespace sandbox::community
