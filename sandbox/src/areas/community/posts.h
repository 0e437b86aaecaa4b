// Reading the board's posts and answering them in the record forms the service uses: the same
// post may come under `id` or `article_id`, `title` or `article_title`, with numbers as text and
// its images as a list of URLs, a list of records or a single text.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/call_values.h"
#include "core/db.h"
#include "core/method_registry.h"
#include "core/paging.h"

namespace sandbox::community {

struct Post {
    std::int64_t id = 0;
    std::int64_t class_id = 0;
    std::string class_zh, class_ko;
    std::string title, body, place;
    std::string author, author_avatar;  // avatar: a path of this sandbox or empty
    std::vector<std::string> images;    // paths under /sandbox/files/
    std::int64_t views = 0, likes = 0, comments = 0;
    bool liked = false;             // by the calling member
    std::int64_t published_at = 0;  // Unix seconds
};

struct FeedQuery {
    std::optional<std::int64_t> class_id;
    std::optional<std::string> keyword;
    std::optional<std::string> content_lang;  // "zh" or "ko"
    PageRequest page{1, 20};
};

struct FeedPage {
    std::vector<Post> posts;
    std::int64_t total = 0;
};

FeedPage find_posts(Db& db, const FeedQuery& query, std::int64_t viewer_id);
std::optional<Post> find_post(Db& db, std::int64_t id, std::int64_t viewer_id);
bool post_exists(Db& db, std::int64_t id);

// A post that a member publishes: newest on the board at once.
struct NewMemberPost {
    std::int64_t class_id = 0;
    std::string lang;  // zh, ko or mixed
    std::string title, body, place;
    std::int64_t member_id = 0;
    std::vector<std::string> images;  // paths under /sandbox/files/
    std::int64_t published_at = 0;    // Unix seconds
};
// Adds the post; answers its id.
std::int64_t add_member_post(Db& db, const NewMemberPost& post);
bool class_exists(Db& db, std::int64_t class_id);
// Adds a class to the board unless it has one with that id.
void add_class(Db& db, std::int64_t id, const std::string& name_zh, const std::string& name_ko);

// The post named by `target_type` "life" (or "local_life") and `target_id`, as the comment and
// like methods take it: its id, or the failure to answer with.
struct Target {
    std::int64_t post_id = 0;
    std::optional<MethodResult> failure;
};
Target read_target(CallContext& context);

// The post as a feed record, or (detail) as the detail's article_info with the full body.
nlohmann::json post_record(const Post& post, bool korean, const std::string& origin, bool detail);

}  // namespace sandbox::community
