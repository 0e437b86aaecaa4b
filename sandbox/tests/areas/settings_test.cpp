// The settings area: notification settings with a refused save, blocks listed and released
// (the seller's listings reach the member again), reports with their handling, feedback, account
// deletion with its status check (and the deletion's answer lost after it happened), and the
// service's documents.
#include <future>

#include "sandbox_fixture.h"

namespace sandbox::testing {
namespace {

// Tests with this phone start from the seeded state of two blocks and three reports, and the
// deletion tests use it too, so a deleted account has something to lose.
constexpr const char* kModeratingPhone = "18643378899";  // member 10005: seeded blocks, reports
constexpr const char* kSilentPhone = "15004335566";      // member 10003: notifications off
// A deletion nonce is 32 lowercase hex digits. The deletion test below has a 4-digit nonce and an
// uppercase copy of this one refused with 400.
constexpr const char* kNonce = "0123456789abcdef0123456789abcdef";
constexpr const char* kOtherNonce = "fedcba9876543210fedcba9876543210";
// The six push switches; with receive_message they make the seven fields of a save. The sending
// loop and the checking loops both run over this array, so a switch added here is sent and checked
// together.
constexpr const char* kPushFields[] = {"push_chat",     "push_system", "push_interaction",
                                       "push_activity", "push_mall",   "push_community"};

class SettingsTest : public SandboxTest {
  protected:
    // The token travels as the form field key. params is taken by value so that the helper can add
    // to it and move it on. It is a multimap, so a caller that also passed key would send the
    // field twice.
    json as(const std::string& token, const std::string& method,
            httplib::Params params = {}) const {
        params.emplace("key", token);
        return call(method, std::move(params));
    }

    // EXPECT is used because the ASSERT macros need a function returning void. A refusal is
    // recorded with the whole envelope and the code still goes on to read data, so the first
    // failure in the log is the one to look at.
    json settings_of(const std::string& token) const {
        const auto envelope = as(token, "member_message_center/settings");
        EXPECT_EQ(envelope["code"], 0) << envelope.dump();
        return envelope["data"]["settings"];
    }

    // Puts one value in all seven fields and returns the envelope unchecked, so that a test can
    // expect a refusal as well as a success.
    json save(const std::string& token, const std::string& value) const {
        httplib::Params params{{"receive_message", value}};
        for (const char* field : kPushFields) params.emplace(field, value);
        return as(token, "member_message_center/save_settings", params);
    }

    json blocks_of(const std::string& token) const {
        const auto envelope = as(token, "member_ugc_block/block_list", {{"state", "1"}});
        EXPECT_EQ(envelope["code"], 0) << envelope.dump();
        return envelope["data"]["block_list"];
    }

    json reports_of(const std::string& token) const {
        const auto envelope = as(token, "member_inform/inform_list");
        EXPECT_EQ(envelope["code"], 0) << envelope.dump();
        return envelope["data"]["inform_list"];
    }

    // The block's id, read as the client does: the first of block_id, id.
    static std::string block_id(const json& block) {
        return text_of(block.contains("block_id") ? block["block_id"] : block["id"]);
    }

    // Ids of the market listings a member sees on the first page of the whole market.
    std::vector<std::string> seen_sellers(const std::string& token) const {
        // Holds one seller id per listing, so a seller with three listings appears three times and
        // std::count gives the number of visible listings. The walk covers at most 19 pages of 50,
        // which is 950 listings.
        std::vector<std::string> sellers;
        for (int page = 1; page < 20; ++page) {
            const auto reply = reply_of(client()->Get("/v1/used_home/items_list",
                                                      {{"curpage", std::to_string(page)},
                                                       {"limit", "50"},
                                                       {"sale_scene", "personal_used"}},
                                                      {{"token", token}}));
            const auto envelope = reply.parsed();
            for (const auto& item : envelope["data"]["items_list"]) {
                sellers.push_back(text_of(item["member_id"]));
            }
            // hasmore stands beside data at the top of the envelope; a missing one counts as false
            // and ends the walk.
            if (!envelope.value("hasmore", false)) break;
        }
        return sellers;
    }

