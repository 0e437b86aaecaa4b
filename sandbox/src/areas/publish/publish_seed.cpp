// The region's places, with the Korean names the interface shows, and the levels of the listing
// category tree below the market's ten categories: two levels under most, three under phones.
#include <cstdint>

#include "areas/community/posts.h"
#include "areas/publish/publish_area.h"
#include "areas/publish/regions.h"

namespace sandbox::publish {

namespace {

struct SeedPlace {
    std::int64_t id;
    const char* zh;
    const char* ko;
};

constexpr SeedPlace kCities[] = {
    {1671, "和龙", "화룡"}, {1672, "图们", "도문"}, {1673, "安图县", "안도"},
    {1674, "延吉", "연길"}, {1675, "敦化", "돈화"}, {1676, "汪清县", "왕청"},
    {1677, "珲春", "훈춘"}, {1678, "龙井", "용정"},
};

constexpr std::int64_t kYanji = 1674;
constexpr std::int64_t kLifeClassId = 22;

constexpr SeedPlace kYanjiDistricts[] = {
    {45057, "北大区", "북대구"}, {45058, "朝阳川", "조양천"}, {45059, "大成村", "대성촌"},
    {45060, "发展区", "발전구"}, {45061, "公园区", "공원구"}, {45062, "河南区", "하남구"},
    {45063, "金达莱", "금달래"}, {45064, "开发区", "개발구"}, {45065, "天池路", "천지로"},
    {45066, "铁南区", "철남구"}, {45067, "小河龙", "소하룡"}, {45068, "小营乡", "소영향"},
    {45069, "延大区", "연대구"}, {45070, "延东区", "연동구"}, {45071, "延西区", "연서구"},
    {45072, "依兰镇", "의란진"}, {45073, "中心区", "중심구"}, {45074, "其他地区", "기타지역"},
};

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

void insert_place(Db& db, const SeedPlace& place, std::int64_t parent_id, int position) {
    db.prepare(
          "INSERT INTO regions (id, parent_id, name_zh, name_ko, position) VALUES (?, ?, ?, ?, ?)",
          place.id, parent_id, place.zh, place.ko, position)
        .run();
}

}  // namespace

void seed_publish(Db& db) {
    // The board's class of the posts members publish from the desktop (the seeded posts have
    // classes of their own).
    community::add_class(db, kLifeClassId, "邻里生活", "동네생활");

    insert_place(db, {kProvinceId, "吉林", "지린성"}, 0, 0);
    insert_place(db, {kPrefectureId, "延边", "연변"}, kProvinceId, 0);
    int position = 0;
    for (const auto& city : kCities) insert_place(db, city, kPrefectureId, position++);
    position = 0;
    for (const auto& district : kYanjiDistricts) insert_place(db, district, kYanji, position++);

    for (const auto& category : kCategories) {
        db.prepare(
              "INSERT INTO publish_categories (id, parent_id, name_zh, name_ko) VALUES (?, ?, ?, "
              "?)",
              category.id, category.parent_id, category.zh, category.ko)
            .run();
    }
}

}  // namespace sandbox::publish
