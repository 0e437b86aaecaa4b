// The region's places, with the Korean names the interface shows.
#include <cstdint>

#include "areas/regions/regions.h"

namespace sandbox::regions {

namespace {

// The parent and position are not part of an entry; seed_regions supplies them from the table an
// entry stands in and its place there.
struct SeedPlace {
    std::int64_t id;
    const char* zh;
    const char* ko;
};

// The order here is the order in which the cities are listed: 和龙 gets position 0, 延吉 3.
constexpr SeedPlace kCities[] = {
    {1671, "和龙", "화룡"}, {1672, "图们", "도문"}, {1673, "安图县", "안도"},
    {1674, "延吉", "연길"}, {1675, "敦化", "돈화"}, {1676, "汪清县", "왕청"},
    {1677, "珲春", "훈춘"}, {1678, "龙井", "용정"},
};

// Must equal the id of 延吉 in kCities, or its districts would be filed under another parent.
constexpr std::int64_t kYanji = 1674;
constexpr SeedPlace kYanjiDistricts[] = {
    {45057, "北大区", "북대구"}, {45058, "朝阳川", "조양천"}, {45059, "大成村", "대성촌"},
    {45060, "发展区", "발전구"}, {45061, "公园区", "공원구"}, {45062, "河南区", "하남구"},
    {45063, "金达莱", "금달래"}, {45064, "开发区", "개발구"}, {45065, "天池路", "천지로"},
    {45066, "铁南区", "철남구"}, {45067, "小河龙", "소하룡"}, {45068, "小营乡", "소영향"},
    {45069, "延大区", "연대구"}, {45070, "延东区", "연동구"}, {45071, "延西区", "연서구"},
    {45072, "依兰镇", "의란진"}, {45073, "中心区", "중심구"}, {45074, "其他地区", "기타지역"},
};

// A plain INSERT on a primary key, so each id may be seeded only once.
void insert_place(Db& db, const SeedPlace& place, std::int64_t parent_id, int position) {
    db.prepare(
          "INSERT INTO regions (id, parent_id, name_zh, name_ko, position) VALUES (?, ?, ?, ?, ?)",
          place.id, parent_id, place.zh, place.ko, position)
        .run();
}

}  // namespace

void seed_regions(Db& db) {
    insert_place(db, {kProvinceId, "吉林", "지린성"}, 0, 0);
    insert_place(db, {kPrefectureId, "延边", "연변"}, kProvinceId, 0);
    int position = 0;
    for (const auto& city : kCities) insert_place(db, city, kPrefectureId, position++);
    // Positions order places of one parent only, so the districts start again from 0.
    position = 0;
    for (const auto& district : kYanjiDistricts) insert_place(db, district, kYanji, position++);
}

}  // namespace sandbox::regions
