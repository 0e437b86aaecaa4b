// The seeded message centre: notifications of members 10001 and 10002 in all five categories,
// in Chinese, in Korean and in both scripts, the newest few unread; 45 system notifications of
// 10001, so that the category has a second page, and one notification of 10001 whose texts
// were withdrawn (empty). Conversations of 10001: with 10002 about 10002's listing 10 and about
// 10001's own listing 20, with 10006 about listing 95 (sold), with a resident about listing 8
// (completed), and with support (a link message); an image message from 10002.
//
// Unread as seeded, for 10001: system 3, interaction 6 (2 notifications and 4 chat messages),
// activity 1, mall 2, community 0 (12 in all); for 10002: 1, 1, 0, 1, 2 (5 in all).
#include <chrono>
#include <span>
#include <string>

#include "areas/chat/chat_area.h"
#include "areas/chat/conversations.h"
#include "core/files_table.h"
#include "core/png_image.h"

namespace sandbox::chat {

namespace {

struct Note {
    const char* title;
    const char* body;
    const char* actor;  // who caused it, or empty
    int picture;        // a seeded market picture (its small file), or 0
};

constexpr Note kSystem[] = {
    {"系统维护通知", "本周六凌晨 2:00-4:00 系统维护，期间无法登录。", "", 0},
    {"시스템 점검 안내", "토요일 새벽 2시부터 4시까지 서비스 점검이 있습니다.", "", 0},
    {"账号安全提醒 · 계정 보안 알림", "您的账号在新设备上登录。 새 기기에서 로그인했습니다.", "",
     0},
    {"隐私政策更新", "我们更新了《隐私政策》，请查看。", "", 0},
    {"이용약관 변경 안내", "이용약관이 변경되었습니다. 확인해 주세요.", "", 0},
    {"实名认证已通过", "恭喜，您的实名认证已审核通过。", "", 0},
};

constexpr Note kInteraction[] = {
    {"", "赞了你的帖子《延吉新开的冷面馆》", "박성호", 0},
    {"新评论", "王师傅评论了你的二手商品：还能便宜点吗？", "", 3},
    {"", "님이 회원님의 게시글에 댓글을 남겼습니다: 저도 가봤어요!", "延吉 연길 赵英男", 0},
    {"有人收藏了你的商品", "电暖气 油汀 13片 被 3 位邻居收藏", "", 5},
    {"새 팔로워", "박성호 님이 회원님을 팔로우합니다.", "", 0},
    {"回复 · 답글", "春花小店 回复了你：周末也营业。 주말에도 영업해요.", "", 0},
};

constexpr Note kActivity[] = {
    {"端午节社区活动报名", "6月10日 人民公园，包粽子比赛，欢迎报名。", "", 7},
    {"김장 나눔 행사", "이번 주 토요일 하남가두 주민센터에서 김장 나눔 행사가 열립니다.", "", 8},
    {"新人专享红包", "注册满 7 天，领取 20 元优惠券。", "", 0},
    {"二手集市 · 중고 장터", "周日上午 延吉西市场门口。 일요일 오전 서시장 앞.", "", 9},
    {"签到抽奖", "连续签到 5 天即可参与抽奖。", "", 0},
};

constexpr Note kMall[] = {
    {"订单已发货", "您购买的长白山人参蜂蜜已发货，请留意物流。", "", 11},
    {"주문 배송 완료", "주문하신 김치 세트가 배송 완료되었습니다.", "", 12},
    {"限时折扣", "韩国进口零食 满 99 减 20，仅限今天。", "", 13},
    {"退款成功 · 환불 완료", "退款 58.00 元已原路退回。 58위안 환불되었습니다.", "", 0},
};

constexpr Note kCommunity[] = {
    {"帖子审核通过", "你发布的《求推荐好吃的烤肉店》已通过审核。", "", 0},
    {"게시글 신고 처리 결과", "신고하신 게시글이 삭제되었습니다.", "", 0},
    {"社区公告", "请勿在社区发布广告和联系方式。", "", 0},
    {"이웃 소식 · 邻里消息", "龙井 용정 新开了一家面包店。", "", 14},
};

struct Plan {
    std::int64_t member_id;
    const char* category;
    std::span<const Note> notes;
    int count;   // notes[k % size] for k = 0 .. count-1, newest first
    int unread;  // the newest `unread` are unread
    int hours_apart;
};

const Plan kPlans[] = {
    {10001, "system", kSystem, 45, 3, 7},
    {10001, "interaction", kInteraction, 8, 2, 5},
    {10001, "activity", kActivity, 5, 1, 9},
    {10001, "mall", kMall, 4, 2, 11},
    {10001, "community", kCommunity, 6, 0, 13},
    {10002, "system", kSystem, 4, 1, 17},
    {10002, "interaction", kInteraction, 3, 1, 6},
    {10002, "activity", kActivity, 2, 0, 19},
    {10002, "mall", kMall, 1, 1, 8},
    {10002, "community", kCommunity, 3, 2, 10},
};

std::int64_t now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string picture_file(int number) {
    return number ? "market/photo-" + std::to_string(number) + "-small.png" : "";
}

void insert_note(Db& db, std::int64_t member_id, const char* category, const Note& note,
                 std::int64_t at, bool read) {
    db.prepare(
          "INSERT INTO chat_notifications (member_id, category, title, body, actor, image,"
          " created_at, read) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
          member_id, category, note.title, note.body, note.actor, picture_file(note.picture), at,
          read ? 1 : 0)
        .run();
}

void seed_notifications(Db& db, std::int64_t now) {
    for (const auto& plan : kPlans) {
        for (int k = 0; k < plan.count; ++k) {
            const auto& note = plan.notes[k % plan.notes.size()];
            const std::int64_t at = now - (k + 1) * plan.hours_apart * 3600 - 600;
            insert_note(db, plan.member_id, plan.category, note, at, k >= plan.unread);
        }
    }
    // An event notice whose texts were withdrawn: nothing left to show. The oldest, and read.
    insert_note(db, 10001, "activity", Note{"", "", "", 0}, now - 60 * 86400, true);
}

enum Conv { kShoes, kHeater, kCarrier, kSofa, kSupport };

struct SeedMessage {
    Conv conversation;
    std::int64_t sender_id;
    const char* type;  // text, image or link
    const char* body;
    const char* media;  // a path under /sandbox/ or a URL, or empty
    std::int64_t minutes_ago;
    bool read;
};

// Oldest first, so that ids grow with time.
constexpr SeedMessage kMessages[] = {
    {kSofa, 10001, "text", "沙发还在吗？可以便宜点吗？", "", 4 * 1440 + 30, false},
    {kSofa, 20009, "text", "不好意思，已经交易完成了，谢谢关注。", "", 4 * 1440, true},
    {kCarrier, 10001, "text", "你好，这个狗笼还在吗？", "", 2 * 1440 + 200, true},
    {kCarrier, 10006, "text", "不好意思，已经卖掉了。 죄송합니다, 이미 팔렸어요.", "",
     2 * 1440 + 100, true},
    {kCarrier, 10001, "text", "好的，谢谢！", "", 2 * 1440 + 90, true},
    {kSupport, kSupportId, "text", "您好，欢迎使用 Tamwick！有任何问题请随时联系我们。", "",
     1440 + 300, true},
    {kSupport, kSupportId, "link", "交易安全指南 · 거래 안전 가이드",
     "/sandbox/files/chat/safe-trade.html", 1440 + 299, true},
    {kSupport, 10001, "text", "我在商城买的东西什么时候发货？", "", 1440 + 120, true},
    {kSupport, kSupportId, "text", "您的订单已于今天上午发货，请留意物流信息。", "", 180, false},
    {kShoes, 10001, "text", "안녕하세요, 등산화 아직 있나요?", "", 150, true},
    {kShoes, 10002, "text", "네, 아직 있어요. 내일 오후에 직거래 가능해요.", "", 120, false},
    {kShoes, 10002, "image", "사진", "/sandbox/files/chat/photo-1.png", 119, false},
    {kHeater, 10002, "text", "전기 난로 아직 살 수 있나요? 조금 깎아주실 수 있어요?", "", 30,
     false},
};

std::string safe_trade_page() {
    return "<!DOCTYPE html>\n<html lang=\"zh-Hans\"><head><meta charset=\"utf-8\">"
           "<title>交易安全指南 · 거래 안전 가이드</title></head><body>"
           "<h1>交易安全指南</h1><p>当面交易，先验货再付款；不要提前转账。</p>"
           "<h1>거래 안전 가이드</h1><p>직접 만나서 물건을 확인한 뒤 결제하세요.</p>"
           "</body></html>\n";
}

std::string support_avatar() {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"96\" height=\"96\" "
           "viewBox=\"0 0 96 96\"><rect width=\"96\" height=\"96\" rx=\"48\" fill=\"#2e6b8a\"/>"
           "<text x=\"48\" y=\"62\" font-size=\"44\" text-anchor=\"middle\" fill=\"#ffffff\" "
           "font-family=\"sans-serif\">客</text></svg>";
}

}  // namespace

void seed_chat(Db& db) {
    const auto now = now_seconds();
    seed_notifications(db, now);
    put_file(db, "avatars/support.svg", "image/svg+xml", support_avatar());
    put_file(db, "chat/photo-1.png", "image/png",
             striped_png(360, 270, Rgb{0x5b, 0x7a, 0x2e}, Rgb{0xff, 0xff, 0xff}, "270"));
    put_file(db, "chat/safe-trade.html", "text/html; charset=utf-8", safe_trade_page());

    // Listing 10 is 10002's, 20 is 10001's, 95 (sold) 10006's, 8 (completed) a resident's.
    Conversation conversations[] = {
        {trade_key(10, 10001, 10002), 10001, 10002, 10, false},
        {trade_key(20, 10001, 10002), 10001, 10002, 20, false},
        {trade_key(95, 10001, 10006), 10001, 10006, 95, false},
        {trade_key(8, 10001, 20009), 10001, 20009, 8, false},
        {support_key(10001), 10001, kSupportId, 0, false},
    };
    for (auto& conversation : conversations) ensure_conversation(db, conversation, now - 5 * 86400);
    for (const auto& m : kMessages) {
        const auto& conversation = conversations[m.conversation];
        const auto id = add_message(db, conversation, m.sender_id, m.type, m.body, m.media,
                                    now - m.minutes_ago * 60);
        if (m.read) db.prepare("UPDATE chat_messages SET read = 1 WHERE id = ?", id).run();
    }
}

}  // namespace sandbox::chat
