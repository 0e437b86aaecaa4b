// The seeded mall: a dozen categories and a hundred and fifty goods of the region's Chinese and
// Korean shops. Names are "中文|한국어", one language only, both scripts without a bar, and once
// each a name with nothing after or before the bar. Prices above and below a thousand yuan, some
// with fen; a few goods with a market price (one equal to the price), some sold out, some with
// one to three left; two to five photos each, made here as small PNGs and served by this
// sandbox. Store names include a Korean-only one and the bare generic "小店".
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "areas/mall/mall_area.h"
#include "areas/mall/products.h"
#include "core/files_table.h"
#include "core/png_image.h"

namespace sandbox::mall {

namespace {

struct Category {
    std::int64_t id;
    const char* name;
    const char* zh_text;  // a line of the descriptions of its goods
    const char* ko_text;
};

constexpr Category kCategories[] = {
    {1, "韩国食品|한국 식품", "韩国原装进口，保质期内发货。", "한국 정품 수입, 유통기한 내 발송."},
    {2, "美妆护肤|화장품", "专柜正品，支持验货。", "백화점 정품, 검수 가능합니다."},
    {3, "生活用品|생활용품", "家庭常备，满 99 元包邮。", "생활 필수품, 99위안 이상 무료배송."},
    {4, "数码家电|전자제품", "全国联保一年。", "1년 무상 A/S."},
    {5, "母婴用品|유아용품", "宝宝专用，温和无刺激。", "아기 전용, 순하고 자극 없어요."},
    {6, "延边特产|연변 특산품", "延边本地直发，新鲜到家。", "연변 현지 직송, 신선하게 배송."},
    {7, "饮料酒水|음료·주류", "冷藏口感更佳。", "차게 드시면 더 맛있어요."},
    {8, "零食|과자·간식", "追剧必备小零食。", "드라마 볼 때 딱 좋은 간식."},
    {9, "服饰|의류", "东大门同款，尺码标准。", "동대문 스타일, 정사이즈."},
    {10, "厨房用品|주방용품", "耐用易清洗。", "튼튼하고 세척이 쉬워요."},
    {11, "宠物用品", "主子爱吃，铲屎官放心。", "반려동물이 좋아해요."},
    {12, "문구·완구", "学生开学季特惠。", "신학기 특가."},
};

constexpr const char* kStores[] = {
    "首尔美妆旗舰店 서울뷰티",         // 1
    "延边特产馆",                      // 2
    "김치명가",                        // 3
    "韩国直邮 · 한국직구",             // 4
    "Tamwick自营",                     // 5
    "小店",                            // 6
    "Beauty &amp; Life 뷰티앤라이프",  // 7
    "龙井苹果梨合作社",                // 8
    "동대문 패션",                     // 9
    "数码优选店",                      // 10
    "母婴之家 맘스하우스",             // 11
    "珲春海鲜市场",                    // 12
    "연길 문구센터",                   // 13
};

struct Template {
    std::int64_t category_id;
    std::int64_t store_id;
    const char* zh;
    const char* ko;
    std::int64_t price;  // fen
};

constexpr Template kTemplates[] = {
    {1, 4, "辛拉面", "신라면", 1980},
    {1, 3, "韩国泡菜", "배추김치", 3500},
    {1, 4, "韩国大米", "이천쌀", 8900},
    {1, 3, "韩式辣酱", "고추장", 2600},
    {1, 4, "海苔", "조미김", 1590},
    {2, 1, "保湿面霜", "수분 크림", 16800},
    {2, 1, "防晒霜 SPF50+", "선크림 SPF50+", 9900},
    {2, 7, "气垫粉底", "쿠션 파운데이션", 21900},
    {2, 7, "面膜", "마스크팩", 5900},
    {2, 1, "洁面泡沫", "폼 클렌저", 6800},
    {3, 5, "洗衣液", "세탁 세제", 4590},
    {3, 6, "牙膏", "치약", 1290},
    {3, 5, "纸巾", "화장지", 3990},
    {3, 6, "保温杯", "보온병", 7900},
    {4, 10, "蓝牙耳机", "블루투스 이어폰", 39900},
    {4, 10, "电饭煲", "전기밥솥", 129900},
    {4, 10, "空气净化器", "공기청정기", 259900},
    {4, 10, "充电宝", "보조배터리", 12900},
    {4, 10, "笔记本电脑", "노트북", 569900},
    {5, 11, "婴儿纸尿裤", "기저귀", 12800},
    {5, 11, "婴儿湿巾", "물티슈", 2990},
    {5, 11, "奶瓶", "젖병", 8900},
    {5, 11, "儿童牙刷", "어린이 칫솔", 1990},
    {6, 8, "苹果梨", "사과배", 4980},
    {6, 2, "延边大米", "연변 쌀", 6900},
    {6, 12, "明太鱼干", "황태채", 5800},
    {6, 2, "打糕", "찰떡", 2500},
    {6, 2, "冷面", "냉면", 2200},
    {7, 4, "烧酒", "소주", 1200},
    {7, 2, "米酒", "막걸리", 1800},
    {7, 4, "玉米须茶", "옥수수수염차", 990},
    {7, 4, "香蕉牛奶", "바나나우유", 890},
    {8, 4, "蜂蜜黄油薯片", "허니버터칩", 1590},
    {8, 5, "巧克力派", "초코파이", 2390},
    {8, 5, "年糕条", "떡볶이 떡", 1290},
    {8, 4, "饼干礼盒", "과자 선물상자", 8800},
    {9, 9, "羽绒服", "패딩 점퍼", 49900},
    {9, 9, "卫衣", "맨투맨", 12900},
    {9, 9, "围巾", "머플러", 5900},
    {9, 9, "运动鞋", "운동화", 29900},
    {10, 5, "石锅", "돌솥", 6900},
    {10, 3, "不锈钢餐具", "스테인리스 수저", 3900},
    {10, 5, "泡菜保鲜盒", "김치통", 4500},
    {11, 6, "猫粮", "고양이 사료", 8900},
    {11, 6, "狗狗零食", "강아지 간식", 2900},
    {11, 6, "猫砂", "고양이 모래", 4900},
    {12, 13, "记事本", "노트", 990},
    {12, 13, "彩色铅笔", "색연필", 2590},
    {12, 13, "积木", "블록 장난감", 15900},
    {12, 13, "中性笔", "볼펜", 590},
};

struct Variant {
    const char* zh;
    const char* ko;
    std::int64_t percent;  // of the template's price
};

constexpr Variant kVariants[] = {
    {"", "", 100}, {" 升级款", " 업그레이드", 130}, {" 套装", " 세트", 220}};

constexpr int kProducts = 150;
constexpr int kPhotos = 36;

const Rgb kColours[] = {
    {0xc0, 0x39, 0x2b}, {0x8e, 0x44, 0xad}, {0x27, 0x6f, 0x9e}, {0x16, 0x80, 0x6a},
    {0xb9, 0x77, 0x0e}, {0x2c, 0x3e, 0x50}, {0x6c, 0x7a, 0x1f}, {0xa0, 0x40, 0x70},
};

void put_photos(Db& db) {
    const Rgb ink{0xff, 0xff, 0xff};
    for (int i = 1; i <= kPhotos; ++i) {
        const Rgb colour = kColours[i % std::size(kColours)];
        put_file(db, photo_path(i), "image/png",
                 striped_png(360, 360, colour, ink, std::to_string(i)));
        put_file(db, thumbnail_path(i), "image/png",
                 striped_png(120, 120, colour, ink, std::to_string(i)));
    }
}

std::string photos_for(int n, int count) {
    nlohmann::json photos = nlohmann::json::array();
    for (int k = 0; k < count; ++k) photos.push_back((n * 5 + k * 7) % kPhotos + 1);
    return photos.dump();
}

// The name in the form product `n` is given in.
std::string name_of(int n, const std::string& zh, const std::string& ko) {
    if (n == 75) return zh + "|";
    if (n == 76) return "|" + ko;
    if (n % 20 == 7) return ko;
    if (n % 20 == 17) return zh + " " + ko;
    if (n % 10 == 6) return zh;
    return zh + "|" + ko;
}

struct NewProduct {
    std::int64_t id = 0, category_id = 0, store_id = 0;
    std::string name, jingle, body, mobile_body;
    std::int64_t price = 0, market_price = 0, stock = 0;
    std::string photos;
    std::int64_t added_at = 0;
};

void insert_product(Db& db, const NewProduct& p) {
    db.prepare(
          "INSERT INTO mall_products (id, category_id, store_id, name, jingle, body, mobile_body,"
          " price, market_price, stock, photos, added_at)"
          " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          p.id, p.category_id, p.store_id, p.name, p.jingle, p.body, p.mobile_body, p.price,
          p.market_price, p.stock, p.photos, p.added_at)
        .run();
}

std::int64_t now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void seed_mall(Db& db) {
    for (const auto& category : kCategories) {
        db.prepare("INSERT INTO mall_categories (id, name) VALUES (?, ?)", category.id,
                   category.name)
            .run();
    }
    for (std::size_t k = 0; k < std::size(kStores); ++k) {
        db.prepare("INSERT INTO mall_stores (id, name) VALUES (?, ?)",
                   static_cast<std::int64_t>(k + 1), kStores[k])
            .run();
    }
    put_photos(db);

    const auto now = now_seconds();
    // Ids grow with time: product 150 is the newest and comes first.
    for (int n = 1; n <= kProducts; ++n) {
        // Neighbours in the list come from different shelves and shops.
        const auto& t = kTemplates[((n - 1) * 7 + 12) % std::size(kTemplates)];
        const auto& v = kVariants[(n - 1) / std::size(kTemplates) % std::size(kVariants)];
        const auto& category = kCategories[t.category_id - 1];
        const std::string zh = std::string(t.zh) + v.zh;
        const std::string ko = std::string(t.ko) + v.ko;

        NewProduct p;
        p.id = n;
        p.category_id = t.category_id;
        p.store_id = t.store_id;
        p.name = name_of(n, zh, ko);
        // Every third product has no short line; the others one in Korean or in both scripts.
        if (n % 3 == 1) p.jingle = ko + " · 오늘 주문하면 내일 도착";
        if (n % 3 == 2) p.jingle = "当日发货 · 당일 발송";
        p.body = "<p>" + zh + "&nbsp;&nbsp;" + category.zh_text + "</p><p>" + ko + " &amp; " +
                 category.ko_text + "</p>";
        if (n % 2 == 0) {
            p.mobile_body =
                "<div>" + zh + "<br/>" + category.zh_text + "<br/>" + category.ko_text + "</div>";
        }
        // Prices move with the variant, rounded to ten fen; every fifth keeps some fen.
        p.price = t.price * v.percent / 100 / 10 * 10 + (n % 5 == 1 ? 50 : 0);
        if (n % 12 == 2) p.market_price = p.price * 5 / 4 / 100 * 100;
        if (n == 110) p.market_price = p.price;
        if (n % 11 == 4) {
            p.stock = 0;
        } else if (n % 11 == 8) {
            p.stock = 1 + n % 3;
        } else {
            p.stock = 5 + (n * 37) % 200;
        }
        p.photos = photos_for(n, 2 + n % 4);
        p.added_at = now - (kProducts - n) * 7200 - 60;
        insert_product(db, p);
    }
}

std::int64_t generate_products(Db& db, int count, std::int64_t now_s) {
    auto first =
        db.prepare("SELECT coalesce(max(id), 0), coalesce(max(added_at), 0) FROM mall_products");
    first.step();
    const std::int64_t base = first.int64(0);
    const std::int64_t newest = std::max(first.int64(1), now_s);
    Transaction transaction(db);
    for (int k = 0; k < count; ++k) {
        const std::int64_t n = base + k + 1;
        const auto& t = kTemplates[n % std::size(kTemplates)];
        const auto& category = kCategories[t.category_id - 1];
        const std::string number = " #" + std::to_string(n);
        NewProduct p;
        p.id = n;
        p.category_id = category.id;
        p.store_id = t.store_id;
        p.name = std::string(t.zh) + number + "|" + t.ko + number;
        p.body = std::string("<p>") + category.zh_text + "</p><p>" + category.ko_text + "</p>";
        p.price = 500 + (n * 7919) % 300000;
        p.stock = n % 7 == 3 ? 0 : 1 + (n * 31) % 300;
        p.photos = photos_for(static_cast<int>(n), 2 + static_cast<int>(n % 3));
        // Newer than everything before, in the order of their ids.
        p.added_at = newest + k + 1;
        insert_product(db, p);
    }
    transaction.commit();
    auto total = db.prepare("SELECT count(*) FROM mall_products");
    total.step();
    return total.int64(0);
}

}  // namespace sandbox::mall
