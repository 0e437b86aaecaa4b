// Addresses of two seeded members: a default one, one with only a landline and the member's
// name in both scripts, and one in a city without districts.
#include "areas/addresses/addresses_area.h"

namespace sandbox::addresses {

namespace {

struct SeedAddress {
    std::int64_t member_id;
    const char* true_name;
    const char* mob_phone;
    const char* tel_phone;
    std::int64_t area_id, city_id;
    const char* area_info;
    const char* address;
    int is_default;
};

constexpr SeedAddress kAddresses[] = {
    {10001, "金美善", "13800138000", "", 45060, 1674, "吉林 延边 延吉 发展区",
     "长白山西路 1088 号 3 单元 502 室", 1},
    {10001, "金美善 김미선", "", "0433-2512345", 45062, 1674, "吉林 延边 延吉 河南区",
     "友谊路 21 号 延边大学 &amp; 科技楼 (收发室)", 0},
    {10006, "赵英男", "13500001111", "", 1677, 1677, "吉林 延边 珲春", "新安街 9 号 1 楼", 1},
};

}  // namespace

void seed_addresses(Db& db) {
    for (const auto& a : kAddresses) {
        db.prepare(
              "INSERT INTO member_addresses (member_id, true_name, mob_phone, tel_phone, area_id,"
              " city_id, area_info, address, is_default, created_at)"
              " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, CAST(strftime('%s','now') AS INTEGER) * 1000)",
              a.member_id, a.true_name, a.mob_phone, a.tel_phone, a.area_id, a.city_id, a.area_info,
              a.address, a.is_default)
            .run();
    }
}

}  // namespace sandbox::addresses
