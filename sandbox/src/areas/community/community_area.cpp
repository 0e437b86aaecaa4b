// The community area: the board's posts of the section "life", their categories, and the likes
// and comments of members. Seeded after auth, whose members write some of the posts.
#include "areas/community/community_area.h"

#include "core/area.h"

namespace sandbox::community {

namespace {

void add_methods(MethodRegistry& registry) {
    add_feed_methods(registry);
    add_comment_methods(registry);
    add_like_methods(registry);
}

const AreaRegistration kRegistration{{
    .name = "community",
    .seeded_after = {"auth"},
    .schema = "CREATE TABLE IF NOT EXISTS community_classes ("
              "  id INTEGER PRIMARY KEY,"
              "  name_zh TEXT NOT NULL,"
              "  name_ko TEXT NOT NULL);"
              // class_id 0: a post filed under no category. lang: zh, ko or mixed (both scripts);
              // images: a JSON list of paths served under /sandbox/files/.
              "CREATE TABLE IF NOT EXISTS community_posts ("
              "  id INTEGER PRIMARY KEY,"
              "  class_id INTEGER NOT NULL DEFAULT 0,"
              "  lang TEXT NOT NULL,"
              "  title TEXT NOT NULL,"
              "  body TEXT NOT NULL,"
              "  place TEXT NOT NULL DEFAULT '',"
              "  member_id INTEGER REFERENCES members(id) ON DELETE SET NULL,"
              "  author_name TEXT NOT NULL DEFAULT '',"
              "  images TEXT NOT NULL DEFAULT '[]',"
              "  views INTEGER NOT NULL DEFAULT 0,"
              // Likes from residents who are not members of this sandbox.
              "  outside_likes INTEGER NOT NULL DEFAULT 0,"
              "  published_at INTEGER NOT NULL);"
              "CREATE INDEX IF NOT EXISTS community_posts_by_time"
              "  ON community_posts (published_at DESC, id DESC);"
              "CREATE TABLE IF NOT EXISTS community_likes ("
              "  post_id INTEGER NOT NULL REFERENCES community_posts(id) ON DELETE CASCADE,"
              "  member_id INTEGER NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
              "  created_at INTEGER NOT NULL,"
              "  PRIMARY KEY (post_id, member_id));"
              // A comment of a member (member_id) or of a resident known only by name.
              "CREATE TABLE IF NOT EXISTS community_comments ("
              "  id INTEGER PRIMARY KEY,"
              "  post_id INTEGER NOT NULL REFERENCES community_posts(id) ON DELETE CASCADE,"
              "  member_id INTEGER REFERENCES members(id) ON DELETE SET NULL,"
              "  author_name TEXT NOT NULL DEFAULT '',"
              "  content TEXT NOT NULL,"
              "  created_at INTEGER NOT NULL);"
              "CREATE INDEX IF NOT EXISTS community_comments_by_post"
              "  ON community_comments (post_id, id);",
    .seed = &seed_board,
    .add_methods = &add_methods,
    .add_controls = &add_controls,
}};

}  // namespace

}  // namespace sandbox::community
