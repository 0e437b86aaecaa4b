// The seeded board: about a hundred posts of the region's residents in Chinese, in Korean and in
// both scripts at once, spread over the last five weeks, with the forms a client must cope with:
// HTML tags and entities in service text, phone numbers in titles and names, posts without a
// category or an image, several pictures served by this sandbox, and threads of comments (one
// longer than a page of fifty).
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "areas/community/community_area.h"
#include "core/files_table.h"
#include "core/png_image.h"

namespace sandbox::community {

namespace {

// Fills the community tables with sample data, picking everything by index arithmetic, so two runs
// on fresh tables differ only by the clock. seed_board writes categories and pictures, then walks
// an index down from the oldest post to the newest; remainders of that index pick text, place,
// author, pictures and counts, and insert_post hands back the row id that add_comments hangs a
// thread on. generate_posts reuses the lists and insert_post to append bulk posts without
// comments. The members in kSeedMembers have to exist first, since posts and comments refer to
// them.
struct Category {
    std::int64_t id;
    const char* zh;
    const char* ko;
};

// Templates and special posts point at these ids through class_id. That column has no foreign key,
// so an id without a row here would be stored without an error.
constexpr Category kCategories[] = {
    {1, "美食", "맛집"},          {2, "招聘求职", "구인구직"},  {3, "宠物", "반려동물"},
    {4, "同城活动", "동네 행사"}, {5, "医院药店", "병원·약국"}, {6, "失物招领", "분실물"},
    {7, "房屋租售", "부동산"},    {8, "邻里闲聊", "이웃 수다"},
};

struct Place {
    const char* zh;
    const char* ko;
    const char* mixed;
};

// Taken by post index modulo ten. A template comes round every 36 posts, which moves the place on
// by six, so repeats read differently: indexes 6, 42 and 78 share template 6 but get places 6, 2
// and 8.
constexpr Place kPlaces[] = {
    {"延吉 公园区", "연길 공원구", "延吉 · 연길 公园区"},
    {"延吉 河南区", "연길 하남구", "河南区 하남구"},
    {"龙井", "용정", "龙井 용정"},
    {"珲春", "훈춘", "珲春 · 훈춘"},
    {"图们", "도문", "图们 도문"},
    {"延吉 铁南区", "연길 철남구", "铁南区 · 철남구"},
    {"和龙", "화룡", "和龙 화룡"},
    {"敦化", "돈화", "敦化 돈화"},
    {"延吉 延西区", "연길 연서구", "延西区 연서구"},
    {"延吉 开发区", "연길 개발구", "开发区 · 개발구"},
};

// `{place}` in a title or body is replaced by the post's place.
struct Template {
    std::int64_t class_id;  // 0: no category
    const char* lang;       // zh, ko or mixed
    const char* title;
    const char* body;
};

// lang has to match the script of the text, as it also picks the spelling of the place and the
// script of the comments. An entry without `{place}` is used as it stands; its post still gets a
// place.
constexpr Template kTemplates[] = {
    {1, "zh", "{place}新开的冷面馆，汤头很正宗",
     "<p>周末去{place}新开的冷面馆吃了一次，荞麦面劲道，汤是牛骨熬的，酸甜刚好。</p>"
     "<p>人均&nbsp;35&nbsp;元左右，中午排队要二十分钟。</p>"},
    {1, "zh", "求推荐{place}好吃的烤肉店",
     "想带家里老人去吃烤肉，不要太吵的，最好有包间。大家有推荐的吗？"},
    {1, "ko", "{place} 순대국 맛집 추천합니다",
     "<p>국물이 진하고 순대가 푸짐해요.<br>아침 7시부터 영업해서 출근 전에 먹기 좋습니다.</p>"},
    {1, "ko", "{place}에 새로 생긴 빵집 가보신 분?",
     "소금빵이 맛있다는데 줄이 길다고 들었어요. 평일 오후에도 사람 많나요?"},
    {1, "mixed", "{place} 美食地图 · 맛집 지도",
     "延吉本地人常去的几家店整理了一下。연길 현지인이 자주 가는 가게들을 정리했어요."},
    {2, "zh", "{place}超市招收银员两名",
     "要求：18-45岁，能倒班。待遇：月薪 3200 元起，包午饭。有意者到店面试，或电话联系店长。"},
    {2, "zh", "找一份周末兼职，会韩语和汉语",
     "本人大学在读，中韩双语流利，可做翻译、家教或店员，{place}附近优先。"},
    {2, "ko", "{place} 식당 주방 보조 구합니다",
     "주 5일, 오전 10시~오후 8시. 경력 없어도 됩니다. 식사 제공."},
    {2, "ko", "한국어 과외 선생님 찾습니다",
     "초등학생 2명, 주 2회 저녁. {place} 근처면 좋겠습니다."},
    {3, "zh", "{place}附近有靠谱的宠物医院吗",
     "家里的猫最近不爱吃东西，想找个周末也开门的宠物医院，求推荐。"},
    {3, "zh", "三只小猫找领养，已驱虫",
     "<p>小区里流浪猫生的，两个月大，已经驱虫，会用猫砂。</p><p>只送给真心喜欢猫的家庭 &amp; "
     "接受回访。</p>"},
    {3, "ko", "{place} 강아지 산책 모임 하실 분",
     "매주 토요일 아침 공원에서 같이 산책해요. 소형견, 중형견 모두 환영!"},
    {3, "ko", "고양이 사료 나눔합니다",
     "아이가 안 먹어서 개봉 안 한 사료 2kg 두 봉지 나눔해요. {place}에서 직접 가져가세요."},
    {4, "zh", "周六{place}广场有朝鲜族民俗表演",
     "下午两点开始，有长鼓舞、象帽舞，还有打糕现场制作，免费参加。"},
    {4, "zh", "{place}社区跳蚤市场报名啦",
     "本月最后一个周日，摊位免费，先到先得。可以卖旧书、玩具、衣服。"},
    {4, "ko", "{place} 주민 배드민턴 대회 참가자 모집",
     "<b>일시:</b> 다음 주 일요일 오전 9시<br><b>장소:</b> 체육관<br>복식 팀으로 신청해 주세요."},
    {4, "mixed", "中秋联欢会 · 추석 행사 안내",
     "{place}居委会举办中秋联欢，有月饼和松饼。 송편 만들기 체험도 있어요."},
    {5, "zh", "{place}哪家药店晚上开门", "孩子半夜发烧，想知道附近有没有24小时营业的药店。"},
    {5, "zh", "延边医院挂号攻略",
     "现在可以在手机上预约挂号，早上七点放号。专家号比较难抢，建议提前一天看好科室。"},
    {5, "ko", "{place} 치과 추천 부탁드려요",
     "스케일링하고 충치 치료하려고 하는데 친절한 치과 있을까요?"},
    {5, "ko", "야간 약국 위치 공유합니다",
     "{place} 시장 입구 옆 약국이 밤 11시까지 열어요. 주말도 영업합니다."},
    {6, "zh", "在{place}捡到一串钥匙",
     "今天早上在公交站捡到的，钥匙扣是一只小熊。失主请私信描述一下。"},
    {6, "zh", "寻找走失的柯基，有重谢",
     "<p>昨晚在{place}走失，黄白色，脖子上有红色项圈。</p><p>有线索请联系，必有重谢！</p>"},
    {6, "ko", "{place}에서 지갑을 잃어버렸어요",
     "검은색 가죽 지갑이고 신분증이 들어 있어요. 보신 분 연락 부탁드립니다."},
    {6, "ko", "버스에 두고 내린 우산 찾습니다", "파란색 장우산이에요. {place} 방향 버스였습니다."},
    {7, "zh", "{place}两室一厅出租，拎包入住",
     "75平米，4楼，南北通透，家具家电齐全。月租 1500 元，押一付三。"},
    {7, "zh", "求租{place}附近单间", "上班族，一个人住，爱干净，预算 800 元以内，最好能短租半年。"},
    {7, "ko", "{place} 원룸 단기 임대합니다",
     "3개월 단기 가능, 보증금 없음. 역에서 도보 5분입니다."},
    {7, "mixed", "{place} 房子出售 · 아파트 매매",
     "三室两厅，精装修。방 3개, 화장실 2개, 남향입니다."},
    {8, "zh", "{place}今天的雪好大", "早上出门车都被埋了，大家出行注意安全，路上很滑。"},
    {8, "zh", "有没有一起晨跑的邻居",
     "每天早上六点沿着布尔哈通河跑五公里，{place}出发，欢迎加入。"},
    {8, "ko", "{place} 요즘 날씨 너무 좋네요", "주말에 모아산 등산 가실 분 계신가요? 같이 가요."},
    {8, "ko", "이사 왔습니다, 잘 부탁드려요",
     "{place}로 이사 온 지 일주일 됐어요. 동네 정보 많이 알려주세요!"},
    {0, "zh", "{place}停水通知", "因管道维修，明天上午九点到下午三点停水，请大家提前储水。"},
    {0, "ko", "{place} 단수 안내", "내일 오전 9시부터 오후 3시까지 배관 공사로 단수됩니다."},
    {0, "mixed", "{place} 生活小贴士 · 생활 팁",
     "冬天暖气片别放湿衣服。 겨울철 난방비 아끼는 방법을 공유해요."},
};

// Posts with a fixed text, for the forms that need a particular shape.
struct SpecialPost {
    std::int64_t class_id;
    const char* lang;
    const char* title;
    const char* body;
    const char* author;
};

// These take indexes 0 to 5 and so become the six newest posts. Their text does not pass through
// replace_place, and their place column comes from kPlaces by index, whatever the text says.
constexpr SpecialPost kSpecialPosts[] = {
    {4, "zh", "<b>周末</b>延吉夜市 &amp; 美食节 &lt;免费入场&gt;",
     "<div><p>时间：周五到周日&nbsp;18:00-23:00</p><p>地点：延吉 河南区&nbsp;&nbsp;水上市场</p>"
     "<p>有烤串、冷面、米肠 &amp; 各种小吃。</p><br/><p>&lt;注意&gt; 请自带购物袋。</p></div>",
     "延吉吃货"},
    {2, "zh", "招聘保洁阿姨 联系电话 15143300987",
     "每周三次，每次三小时，时薪 25 元。电话 15143300987（微信同号）。",
     "家政服务 李姐 13604431122"},
    {6, "zh", "快递单号 773012345678 的包裹谁的",
     "放在3单元门口两天了，单号 773012345678，收件人电话尾号 0987。区号电话 0433251234 是物业的。",
     "热心市民"},
    {8, "mixed", "延吉 연길 邻里群 이웃 단톡방 안내",
     "<p>想加入邻里群的朋友请看这里。</p><p>이웃 단톡방에 들어오실 분은 여기를 보세요.</p>"
     "<p>群主电话 13904437788 · 방장 연락처 13904437788</p>",
     "群主 小朴 13904437788"},
    {3, "ko", "<p>반려견&nbsp;산책 모임&nbsp;모집 &amp; 간식 나눔</p>",
     "<p>토요일 오전 10시 공원 입구에서 만나요.<br>간식은 제가 준비할게요 &lt;3</p>", "연길맘"},
    {1, "ko", "최사장네 김밥 &amp; 떡볶이 배달합니다 13504331234",
     "<p>주문 전화: 13504331234<br>배달비 무료 (2만원 이상)</p>", "최사장 13504331234"},
};

// seed_board indexes these two lists with the literal lengths 6 and 5, so adding or removing a
// name means changing the numbers there too.
constexpr const char* kResidentsZh[] = {"王阿姨", "李师傅", "小张", "朴大姐", "爱猫人士", "老金"};
constexpr const char* kResidentsKo[] = {"김민지", "박서준", "이영희", "정우성맘", "동네주민"};

constexpr const char* kCommentsZh[] = {
    "谢谢分享，很有用！", "请问具体地址在哪里？",         "我上周也去了，确实不错。",
    "已私信你了。",       "<b>顶</b>一下 &amp; 帮忙转发", "价格还能再便宜点吗？",
    "周末人多吗？",       "我家就在附近，可以帮忙留意。",
};
constexpr const char* kCommentsKo[] = {
    "좋은 정보 감사합니다!",
    "정확한 위치가 어디인가요?",
    "저도 지난주에 가봤는데 좋았어요.",
    "쪽지 보냈습니다.",
    "<p>저도 참여하고 싶어요&nbsp;^^</p>",
    "주말에도 하나요?",
};

// Members of the auth seed, who write some of the posts and comments.
constexpr std::int64_t kSeedMembers[] = {10001, 10002, 10003, 10004, 10005, 10006};

// Bounds both the files put_images writes and the paths images_for names; with different bounds a
// post could name a picture that was not written.
constexpr int kImagePool = 24;

const Rgb kImageColours[] = {
    {0x1f, 0x6f, 0x6a}, {0x8a, 0x4b, 0x2c}, {0x3b, 0x5b, 0x92}, {0x7a, 0x3e, 0x7e},
    {0x5b, 0x7a, 0x2e}, {0xa0, 0x5a, 0x14}, {0x2e, 0x6b, 0x8a}, {0x9b, 0x2d, 0x3a},
};

// The same string is the key in the files table and the entry in a post's images; the
// /sandbox/files/ prefix is added only when a URL is built.
std::string image_path(int index) { return "community/photo-" + std::to_string(index) + ".png"; }

void put_images(Db& db) {
    for (int i = 1; i <= kImagePool; ++i) {
        // Eight colours over 24 pictures: 1, 9 and 17 share an entry.
        const Rgb colour = kImageColours[i % std::size(kImageColours)];
        put_file(db, image_path(i), "image/png",
                 striped_png(320, 200, colour, {0xff, 0xff, 0xff}, std::to_string(i)));
    }
}

// Edits its own copy and searches again from the start after each replacement. The place must not
// contain `{place}` itself, or the loop would not end; 7 is the marker's length.
std::string replace_place(std::string text, const std::string& place) {
    for (auto at = text.find("{place}"); at != std::string::npos; at = text.find("{place}")) {
        text.replace(at, 7, place);
    }
    return text;
}

std::string place_for(const Place& place, const std::string& lang) {
    if (lang == "ko") return place.ko;
    if (lang == "mixed") return place.mixed;
    return place.zh;
}

// Answers a JSON list as text, "[]" for a count of 0. Steps of 7 share no factor with the pool of
// 24, so up to 24 pictures of one post are all different, and the + 1 turns remainders 0 to 23
// into file numbers 1 to 24. For n 7 and count 2: 35 % 24 + 1 = 12, then 42 % 24 + 1 = 19.
std::string images_for(int n, int count) {
    nlohmann::json images = nlohmann::json::array();
    for (int k = 0; k < count; ++k) images.push_back(image_path((n * 5 + k * 7) % kImagePool + 1));
    return images.dump();
}

// A row on its way to insert_post, with either member_id set and author empty or the reverse. The
// integers have no initial value, so each must be assigned before the insert. seed_board fills the
// struct by position, which makes the field order matter.
struct NewPost {
    std::int64_t class_id;
    std::string lang, title, body, place;
    std::optional<std::int64_t> member_id;
    std::string author;
    std::string images;
    std::int64_t views, outside_likes, published_at;
};

// Leaves out the id, so SQLite assigns one above the highest: on an empty table, index n of the
// seed gets id 102 - n. The eleven values bind in the order of the column list.
std::int64_t insert_post(Db& db, const NewPost& post) {
    db.prepare(
          "INSERT INTO community_posts (class_id, lang, title, body, place, member_id,"
          " author_name, images, views, outside_likes, published_at)"
          " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          post.class_id, post.lang, post.title, post.body, post.place, post.member_id, post.author,
          post.images, post.views, post.outside_likes, post.published_at)
        .run();
    return db.last_insert_id();
}

void add_comments(Db& db, std::int64_t post_id, const std::string& lang, int count,
                  std::int64_t from, std::int64_t until) {
    for (int k = 0; k < count; ++k) {
        const bool korean = lang == "ko" || (lang == "mixed" && k % 2 == 1);
        // Starting at post_id lets neighbouring threads of one language open with different texts,
        // while the authors start at the front of their list in every thread.
        const std::string content = korean ? kCommentsKo[(post_id + k) % std::size(kCommentsKo)]
                                           : kCommentsZh[(post_id + k) % std::size(kCommentsZh)];
        const std::string author = korean ? kResidentsKo[k % std::size(kResidentsKo)]
                                          : kResidentsZh[k % std::size(kResidentsZh)];
        // Every fourth comment is a member's.
        const std::optional<std::int64_t> member =
            k % 4 == 3 ? std::optional(kSeedMembers[(post_id + k) % std::size(kSeedMembers)])
                       : std::nullopt;
        // Cutting the span into count + 1 parts keeps comments off both ends. The post at index 3
        // is 88833 seconds old and has 62 comments, so they lie about 1410 seconds apart, the last
        // one 1411 seconds before `until`.
        const std::int64_t at = from + (until - from) * (k + 1) / (count + 1);
        // A member's comment stores an empty author_name, because comment_list takes the name from
        // the joined members row.
        db.prepare(
              "INSERT INTO community_comments (post_id, member_id, author_name, content,"
              " created_at) VALUES (?, ?, ?, ?, ?)",
              post_id, member, member ? "" : author, content, at)
            .run();
    }
}

// The order of the tests matters: index 3 is also a multiple of three and would get 4 comments,
// and 21 fits both later rules but gets 12 + 21 % 9 = 15, not 2.
int comments_for(int n) {
    if (n == 3) return 62;  // more than the client's one page of fifty
    if (n % 10 == 1) return 12 + n % 9;
    if (n % 3 == 0) return 1 + n % 4;
    return 0;
}

std::int64_t now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// Expects a database without these rows: the category ids are fixed, so a second run would collide
// on the primary key.
void seed_board(Db& db) {
    for (const auto& category : kCategories) {
        db.prepare("INSERT INTO community_classes (id, name_zh, name_ko) VALUES (?, ?, ?)",
                   category.id, category.zh, category.ko)
            .run();
    }
    put_images(db);

    // Read once, so that post ages and comment times are measured from the same moment.
    const auto now = now_seconds();
    // Neighbouring indexes from 2 up lie 29000 seconds apart, more than the jitter of under 3600,
    // so times keep the index order. Index 101 is 2929000 + 511 seconds old, just under 34 days.
    constexpr int kPosts = 102;
    // Oldest first, so that ids grow with time as they do on a live board.
    for (int n = kPosts - 1; n >= 0; --n) {
        // A few minutes ago for the newest, about five weeks for the oldest.
        const std::int64_t age = n == 0 ? 180 : n == 1 ? 1500 : n * 29000 + (n * 611) % 3600;
        NewPost post;
        const auto& place = kPlaces[n % std::size(kPlaces)];
        if (n < static_cast<int>(std::size(kSpecialPosts))) {
            const auto& special = kSpecialPosts[n];
            // Filled in NewPost's field order. The empty images and the three zeros only hold the
            // positions; both branches get their real values below.
            post = {special.class_id,
                    special.lang,
                    special.title,
                    special.body,
                    place_for(place, special.lang),
                    std::nullopt,
                    special.author,
                    "",
                    0,
                    0,
                    0};
        } else {
            const auto& t = kTemplates[n % std::size(kTemplates)];
            const std::string place_text = place_for(place, t.lang);
            // True for ten posts, 13, 22 and so on to 94, as index 4 is a special post. Steps of 9
            // modulo six members alternate between entries 1 and 4, so 10002 and 10005 write them
            // in turn.
            const bool by_member = n % 9 == 4;
            const char* resident =
                std::string(t.lang) == "ko" ? kResidentsKo[n % 5] : kResidentsZh[n % 6];
            post = {
                t.class_id,
                t.lang,
                replace_place(t.title, place_text),
                replace_place(t.body, place_text),
                place_text,
                by_member ? std::optional(kSeedMembers[n % std::size(kSeedMembers)]) : std::nullopt,
                by_member ? "" : resident,
                "",
                0,
                0,
                0};
        }
        post.images = images_for(n, n % 5);  // every fifth post has no picture
        // Lies between 20 and 919; index 17 gives 20 + 901 % 900 = 21.
        post.views = 20 + (n * 53) % 900;
        post.outside_likes = (n * 7) % 40;
        post.published_at = now - age;
        const auto id = insert_post(db, post);
        add_comments(db, id, post.lang, comments_for(n), post.published_at, now);
    }
}

std::int64_t generate_posts(Db& db, int count, std::int64_t now_s) {
    auto first = db.prepare("SELECT coalesce(max(id), 0) FROM community_posts");
    first.step();
    // Numbers go on from the highest id, so a further call does not repeat titles. After the
    // seed's 102 posts the first n is 103, which takes category entry 7, place entry 3 and one
    // picture.
    const std::int64_t base = first.int64(0);
    // Groups the inserts into one commit; SQLite would otherwise commit each row by itself, which
    // is slow for thousands.
    Transaction transaction(db);
    for (int k = 0; k < count; ++k) {
        const std::int64_t n = base + k + 1;
        const auto& category = kCategories[n % std::size(kCategories)];
        const auto& place = kPlaces[n % std::size(kPlaces)];
        NewPost post;
        post.class_id = category.id;
        // Both scripts, so that the posts are listed for either language.
        post.lang = "mixed";
        post.title = std::string(category.zh) + " · " + category.ko + " #" + std::to_string(n);
        post.body = std::string("<p>") + place.zh + "的邻居发布的第 " + std::to_string(n) +
                    " 条动态。</p><p>" + place.ko + " 이웃이 올린 " + std::to_string(n) +
                    "번째 글입니다.</p>";
        post.place = place.mixed;
        post.author = kResidentsZh[n % std::size(kResidentsZh)];
        post.images = images_for(static_cast<int>(n), static_cast<int>(n % 3));
        post.views = n % 500;
        post.outside_likes = n % 17;
        // Spread over the last thirty days.
        post.published_at = now_s - (n * 7919) % (30 * 86400);
        insert_post(db, post);
    }
    transaction.commit();
    auto total = db.prepare("SELECT count(*) FROM community_posts");
    total.step();
    return total.int64(0);
}

}  // namespace sandbox::community
