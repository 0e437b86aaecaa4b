// The seeded market: two hundred listings of the region in Chinese, in Korean and in both
// scripts, in every trade status, over the last four weeks; prices with and without fen, above
// and below a thousand yuan; none to five pictures served by this sandbox, and a short video on
// some. Four members of the auth seed sell listings of their own (ids 20, 40, ... are member
// 10001's), the rest come from residents, some with a phone number in their name.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "areas/market/listings.h"
#include "areas/market/market_area.h"
#include "core/files_table.h"
#include "core/png_image.h"

namespace sandbox::market {

namespace {

// One row of market_categories. The ids double as the category_id values that kTemplates refers
// to, so renumbering one table means renumbering the other.
struct Category {
    std::int64_t id;
    const char* zh;
    const char* ko;
};

// Ids run from 1 while indexes run from 0. generate_listings picks by index, so listing 201 takes
// index 1, which is category 2.
constexpr Category kCategories[] = {
    {1, "数码产品", "디지털기기"},    {2, "家用电器", "가전제품"}, {3, "家具家居", "가구·인테리어"},
    {4, "服装鞋包", "의류·잡화"},     {5, "母婴用品", "유아용품"}, {6, "图书教材", "도서"},
    {7, "运动户外", "스포츠·레저"},   {8, "二手车", "중고차"},     {9, "生活用品", "생활용품"},
    {10, "宠物用品", "반려동물용품"},
};

struct Place {
    const char* zh;
    const char* ko;
    const char* both;
};

// Each place is written three ways, because a listing shows its place in the script it is written
// in; `both` serves the listings in mixed script.
constexpr Place kPlaces[] = {
    {"延吉市 公园街道", "연길시 공원가두", "延吉 · 연길 公园街道"},
    {"延吉市 河南街道", "연길시 하남가두", "河南街道 하남가두"},
    {"龙井市", "룡정시", "龙井 · 룡정"},
    {"珲春市", "훈춘시", "珲春 훈춘"},
    {"图们市", "도문시", "图们 · 도문"},
    {"延吉市 建工街道", "연길시 건공가두", "建工街道 건공가두"},
    {"和龙市", "화룡시", "和龙 · 화룡"},
    {"敦化市", "돈화시", "敦化 돈화"},
    {"延吉市 北山街道", "연길시 북산가두", "北山街道 · 북산가두"},
    {"安图县", "안도현", "安图 안도"},
};

// The text of a seeded listing before its place is filled in. `lang` also decides which form of
// the place is used, so it has to be one of the three values named below.
struct Template {
    std::int64_t category_id;
    const char* lang;  // zh, ko or both
    const char* title;
    const char* body;    // `{place}` becomes the listing's place
    // A starting price. seed_market adds n % 7 steps of a twentieth, cut down to whole yuan:
    // listing 62 uses the 4500 template, 6 * 225 = 1350 becomes 1300, and the price is 5800.
    std::int64_t price;  // fen
};

// Picked by listing number modulo the table's size, so with 24 templates listing 24 is the first
// to use the entry at index 0. Adding or removing an entry shifts the text, category and base
// price of the seeded listings.
constexpr Template kTemplates[] = {
    {1, "zh", "苹果手机 iPhone 13 128G 午夜色",
     "九成新，电池健康 89%，无拆无修，送手机壳和钢化膜。{place}可以面交，不邮寄。", 265000},
    {1, "ko", "갤럭시 탭 S7 와이파이 128GB",
     "거의 사용 안 했어요. 케이스와 펜 포함, 박스 있습니다. {place}에서 직거래 원해요.", 180000},
    {1, "both", "笔记本电脑 ThinkPad X1 · 노트북 팝니다",
     "i7 / 16G / 512G，公司换新淘汰。 회사에서 쓰던 노트북이고 상태 좋아요.", 320000},
    {2, "zh", "海尔双门冰箱 218升",
     "搬家出售，制冷正常，外观有轻微划痕。需自提，{place}六楼无电梯。", 60000},
    {2, "ko", "쿠쿠 전기밥솥 6인용",
     "1년 사용했고 내솥 코팅 멀쩡합니다. {place} 직거래만 가능해요.", 8000},
    {2, "both", "滚筒洗衣机 8公斤 · 드럼세탁기",
     "小天鹅，用了三年，功能全部正常。 설치는 직접 하셔야 합니다.", 95050},
    {3, "zh", "实木书桌加椅子一套", "孩子上大学了用不上，桌面 1.2 米，椅子可升降。{place}自提。",
     45000},
    {3, "ko", "원목 식탁 4인용 의자 포함", "이사 가게 되어 급처합니다. 생활 스크래치 약간 있어요.",
     120000},
    {3, "both", "布艺沙发 三人位 · 3인용 소파",
     "灰色布艺，可拆洗。 쿠션 상태 좋고 반려동물 없는 집이에요.", 88000},
    {4, "zh", "羽绒服 女款 M 码 白色", "去年冬天买的，只穿过几次，干洗过。延边冬天穿正好。", 29950},
    {4, "ko", "등산화 270mm 한 번 신었어요", "사이즈가 안 맞아서 팝니다. 모아산 한 번 다녀왔어요.",
     15000},
    {5, "zh", "婴儿推车 可坐可躺", "宝宝长大了用不上，车篮完好，可折叠放后备箱。", 35000},
    {5, "both", "儿童安全座椅 · 카시트 0-4세", "ISOFIX 接口，无事故。 세탁 완료했습니다.", 52000},
    {6, "zh", "高考复习资料一整套", "数学、语文、英语、理综，有少量笔记。{place}送货上门。", 5000},
    {6, "ko", "한국어 능력시험 교재 세트", "TOPIK II 교재 5권, 필기 거의 없어요.", 4500},
    {7, "zh", "山地自行车 27速 铝合金车架", "骑了一年，刚换过刹车片和链条。适合上下班通勤。",
     78000},
    {7, "ko", "캠핑 텐트 4인용 풀세트", "타프, 매트, 랜턴까지 드려요. {place} 근처 직거래.", 65000},
    {7, "both", "滑雪板 · 스노보드 세트 150cm", "带固定器和鞋 42 码。 바인딩, 부츠 포함입니다.",
     110000},
    {8, "zh", "2016年 大众朗逸 1.6L 自动挡",
     "一手车，行驶 8 万公里，按时保养，无大事故。{place}可看车试驾。", 5680000},
    {8, "ko", "2018년식 현대 투싼 디젤", "주행거리 9만 km, 정비 기록 있어요. 연길 시내 시승 가능.",
     9350000},
    {9, "zh", "电暖气 油汀 13片", "暖气不热时用的，开一晚上屋里很暖和。", 12000},
    {9, "both", "泡菜坛子 大号 · 김치 항아리", "陶瓷的，能装二十斤白菜。 김장철에 딱 좋아요.",
     8800},
    {10, "zh", "猫爬架 大型 带窝", "家里猫咪不爱玩，九成新，{place}自提。", 15000},
    {10, "ko", "강아지 이동장 중형", "비행기 탑승 가능한 사이즈입니다. 세척 완료.", 25000},
};

// Six of the ten entries are "available", so open listings prevail. Both listing loops index this
// table by a number modulo its size, which makes the order matter as well as the counts.
constexpr const char* kStatuses[] = {"available", "available", "reserved", "available",
                                     "sold",      "available", "paused",   "available",
                                     "completed", "available"};

// Residents who are not members of this sandbox; their seller ids start at 20001.
constexpr const char* kResidents[] = {
    "王阿姨", "李师傅 13904438765",   "김민지",   "小张二手", "朴大姐", "二手 小王 15526668888",
    "박서준", "回收 186043312345 号", "老金家电", "이영희",
};
// The resident at index i sells as 20001 + i, so the ten residents take 20001 to 20010, apart from
// the member ids returned below.
constexpr std::int64_t kResidentIds = 20001;

// Members of the auth seed who sell: by listing id modulo 20.
std::int64_t member_seller(int n) {
    // Each of the four members gets every twentieth listing, ten of the two hundred. The 0 of the
    // default case means that no member sells it, and seed_market then falls back to a resident.
    switch (n % 20) {
        case 0:
            return 10001;
        case 5:
            return 10004;
        case 10:
            return 10002;
        case 15:
            return 10006;
        default:
            return 0;
    }
}

// Pictures are numbered 1 to kPictures. put_pictures stores exactly these numbers and pictures_for
// yields no others, so both must keep using this constant.
constexpr int kPictures = 20;
constexpr int kListings = 200;

// Fewer colours than pictures: 1, 9 and 17 share one. The number drawn on the picture tells them
// apart.
const Rgb kColours[] = {
    {0x2e, 0x6b, 0x8a}, {0x8a, 0x4b, 0x2c}, {0x5b, 0x7a, 0x2e}, {0x7a, 0x3e, 0x7e},
    {0x1f, 0x6f, 0x6a}, {0xa0, 0x5a, 0x14}, {0x3b, 0x5b, 0x92}, {0x9b, 0x2d, 0x3a},
};

// Stores each numbered picture twice, full size and as a thumbnail of the same 4:3 shape and
// colour, under the paths that picture_path and thumbnail_path give for that number.
void put_pictures(Db& db) {
    for (int i = 1; i <= kPictures; ++i) {
        const Rgb colour = kColours[i % std::size(kColours)];
        const Rgb ink{0xff, 0xff, 0xff};
        put_file(db, picture_path(i), "image/png",
                 striped_png(360, 270, colour, ink, std::to_string(i)));
        put_file(db, thumbnail_path(i), "image/png",
                 striped_png(120, 90, colour, ink, std::to_string(i)));
    }
}

// The clip that scripts/setup makes with GStreamer; without it the listings have no video.
std::string put_video(Db& db) {
    // The clip is read from the development directory at seeding time and copied into the
    // database's files. A missing clip is not fatal: the warning is printed and the empty path
    // returned here is what a listing without video stores.
    const std::string source = std::string(TAMWICK_DEV_DIR) + "/market-clip.webm";
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "market: %s is missing (run scripts/setup); no listing has a video\n",
                     source.c_str());
        return "";
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    put_file(db, "market/clip.webm", "video/webm", bytes.str());
    return "market/clip.webm";
}

// Replaces every `{place}` and returns text without one unchanged. The search restarts at the
// beginning after each replacement, so `place` must not contain the marker itself or the loop
// would not end. The 7 is the marker's length.
std::string replace_place(std::string text, const std::string& place) {
    for (auto at = text.find("{place}"); at != std::string::npos; at = text.find("{place}")) {
        text.replace(at, 7, place);
    }
    return text;
}

// Answers a JSON array of picture numbers as text. The step of 3 shares no factor with 20, so a
// listing shows no picture twice for counts up to 20. For n = 5 and count 5 the result is
// [16,19,2,5,8]; a count of 0 gives [].
std::string pictures_for(int n, int count) {
    nlohmann::json pictures = nlohmann::json::array();
    for (int k = 0; k < count; ++k) pictures.push_back((n * 7 + k * 3) % kPictures + 1);
    return pictures.dump();
}

// The integers have no initial value, so whoever fills a NewListing must set each of them before
// insert_listing. Strings left out stay empty, as `video` does in generate_listings.
struct NewListing {
    std::int64_t id, category_id;
    std::string lang, title, body, place;
    std::int64_t seller_id;
    std::string seller_name;
    std::int64_t price;
    std::string status, pictures, video;
    std::int64_t views, outside_favorites, added_at, sorted_at;
};

// Values are bound by position: a new column needs its name, its question mark and its value at
// the same place in all three lists. The id is given explicitly, which keeps the row's id equal to
// the number its contents derive from.
void insert_listing(Db& db, const NewListing& l) {
    db.prepare(
          "INSERT INTO market_listings (id, category_id, lang, title, body, place, seller_id,"
          " seller_name, price, status, pictures, video, views, outside_favorites, added_at,"
          " sorted_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          l.id, l.category_id, l.lang, l.title, l.body, l.place, l.seller_id, l.seller_name,
          l.price, l.status, l.pictures, l.video, l.views, l.outside_favorites, l.added_at,
          l.sorted_at)
        .run();
}

std::int64_t now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void seed_market(Db& db) {
    for (const auto& category : kCategories) {
        db.prepare("INSERT INTO market_categories (id, name_zh, name_ko) VALUES (?, ?, ?)",
                   category.id, category.zh, category.ko)
            .run();
    }
    put_pictures(db);
    // Stored once; the listings with a video share this one path.
    const std::string video = put_video(db);

    // Read once, so that the ages of all listings are measured from the same instant.
    const auto now = now_seconds();
    // Ids grow with time, as on a live market: listing 200 is the newest.
    for (int n = 1; n <= kListings; ++n) {
        const auto& t = kTemplates[n % std::size(kTemplates)];
        const auto& place = kPlaces[n % std::size(kPlaces)];
        const std::string lang = t.lang;
        // Picks the form of the place that matches the listing's script, for both the place field
        // and the marker in the body.
        const std::string place_text = lang == "ko"     ? place.ko
                                       : lang == "both" ? place.both
                                                        : place.zh;
        // Three hours lie between neighbours, plus a shift of under an hour that cannot change
        // their order, plus two minutes so that none is dated now. Listing 200 is 3520 seconds
        // old, listing 1 is 2149931 seconds, nearly 25 days.
        const std::int64_t age = (kListings - n) * 10800 + (n * 611) % 3600 + 120;
        const auto member = member_seller(n);
        const auto resident = n % std::size(kResidents);

        NewListing l;
        l.id = n;
        l.category_id = t.category_id;
        l.lang = lang;
        l.title = t.title;
        l.body = replace_place(t.body, place_text);
        l.place = place_text;
        // The same index gives a resident's id and name, so the two stay paired. Members' listings
        // store their id with an empty name.
        l.seller_id = member ? member : kResidentIds + static_cast<std::int64_t>(resident);
        l.seller_name = member ? "" : kResidents[resident];
        // Prices move around the template's; every fourth keeps some fen.
        l.price = t.price + (n % 7) * (t.price / 20) / 100 * 100 + (n % 4 == 1 ? 50 : 0);
        // Adding n / 10 shifts the status for each group of ten. Without it, listings ending in 0
        // or 5, which include all the members' own, would always be available; with it 20, 40, 60,
        // 80 and 100 are reserved, sold, paused, completed and available.
        l.status = kStatuses[(n + n / 10) % std::size(kStatuses)];
        // One listing in 48 has a video and no picture; others none to five pictures.
        l.pictures = pictures_for(n, n % 48 == 17 ? 0 : n % 6);
        // The listings with n % 48 == 17 also satisfy this test, so 17 has a video alone, while 33
        // has a video and three pictures.
        l.video = n % 16 == 1 ? video : "";
        l.views = 5 + (n * 37) % 600;
        l.outside_favorites = (n * 11) % 30;
        // A refresh leaves this date alone: listing 13 was added about 23.4 days ago, while its
        // sorted_at below lies only half as far back.
        l.added_at = now - age;
        // Every thirteenth listing was refreshed by its seller since.
        l.sorted_at = n % 13 == 0 ? now - age / 2 : l.added_at;
        insert_listing(db, l);
    }
}

std::int64_t generate_listings(Db& db, int count, std::int64_t now_s) {
    // An empty table gives 0 here, so numbering starts at 1; after the seed it continues at 201.
    // Repeated calls therefore add to earlier listings.
    auto first = db.prepare("SELECT coalesce(max(id), 0) FROM market_listings");
    first.step();
    const std::int64_t base = first.int64(0);
    // One transaction spans the whole loop, so a large count costs a single commit. A count of
    // zero or less adds nothing and still answers the total.
    Transaction transaction(db);
    for (int k = 0; k < count; ++k) {
        const std::int64_t n = base + k + 1;
        // Category, place and resident tables all have ten entries, so the same three always occur
        // together: each listing ending in 1 has category 2 and seller 20002.
        const auto& category = kCategories[n % std::size(kCategories)];
        const auto& place = kPlaces[n % std::size(kPlaces)];
        const auto resident = n % std::size(kResidents);
        // Both scripts, so that the listings are found for either language.
        NewListing l;
        l.id = n;
        l.category_id = category.id;
        l.lang = "both";
        l.title = std::string(category.zh) + " · " + category.ko + " #" + std::to_string(n);
        l.body = std::string(place.zh) + "的邻居出售的第 " + std::to_string(n) + " 件物品。 " +
                 place.ko + " 이웃이 올린 " + std::to_string(n) + "번째 상품입니다.";
        l.place = place.both;
        // Generated listings go to residents only, so the members' own listings stay as seeded.
        l.seller_id = kResidentIds + static_cast<std::int64_t>(resident);
        l.seller_name = kResidents[resident];
        // Ranges from 1000 to 500999 fen; listing 201 costs 92719.
        l.price = 1000 + (n * 7919) % 500000;
        l.status = kStatuses[n % std::size(kStatuses)];
        l.pictures = pictures_for(static_cast<int>(n), static_cast<int>(n % 4));
        l.views = n % 500;
        l.outside_favorites = n % 17;
        // Spread over the last thirty days.
        l.added_at = now_s - (n * 7919) % (30 * 86400);
        // None counts as refreshed. Unlike in the seed, a higher id is not newer: 202 lies 7919
        // seconds further back than 201, until the remainder wraps round.
        l.sorted_at = l.added_at;
        insert_listing(db, l);
    }
    transaction.commit();
    auto total = db.prepare("SELECT count(*) FROM market_listings");
    total.step();
    return total.int64(0);
}

}  // namespace sandbox::market
