// The board's class of members' posts, and the levels of the listing category tree below the
// market's ten categories: two levels under most, three under phones.
#include <cstdint>

#include "areas/community/posts.h"
#include "areas/publish/publish_area.h"

namespace sandbox::publish {

namespace {

constexpr std::int64_t kLifeClassId = 22;

struct SeedCategory {
    std::int64_t id;
    std::int64_t parent_id;  // 1 to 10: a market category
    const char* zh;
    const char* ko;
};

constexpr SeedCategory kCategories[] = {
    {101, 1, "手机", "휴대폰"},
    {10101, 101, "苹果手机", "아이폰"},
    {10102, 101, "安卓手机", "안드로이드폰"},
    {10103, 101, "老人机", "효도폰"},
    {102, 1, "电脑", "컴퓨터"},
    {103, 1, "平板", "태블릿"},
    {104, 1, "相机", "카메라"},
    {201, 2, "大家电", "대형가전"},
    {202, 2, "厨房电器", "주방가전"},
    {203, 2, "小家电", "소형가전"},
    {301, 3, "家具", "가구"},
    {302, 3, "床上用品", "침구"},
    {303, 3, "家居装饰", "인테리어 소품"},
    {401, 4, "女装", "여성의류"},
    {402, 4, "男装", "남성의류"},
    {403, 4, "鞋靴", "신발"},
    {404, 4, "箱包", "가방"},
    {501, 5, "童车童床", "유모차·침대"},
    {502, 5, "玩具", "장난감"},
    {503, 5, "童装", "아동복"},
    {601, 6, "教材教辅", "교재·참고서"},
    {602, 6, "小说文学", "소설·문학"},
    {603, 6, "儿童读物", "어린이책"},
    {701, 7, "健身器材", "헬스기구"},
    {702, 7, "自行车", "자전거"},
    {703, 7, "户外装备", "아웃도어"},
    {801, 8, "轿车", "승용차"},
    {802, 8, "SUV", "SUV"},
    {803, 8, "电动车", "전동차"},
    {901, 9, "厨具", "주방용품"},
    {902, 9, "清洁用品", "청소용품"},
    {903, 9, "其他", "기타"},
    {1001, 10, "猫用品", "고양이용품"},
    {1002, 10, "狗用品", "강아지용품"},
};

}  // namespace

void seed_publish(Db& db) {
    // The board's class of the posts members publish from the desktop (the seeded posts have
    // classes of their own).
    community::add_class(db, kLifeClassId, "邻里生活", "동네생활");

    for (const auto& category : kCategories) {
        db.prepare(
              "INSERT INTO publish_categories (id, parent_id, name_zh, name_ko) VALUES (?, ?, ?, "
              "?)",
              category.id, category.parent_id, category.zh, category.ko)
            .run();
    }
}

}  // namespace sandbox::publish