    // The caller chooses the nonce. Together with the member id it is what status() asks about
    // later, so a test that checks the outcome must use the same nonce in both calls.
    json delete_account(const std::string& token, const std::string& nonce = kNonce) const {
        return as(token, "desktop_auth/delete_account",
                  {{"confirm", "1"}, {"deletion_nonce", nonce}});
    }

    // Asked as the client does after losing the answer: no session at all.
    json status(const std::string& member_id, const std::string& nonce) const {
        return call("desktop_auth/deletion_status",
                    {{"member_id", member_id}, {"deletion_nonce", nonce}});
    }

    // Reads the answer through text_of, so the number 1 and the string "1" both confirm; a 0 does
    // not.
    static bool confirmed(const json& envelope) {
        return text_of(envelope["data"]["deleted"]) == "1";
    }
};

TEST_F(SettingsTest, NotificationsReadMissingAsOnAndSaveAllSevenFields) {
    const auto token = sign_in("13800138000");
    // Never saved: receive_message is missing and every push is null, which the client reads as on.
    const auto fresh = settings_of(token);
    EXPECT_FALSE(fresh.contains("receive_message")) << fresh.dump();
    // fresh is const, so the lookup cannot create a key: each push must be present with an
    // explicit null, unlike receive_message, which is absent.
    for (const char* field : kPushFields) EXPECT_TRUE(fresh[field].is_null()) << field;
    EXPECT_EQ(text_of(settings_of(sign_in(kSilentPhone))["receive_message"]), "0");

    ASSERT_EQ(save(token, "0")["code"], 0);
    auto saved = settings_of(token);
    EXPECT_EQ(text_of(saved["receive_message"]), "0");
    // Compared as JSON numbers, so the string "0" would fail here, whereas receive_message is
    // turned into text first.
    for (const char* field : kPushFields) EXPECT_EQ(saved[field], 0) << field;

    // Incomplete or malformed saves are refused and store nothing.
    httplib::Params partial{{"receive_message", "1"}};
    // Sends one field of the seven. If it were stored, the read below would give "1", and if the
    // out-of-range save after it were stored, it would give "2"; the expected "0" is from the
    // first save.
    EXPECT_EQ(as(token, "member_message_center/save_settings", partial)["code"], 400);
    EXPECT_EQ(save(token, "2")["code"], 400);
    EXPECT_EQ(text_of(settings_of(token)["receive_message"]), "0");
}

TEST_F(SettingsTest, TheSteeredSaveFailsOnceAndStoresNothing) {
    const auto token = sign_in("13800138000");
    // Arms a single failure. The next save gets 500 and the one after it succeeds with no reset in
    // between.
    control("/sandbox/settings/fail-next-save", json::object());
    EXPECT_EQ(save(token, "0")["code"], 500);
    // An absent receive_message is the never-saved state, so this shows that the failed save did
    // not store it.
    EXPECT_FALSE(settings_of(token).contains("receive_message"));
    ASSERT_EQ(save(token, "0")["code"], 0);
    EXPECT_EQ(text_of(settings_of(token)["receive_message"]), "0");
}

TEST_F(SettingsTest, SeededBlocksComeInBothFormsWithTheirIds) {
    const auto token = sign_in(kModeratingPhone);
    const auto blocks = blocks_of(token);
    // Stops the test on a different count, because the checks below index entries 0 and 1.
    ASSERT_EQ(blocks.size(), 2u);
    // Newest first: the member seller told as 王师傅, then the resident known from the listing.
    EXPECT_TRUE(blocks[0]["block_id"].is_number());
    EXPECT_EQ(blocks[0]["target_author_name"], "王师傅");
    EXPECT_EQ(blocks[0]["reason"], "虚假商品 허위 상품");
    EXPECT_FALSE(blocks[0]["target_content_title"].get<std::string>().empty());
    // This form has a text id and no block_id, so it takes the fallback branch of block_id(),
    // while the newer block takes the first branch with a number.
    EXPECT_TRUE(blocks[1]["id"].is_string());
    EXPECT_FALSE(blocks[1].contains("block_id"));
    EXPECT_EQ(blocks[1]["author_name"], "김민지");
    EXPECT_FALSE(blocks[1]["content_title"].get<std::string>().empty());
    for (const auto& block : blocks) {
        EXPECT_FALSE(block_id(block).empty());
        EXPECT_EQ(block["created_at_text"].get<std::string>().size(), 16u) << block.dump();
    }
    // The list is the active blocks only: state 1 must be asked for.
    EXPECT_EQ(as(token, "member_ugc_block/block_list")["code"], 400);
}

TEST_F(SettingsTest, ReleasingABlockShowsTheSellersListingsAgain) {
    const auto token = sign_in(kModeratingPhone);
    const auto intruder = sign_in("13800138000");
    auto sellers = seen_sellers(token);
    EXPECT_EQ(std::count(sellers.begin(), sellers.end(), "10004"), 0);
    const auto others = seen_sellers(intruder);
    // The other member has not blocked seller 10004, so this view gives the full number of that
    // seller's listings. It must be above zero, or the comparison after the release could pass as
    // 0 == 0.
    const auto sold = std::count(others.begin(), others.end(), "10004");
    ASSERT_GT(sold, 0);

    const auto id = block_id(blocks_of(token)[0]);
    // Another member's block is answered as a missing one, and stays.
    EXPECT_EQ(as(intruder, "member_ugc_block/block_release", {{"block_id", id}})["code"], 404);
    ASSERT_EQ(as(token, "member_ugc_block/block_release", {{"block_id", id}})["code"], 0);
    // A second release of the same id is not a silent success: the first one removed the block.
    EXPECT_EQ(as(token, "member_ugc_block/block_release", {{"block_id", id}})["code"], 404);

    const auto left = blocks_of(token);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(block_id(left[0]), id);
    sellers = seen_sellers(token);
    // The count must equal the other member's, so a partial return of the listings would fail too.
    EXPECT_EQ(std::count(sellers.begin(), sellers.end(), "10004"), sold);
    EXPECT_EQ(std::count(sellers.begin(), sellers.end(), "20003"), 0);  // still blocked
}

TEST_F(SettingsTest, ReportsCarryTheirStateAndTheAnswerControlChangesIt) {
    const auto token = sign_in(kModeratingPhone);
    auto reports = reports_of(token);
    ASSERT_EQ(reports.size(), 3u);
    // Newest first: cancelled, pending (second form: no state), handled with a reply.
    EXPECT_TRUE(reports[0]["inform_id"].is_number());
    EXPECT_EQ(reports[0]["inform_state"], 3);
    EXPECT_EQ(reports[0]["inform_subject_content"], "重复发布 중복 게시");
    EXPECT_EQ(reports[0]["inform_handle_message"], "举报人已撤回。");
    EXPECT_TRUE(reports[1]["inform_id"].is_string());
    EXPECT_FALSE(reports[1].contains("inform_state"));
    EXPECT_EQ(reports[1]["inform_content"], "价格欺诈");
    EXPECT_EQ(reports[1]["inform_handle_message"], "");
    EXPECT_FALSE(reports[1]["inform_store_name"].get<std::string>().empty());
    EXPECT_EQ(reports[2]["inform_items_name"], "二手婴儿车");
    EXPECT_EQ(reports[2]["inform_state"], 2);

    // The id is taken as text because this form sends it as a string.
    const auto pending = text_of(reports[1]["inform_id"]);
    control("/sandbox/settings/reports/answer",
            {{"inform_id", pending}, {"state", 2}, {"reply", "已联系卖家更正价格。"}});
    reports = reports_of(token);
    // The control is given the number 2, but this report's form gives the state back as the string
    // "2". The answered report also keeps its place at index 1.
    EXPECT_EQ(reports[1]["inform_state"], "2");
    EXPECT_EQ(reports[1]["inform_handle_message"], "已联系卖家更正价格。");

    EXPECT_EQ(post_json_text("/sandbox/settings/reports/answer", R"({"inform_id": 999999})").status,
              404);
    // A member without reports gets an empty array, not null or a missing field.
    EXPECT_EQ(reports_of(sign_in("13800138000")), json::array());
}

TEST_F(SettingsTest, FeedbackReachesSupportTrimmed) {
    const auto member = session_of("13800138000");
    const std::string token = member["key"];
    ASSERT_EQ(
        as(token, "member_feedback/feedback_add", {{"feedback", "  地址无法保存 \n"}})["code"], 0);
    std::string too_long;
    // Builds 3001 characters, which is 9003 bytes in UTF-8. The other refused text has nothing but
    // spaces.
    for (int k = 0; k < 3001; ++k) too_long += "字";
    for (const auto& refused : {std::string("   "), too_long}) {
        EXPECT_EQ(as(token, "member_feedback/feedback_add", {{"feedback", refused}})["code"], 400);
    }
    const auto feedback = get("/sandbox/settings/feedback").parsed()["feedback"];
    // A size of one also shows that neither refused text was kept.
    ASSERT_EQ(feedback.size(), 1u);
    EXPECT_EQ(feedback[0]["feedback"], "地址无法保存");
    EXPECT_EQ(text_of(feedback[0]["member_id"]), text_of(member["userid"]));
}

TEST_F(SettingsTest, ADeletionClosesTheAccountAndOnlyItsPairIsConfirmed) {
    const auto member = session_of(kModeratingPhone);
    const std::string token = member["key"];
    const auto id = text_of(member["userid"]);
    // Refused attempts delete nothing.
    for (const auto& [confirm, nonce] :
         {std::pair{"0", kNonce}, {"1", "0123"}, {"1", "0123456789ABCDEF0123456789ABCDEF"}}) {
        EXPECT_EQ(as(token, "desktop_auth/delete_account",
                     {{"confirm", confirm}, {"deletion_nonce", nonce}})["code"],
                  400)
            << confirm << " " << nonce;
    }
    // The baseline for the same pair that must be confirmed after the deletion.
    EXPECT_FALSE(confirmed(status(id, kNonce)));

    const auto answer = delete_account(token);
    ASSERT_EQ(answer["code"], 0) << answer.dump();
    EXPECT_EQ(answer["data"]["deleted"], 1);
    EXPECT_TRUE(confirmed(status(id, kNonce)));

    // Nothing else is confirmed, and every other pair gets the one same answer.
    const json unconfirmed = status("10001", kNonce);
    EXPECT_EQ(unconfirmed["data"], (json{{"deleted", 0}}));
    for (const auto& [other_id, nonce] :
         {std::pair{id, std::string(kOtherNonce)}, {"10001", kNonce}, {"999999", kNonce}}) {
        EXPECT_EQ(status(other_id, nonce), unconfirmed) << other_id << " " << nonce;
    }

    // The session is gone and the number signs in as a new member, without the old blocks.
    EXPECT_EQ(as(token, "member_ugc_block/block_list", {{"state", "1"}})["code"], 401);
    control("/sandbox/sms/age", {{"phone", kModeratingPhone}, {"seconds", 120}});
    const auto again = session_of(kModeratingPhone);
    EXPECT_NE(text_of(again["userid"]), id);
    EXPECT_EQ(blocks_of(again["key"]), json::array());
}

TEST_F(SettingsTest, AFailedDeletionAnswerComesAfterTheDeletionHappened) {
    const auto member = session_of(kModeratingPhone);
    const std::string token = member["key"];
    // Set before the request, since the mode changes how the coming deletion is answered. The
    // deletion itself still runs, so a 500 here does not mean that the account survived.
    control("/sandbox/settings/deletion-answer", {{"mode", "fail"}});
    EXPECT_EQ(delete_account(token)["code"], 500);
    EXPECT_TRUE(confirmed(status(text_of(member["userid"]), kNonce)));
    // The client's second deletion request finds the session gone.
    EXPECT_EQ(delete_account(token)["code"], 401);
}

TEST_F(SettingsTest, ALateDeletionAnswerLeavesTheStatusCheckAnswered) {
    const auto member = session_of(kModeratingPhone);
    const std::string token = member["key"];
    control("/sandbox/settings/deletion-answer", {{"mode", "late"}, {"delay_ms", 5000}});
    // launch::async forces a separate thread; a deferred call would not start until get() and the
    // polling below would never see the deletion. The lambda borrows token, which is declared
    // earlier and so outlives the future, whose destructor waits for the thread even when an
    // ASSERT leaves the test early.
    auto late = std::async(std::launch::async, [&] { return delete_account(token); });

    // While the deletion's answer is held back, the status check is answered well within the
    // client's wait for it, and confirms once the deletion has run.
    auto checker = client();
    // Two seconds is shorter than the 5000 ms hold, so a status check stuck behind the held answer
    // times out and fails the test.
    checker->set_read_timeout(2, 0);
    const httplib::Params check{
        {"ra", "1"}, {"member_id", text_of(member["userid"])}, {"deletion_nonce", kNonce}};
    bool seen = false;
    // The first polls may arrive before the deletion has run and read as unconfirmed, so the loop
    // repeats until one confirms, with 500 tries as the limit.
    for (int tries = 0; tries < 500 && !seen; ++tries) {
        const auto reply = reply_of(checker->Post("/v1/desktop_auth/deletion_status", check));
        ASSERT_EQ(reply.status, 200) << "the status check was not answered";
        seen = confirmed(reply.parsed());
    }
    ASSERT_TRUE(seen);
    // A zero wait just polls the future. Not being ready proves that the confirmation came while
    // the deletion's answer was still held back.
    EXPECT_NE(late.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    // get() blocks until the delayed answer arrives, which must still be the normal success.
    EXPECT_EQ(late.get()["data"]["deleted"], 1);

    EXPECT_EQ(post_json_text("/sandbox/settings/deletion-answer", R"({"mode": "lost"})").status,
              400);
}

TEST_F(SettingsTest, DocumentsAreSmallPagesInBothLanguages) {
    struct Case {
        const char* path;
        const char* lang;
        const char* title;
    };
    for (const auto& c : {Case{"service?format=html&lang=zh", "zh-Hans", "Tamwick 服务协议"},
                          Case{"service?format=html&lang=ko", "ko", "Tamwick 서비스 이용약관"},
                          Case{"privacy?format=html&lang=zh", "zh-Hans", "Tamwick 隐私政策"},
                          Case{"privacy?format=html&lang=ko", "ko", "Tamwick 개인정보 처리방침"}}) {
        const auto reply = get(std::string("/v1/document/") + c.path);
        EXPECT_EQ(reply.status, 200) << c.path;
        EXPECT_EQ(reply.content_type, "text/html; charset=utf-8");
        // The page declares zh-Hans for the request value zh, while ko stays as it is, so the
        // expected tag is kept apart from the query.
        EXPECT_NE(reply.body.find(std::string("<html lang=\"") + c.lang + "\">"), std::string::npos)
            << c.path;
        EXPECT_NE(reply.body.find(std::string("<h1>") + c.title + "</h1>"), std::string::npos)
            << c.path;
    }
    // In order: an unknown document, an unknown language, an unsupported format, no format at all
    // and an extra path segment. None falls back to a default page.
    for (const char* path : {"terms?format=html&lang=zh", "privacy?format=html&lang=en",
                             "privacy?format=json&lang=ko", "privacy?lang=ko", "service/x"}) {
        EXPECT_EQ(get(std::string("/v1/document/") + path).status, 404) << path;
    }
}

}  // namespace
}  // namespace sandbox::testing
