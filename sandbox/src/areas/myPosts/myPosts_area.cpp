// The member's own posts: what a member manages of what they published. Listings and life posts
// are the market's and the board's own rows, so an edit, bump, status change or delete shows
// there at once; the board posts (themes of the community hub) are kept here. Seeded after the
// market and the board, whose members' rows it reads.
#include "areas/myPosts/myPosts_area.h"

#include "core/area.h"
#include "core/call_values.h"

namespace sandbox::my_posts {

IdReading read_id(const Params& params, const char* name) {
    const auto text = params.get_trimmed(name);
    if (!text) return {0, missing_parameter(name)};
    const auto id = whole_number(*text);
    if (!id) return {0, fail(kBadRequest, std::string("invalid ") + name + ": " + *text)};
    return {*id, std::nullopt};
}

namespace {

void add_methods(MethodRegistry& registry) {
    add_own_listing_methods(registry);
    add_board_post_methods(registry);
    add_life_post_methods(registry);
}

const AreaRegistration kRegistration{{
    .name = "myPosts",
    .seeded_after = {"market", "community", "regions"},
    // A board post of the community hub; place in Chinese ("延吉 公园区"). bumped_at: the last
    // bump, 0 for none; the next is allowed kBumpIntervalS later.
    .schema = "CREATE TABLE IF NOT EXISTS my_posts_board ("
              "  id INTEGER PRIMARY KEY,"
              "  member_id INTEGER NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
              "  title TEXT NOT NULL,"
              "  body TEXT NOT NULL,"
              "  place TEXT NOT NULL DEFAULT '',"
              "  published_at INTEGER NOT NULL,"
              "  bumped_at INTEGER NOT NULL DEFAULT 0);"
              // Life posts that the community hub lists among the member's board posts (posts
              // from before the two were kept apart); my_life_posts leaves them out.
              "CREATE TABLE IF NOT EXISTS my_posts_hub_life ("
              "  post_id INTEGER PRIMARY KEY REFERENCES community_posts(id) ON DELETE CASCADE);"
              // The last bump of a life post; a post without one may be bumped at once.
              "CREATE TABLE IF NOT EXISTS my_posts_life_bumps ("
              "  post_id INTEGER PRIMARY KEY REFERENCES community_posts(id) ON DELETE CASCADE,"
              "  bumped_at INTEGER NOT NULL);",
    .seed = &seed_my_posts,
    .add_methods = &add_methods,
}};

}  // namespace

}  // namespace sandbox::my_posts
