// Members of the region, in Chinese and Korean, with the awkward forms a client must cope with:
// an empty real name, a phone number inside a name, HTML entities, mixed scripts, and an
// avatar that the sandbox serves itself.
#include <string>

#include "areas/auth/auth_area.h"
#include "core/files_table.h"

namespace sandbox::auth {

namespace {

struct SeedMember {
    std::int64_t id;
    const char* username;
    const char* truename;
    const char* mobile;
    const char* avatar;  // a path under this sandbox ("/sandbox/...") or empty
};

constexpr SeedMember kMembers[] = {
    {10001, "meishan_jin", "金美善", "13800138000", "/sandbox/files/avatars/10001.svg"},
    {10002, "park_sungho", "박성호", "13943301122", ""},
    {10003, "春花小店", "", "15004335566", ""},
    {10004, "wang_shifu", "二手车 王师傅 13904431234", "13904431234",
     "/sandbox/files/avatars/10004.svg"},
    {10005, "kims_kitchen", "Kim&#39;s 朝鲜族小吃 &amp; 김밥 &lt;延吉&gt;", "18643378899", ""},
    {10006, "yanji_zhao", "延吉 연길 赵英男", "13500001111", ""},
    // Known to the others only as friends (the member tools); members who sign up later take
    // the ids after these.
    {10200, "choi_minji", "崔敏智 최민지", "17700000001", ""},
    {10201, "liu_yang", "刘洋", "17700000002", ""},
    {10202, "jin_hana", "金하나", "17700000003", ""},
};

std::string avatar_svg(const char* initial, const char* colour) {
    return std::string(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"96\" height=\"96\" "
               "viewBox=\"0 0 96 96\"><rect width=\"96\" height=\"96\" rx=\"48\" fill=\"") +
           colour +
           "\"/><text x=\"48\" y=\"62\" font-size=\"44\" text-anchor=\"middle\" "
           "fill=\"#ffffff\" font-family=\"sans-serif\">" +
           initial + "</text></svg>";
}

}  // namespace

void seed_members(Db& db) {
    for (const auto& member : kMembers) {
        db.prepare(
              "INSERT INTO members (id, username, truename, mobile, avatar, created_at) "
              "VALUES (?, ?, ?, ?, ?, CAST(strftime('%s','now') AS INTEGER) * 1000)",
              member.id, member.username, member.truename, member.mobile, member.avatar)
            .run();
    }
    put_file(db, "avatars/10001.svg", "image/svg+xml", avatar_svg("金", "#1f6f6a"));
    put_file(db, "avatars/10004.svg", "image/svg+xml", avatar_svg("王", "#8a4b2c"));
}

}  // namespace sandbox::auth
