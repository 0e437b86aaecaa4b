// The seeded board posts of the community hub: two of member 10001's (one titled in Korean
// only), one of member 10002's; three life posts of member 10001 on the neighbourhood board, the
// oldest of which the hub lists among the board posts.
#include <chrono>

#include "areas/community/posts.h"
#include "areas/myPosts/myPosts_area.h"

namespace sandbox::my_posts {

namespace {

struct SeedBoardPost {
    std::int64_t member_id;
    const char* title;
    const char* body;
    const char* place;
    std::int64_t age_s;
};

constexpr SeedBoardPost kBoardPosts[] = {
    {10001, "周末一起去帽儿山徒步", "周六早上八点在公园门口集合，欢迎邻居们参加。", "延吉 公园区",
     3 * 86400},
    {10001, "주말 등산 모임", "토요일 아침 8시에 공원 입구에서 만나요.", "延吉 河南区", 5 * 86400},
    {10002, "寻找羽毛球搭子", "每周三晚上在体育馆，有意者联系。", "龙井", 2 * 86400},
};

struct SeedLifePost {
    const char* lang;
    const char* title;
    const char* body;
    const char* place;
    std::int64_t age_s;
};

constexpr SeedLifePost kLifePosts[] = {
    {"zh", "阳台多肉送给邻居", "自家阳台养的多肉分盆了，想要的邻居留言。", "延吉 发展区",
     9 * 86400},
    {"ko", "베란다 화분 나눔합니다", "집에서 키운 다육이 화분을 나눔해요.", "龙井", 11 * 86400},
    {"zh", "旧书架换一盆绿萝", "搬家用不上的书架，想换一盆绿萝。", "珲春", 13 * 86400},
};

}  // namespace

void seed_my_posts(Db& db) {
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    for (const auto& post : kBoardPosts) {
        db.prepare(
              "INSERT INTO my_posts_board (member_id, title, body, place, published_at)"
              " VALUES (?, ?, ?, ?, ?)",
              post.member_id, post.title, post.body, post.place, now - post.age_s)
            .run();
    }
    for (const auto& post : kLifePosts) {
        community::NewMemberPost life;
        life.lang = post.lang;
        life.title = post.title;
        life.body = post.body;
        life.place = post.place;
        life.member_id = 10001;
        life.published_at = now - post.age_s;
        community::add_member_post(db, life);
    }
    db.prepare(
          "INSERT OR IGNORE INTO my_posts_hub_life (post_id) SELECT id FROM community_posts"
          " WHERE member_id = 10001 ORDER BY published_at, id LIMIT 1")
        .run();
}

}  // namespace sandbox::my_posts
