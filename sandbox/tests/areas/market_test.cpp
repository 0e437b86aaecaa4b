// The market area: the list with its filters, sorts, languages and paging, a listing's detail
// and its media, favourites kept per member across a restart, reports, blocks of a seller that
// hide the seller's listings from that member only, and the answers to visitors and to bad
// parameters.
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <tuple>

#include "sandbox_fixture.h"

namespace sandbox::testing {
namespace {

// The client's parseNumber: commas dropped, text read as a number.
double number_of(const json& value) {
    // Prices come as numbers or as text with commas, and sorting checks need one form: 50000 and
    // "50,000" both give 50000.
    if (value.is_number()) return value.get<double>();
    std::string text = text_of(value);
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    // Empty text gives 0 here because std::stod would throw on it. It also throws on text that
    // does not begin with a number.
    return text.empty() ? 0 : std::stod(text);
}

bool has_hangul(const std::string& text) {
    // The bytes must be unsigned: where char is signed, those above 0x7F are negative and the
    // comparison below would never hold.
    for (unsigned char c : text) {
        // In UTF-8 the Hangul syllables start with a byte from 0xEA to 0xED; "소" is EC 86 8C. The
        // bytes that follow lie between 0x80 and 0xBF, so they cannot be taken for a first byte.
        if (c >= 0xEA && c <= 0xED) return true;
    }
    return false;
}

bool has_ideograph(const std::string& text) {
    for (unsigned char c : text) {
        // The common ideographs, U+4E00 to U+9FFF, start with 0xE4 to 0xE9; "冰" is E5 86 B0. The
        // range does not touch that of has_hangul, so a bilingual title can pass both checks and a
        // one-language title only its own.
        if (c >= 0xE4 && c <= 0xE9) return true;
    }
    return false;
}

std::string id_of(const json& item) { return text_of(item["items_id"]); }
std::string seller_of(const json& item) { return text_of(item["member_id"]); }
double time_of(const json& item) {
    // The time that orders the list is sort_time where a record has it, and the time of adding
    // otherwise. The check of the "latest" order relies on this choice.
    return number_of(item.contains("sort_time") ? item["sort_time"] : item["items_addtime"]);
}

// The path of a URL that this sandbox serves.
std::string path_of(const std::string& url) {
    const auto at = url.find("/sandbox/");
    return at == std::string::npos ? url : url.substr(at);
}

// A member is named in two ways here: get_call sends the token as a header, while member_call
// sends it as the parameter "key". Reading the list as a member goes through the first, and
// favourites, reports and blocks through the second.
class MarketTest : public SandboxTest {
  protected:
    json get_call(const std::string& method, const httplib::Params& query,
                  const std::string& token = "") const {
        httplib::Headers headers;
        // An empty token means a visitor, and then no header is sent at all.
        if (!token.empty()) headers.emplace("token", token);
        const auto reply = reply_of(client()->Get(("/v1/" + method).c_str(), query, headers));
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.parsed();
    }

    // One page of items_list as the market screen asks for it, plus `extra`.
    json list(httplib::Params extra = {}, const std::string& token = "") const {
        for (const auto& [name, value] : httplib::Params{{"curpage", "1"},
                                                         {"limit", "30"},
                                                         {"sale_scene", "personal_used"},
                                                         {"locale", "zh-Hans"},
                                                         {"lang", "zh-Hans"}}) {
            // The check keeps the caller's value. Params may hold a name twice, so adding the
            // default regardless would send two values for it.
            if (!extra.count(name)) extra.emplace(name, value);
        }
        const auto envelope = get_call("used_home/items_list", extra, token);
        // A list is expected to succeed, which is why the tests of bad parameters call get_call
        // directly.
        EXPECT_EQ(envelope["code"], 0) << envelope.dump();
        return envelope;
    }

    // Every listing the filter finds, page after page.
    std::vector<json> all_items(httplib::Params extra = {}, const std::string& token = "") const {
        std::vector<json> items;
        // The limit ends the loop if hasmore stays true. At 30 a page it allows 2970 listings,
        // well above the 600 that the largest test makes.
        for (int page = 1; page < 100; ++page) {
            auto query = extra;
            // This must come before list() fills in page 1. `extra` must not hold a curpage of its
            // own, since emplace would add a second one beside it.
            query.emplace("curpage", std::to_string(page));
            const auto envelope = list(query, token);
            for (const auto& item : envelope["data"]["items_list"]) items.push_back(item);
            if (!envelope["hasmore"].get<bool>()) break;
        }
        return items;
    }

    json member_call(const std::string& method, httplib::Params params,
                     const std::string& token) const {
        // `params` is the function's own copy, so the token can be added without changing the
        // caller's table and the whole then moved on.
        params.emplace("key", token);
        return call(method, std::move(params));
    }

    std::set<std::string> favorites(const std::string& ids, const std::string& token) const {
        // The ids go out as one text joined by commas, and the answer names only those that the
        // member has as favourites.
        const auto envelope =
            member_call("member_favorites/favorites_check", {{"items_ids", ids}}, token);
        EXPECT_EQ(envelope["code"], 0) << envelope.dump();
        std::set<std::string> found;
        for (const auto& id : envelope["data"]["favorite_ids"]) {
            // Even ids come as numbers, odd ones as text.
            EXPECT_EQ(id.is_number(), std::stoll(text_of(id)) % 2 == 0) << id.dump();
            // Stored as text, an id sent as the number 8 and one sent as the text "7" can be
            // compared with the same set of strings.
            found.insert(text_of(id));
        }
        return found;
    }

    json block(const std::string& item_id, const std::string& seller, const std::string& token) {
        // Only the listing, the seller and the member vary; the other fields are fixed values of a
        // valid request. The envelope is returned unchecked, because one caller expects a refusal.
        return member_call("member_ugc_block/block_add",
                           {{"action_type", "block"},
                            {"reason", "隐藏卖家内容"},
                            {"content_type", "personal_used"},
                            {"content_id", item_id},
                            {"content_title", "t"},
                            {"content_text", "d"},
                            {"target_author_id", seller},
                            {"target_author_name", "n"},
                            {"route", "/items/" + item_id},
                            {"block_state", "1"}},
                           token);
    }
};

TEST_F(MarketTest, CategoriesComeInTheAskedLanguage) {
    const auto zh = get_call("used_home/index", {{"locale", "zh-Hans"}, {"lang", "zh-Hans"}});
    const auto ko = get_call("used_home/index", {{"locale", "ko"}, {"lang", "ko"}});
    ASSERT_EQ(zh["code"], 0);
    // The size is asserted first because the lines below read the element at index 7.
    ASSERT_EQ(zh["data"]["category_list"].size(), 10u);
    // Index 7 holds the category with id 8. The same position is read in both answers, so only the
    // language of the name may differ.
    EXPECT_EQ(text_of(zh["data"]["category_list"][7]["gc_id"]), "8");
    EXPECT_EQ(zh["data"]["category_list"][7]["gc_name"], "二手车");
    EXPECT_EQ(ko["data"]["category_list"][7]["gc_name"], "중고차");
}

TEST_F(MarketTest, PagesCoverEveryListingOnceAndLeaveCompletedTradesOutWhenAsked) {
    const auto first = list();
    EXPECT_EQ(first["data"]["items_list"].size(), 30u);
    EXPECT_EQ(first["hasmore"], true);
    // 200 / 30 is 6.67, rounded up to 7, which makes page 8 the first one past the end.
    EXPECT_EQ(first["page_total"], 7);  // 200 listings

    const auto everything = all_items({{"include_completed", "1"}});
    std::set<std::string> ids;
    std::set<std::string> statuses;
    for (const auto& item : everything) {
        ids.insert(id_of(item));
        statuses.insert(text_of(item["personal_trade_status"]));
    }
    // 200 records and 200 different ids together show that paging neither skips a listing nor
    // repeats one.
    EXPECT_EQ(everything.size(), 200u);
    EXPECT_EQ(ids.size(), 200u) << "a listing came on two pages";
    EXPECT_EQ(statuses,
              (std::set<std::string>{"available", "reserved", "sold", "paused", "completed"}));

    const auto open = all_items({{"include_completed", "0"}});
    const auto completed = std::count_if(everything.begin(), everything.end(), [](const json& i) {
        return i["personal_trade_status"] == "completed";
    });
    // Without at least one completed trade, the comparison of the two lists below would hold even
    // if the filter did nothing.
    EXPECT_GT(completed, 0);
    // The difference must be exactly the completed trades, so the filter may not drop a listing in
    // another state.
    EXPECT_EQ(open.size(), everything.size() - completed);
    for (const auto& item : open) EXPECT_NE(item["personal_trade_status"], "completed");

    // Beyond the last page: an empty page, not an error.
    const auto beyond = list({{"curpage", "8"}});
    EXPECT_TRUE(beyond["data"]["items_list"].empty());
    EXPECT_EQ(beyond["hasmore"], false);
}

TEST_F(MarketTest, FiltersByCategoryKeywordAndContentLanguage) {
    // The number of cars is needed again below, where the category's name used as a keyword must
    // find just as many.
    const auto cars = all_items({{"gc_id", "8"}});
    ASSERT_FALSE(cars.empty());
    for (const auto& item : cars) EXPECT_EQ(text_of(item["gc_id"]), "8");

    // A keyword finds titles, and the Korean half of a bilingual listing.
    struct Case {
        const char* keyword;
        const char* in_title;
    };
    for (const auto& c :
         {Case{"冰箱", "冰箱"}, Case{"소파", "소파"}, Case{"ThinkPad", "ThinkPad"}}) {
        const auto found = all_items({{"keyword", c.keyword}});
        ASSERT_FALSE(found.empty()) << c.keyword;
        for (const auto& item : found) {
            // The word is looked for in the title itself, so a listing that was found only through
            // some other field would fail here.
            EXPECT_NE(text_of(item["items_name"]).find(c.in_title), std::string::npos);
        }
    }
    // A category name is a keyword too.
    EXPECT_EQ(all_items({{"keyword", "二手车"}}).size(), cars.size());
    EXPECT_TRUE(all_items({{"keyword", "没有这种东西"}}).empty());

    const auto korean = all_items({{"content_lang", "ko"}});
    const auto chinese = all_items({{"content_lang", "zh"}});
    for (const auto& item : korean) EXPECT_TRUE(has_hangul(text_of(item["items_name"])));
    for (const auto& item : chinese) EXPECT_TRUE(has_ideograph(text_of(item["items_name"])));
    // Bilingual listings are found for both languages, one-language ones for theirs only.
    EXPECT_LT(korean.size(), 200u);
    EXPECT_LT(chinese.size(), 200u);
    // There are at most 200 listings, so a sum above 200 means that some were found for both
    // languages. With 120 and 110, for example, at least 30 would be bilingual.
    EXPECT_GT(korean.size() + chinese.size(), 200u);
}

TEST_F(MarketTest, SortsByTimeAndByPriceWrittenInEitherForm) {
    struct Case {
        const char* sort;
        // Each lambda has a type of its own, and std::function lets them share one array.
        std::function<bool(const json&, const json&)> in_order;
    };
    const Case cases[] = {
        {"latest", [](const json& a, const json& b) { return time_of(a) >= time_of(b); }},
        {"price_asc",
         [](const json& a, const json& b) {
             return number_of(a["items_price"]) <= number_of(b["items_price"]);
         }},
        {"price_desc",
         [](const json& a, const json& b) {
             return number_of(a["items_price"]) >= number_of(b["items_price"]);
         }},
    };
    for (const auto& c : cases) {
        // Completed trades are asked for as well, so that the order is checked over the full 200
        // and across the page borders.
        const auto items = all_items({{"sort", c.sort}, {"include_completed", "1"}});
        ASSERT_EQ(items.size(), 200u);
        for (std::size_t k = 1; k < items.size(); ++k) {
            // Comparing neighbours is enough, as an order that holds for each pair in a row holds
            // for the whole list. The comparisons allow equality, so listings with the same time
            // or price may come in either order.
            ASSERT_TRUE(c.in_order(items[k - 1], items[k]))
                << c.sort << " at " << k << ": " << items[k - 1].dump() << " " << items[k].dump();
        }
    }
    // front() refers into a temporary vector, so the element is copied here before the vector
    // goes.
    const auto cheapest = all_items({{"sort", "price_asc"}}).front();
    const auto dearest = all_items({{"sort", "price_desc"}}).front();
    // The wide spread shows a sort by value. Sorted as text, "50,000" would come before "90",
    // because only the first characters would count.
    EXPECT_LT(number_of(cheapest["items_price"]), 100);
    EXPECT_GT(number_of(dearest["items_price"]), 50000);
}

TEST_F(MarketTest, ListingsComeInTheServiceRecordForms) {
    bool price_number = false, price_with_comma = false, seller_phone = false;
    // Forms are gathered over all listings and compared as whole sets at the end, so the seed must
    // keep at least one example of each.
    std::set<std::string> picture_forms, video_forms;
    for (const auto& item : all_items({{"include_completed", "1"}})) {
        if (item["items_price"].is_number()) price_number = true;
        // Both conditions are needed: a comma counts only when the price is really text.
        if (text_of(item["items_price"]).find(',') != std::string::npos &&
            item["items_price"].is_string()) {
            price_with_comma = true;
        }
        // The seller's name may stand in any of these four fields, and not each record has them
        // all, so each is looked for before it is read.
        for (const char* name : {"nickname", "member_truename", "store_name", "member_name"}) {
            if (item.contains(name) &&
                text_of(item[name]).find("13904431234") != std::string::npos) {
                seller_phone = true;
            }
        }
        // The order of the tests gives the labels their meaning: "_big" comes first, so an entry
        // reaches "_mid only" just when it has no "_big".
        for (const auto& entry : item["image_list"]) {
            if (entry.is_string())
                picture_forms.insert("text");
            else if (entry.contains("_big"))
                picture_forms.insert("_big");
            else if (entry.contains("_mid"))
                picture_forms.insert("_mid only");
            else if (entry.contains("levelD"))
                picture_forms.insert("levelD");
            else if (entry.contains("bimg"))
                picture_forms.insert("bimg");
        }
        // A listing without videos may lack the field, and the empty array then makes the loop do
        // nothing.
        for (const auto& entry : item.value("video_sources", json::array())) {
            if (entry.is_string())
                video_forms.insert("text");
            else
                for (const auto& [key, value] : entry.items()) {
                    // "type" is left out because the set is meant to hold only the names under
                    // which the address of a video comes.
                    if (key != "type") video_forms.insert(key);
                }
        }
    }
    EXPECT_TRUE(price_number);
    EXPECT_TRUE(price_with_comma);
    EXPECT_TRUE(seller_phone);
    EXPECT_EQ(picture_forms,
              (std::set<std::string>{"text", "_big", "_mid only", "levelD", "bimg"}));
    EXPECT_EQ(video_forms, (std::set<std::string>{"text", "url", "src", "video_url"}));
}

TEST_F(MarketTest, DetailAnswersTheListingWithItsSellerAndServedMedia) {
    // Listing 33 has pictures and the video; its seller is a resident.
    const auto first =
        get_call("used_home/items_detail", {{"items_id", "33"}, {"locale", "ko"}, {"lang", "ko"}});
    ASSERT_EQ(first["code"], 0) << first.dump();
    const auto& data = first["data"];
    EXPECT_EQ(id_of(data["items_info"]), "33");
    EXPECT_FALSE(text_of(data["items_info"]["items_body"]).empty());
    // The seller's id stands in two places of the answer, and the two must agree.
    EXPECT_EQ(text_of(data["store_info"]["member_id"]), text_of(data["items_info"]["member_id"]));
    EXPECT_FALSE(data["image_list"].empty());
    // The videos may lie beside items_info or inside it, so both places are tried before exactly
    // one is demanded.
    const json videos = data.contains("video_sources") ? data["video_sources"]
                                                       : data["items_info"]["video_sources"];
    ASSERT_EQ(videos.size(), 1u);

    const auto second = get_call("used_home/items_detail", {{"items_id", "33"}});
    // Reading a detail counts as a click, so the second answer must be one higher than the first.
    // Another request for listing 33 between the two would break this.
    EXPECT_EQ(number_of(second["data"]["items_info"]["items_click"]),
              number_of(data["items_info"]["items_click"]) + 1);

    const auto& source = videos[0];
    // The source may be plain text or an object with "url" or "src"; the inner value() is the
    // fallback when "url" is missing.
    const auto video_url = source.is_string()
                               ? source.get<std::string>()
                               : text_of(source.value("url", source.value("src", json())));
    const auto video = get(path_of(video_url));
    EXPECT_EQ(video.status, 200);
    EXPECT_EQ(video.content_type, "video/webm");
    // The content type alone could be right on a wrong body, so the first four bytes are compared
    // as well. None of them is zero, so the literal gives the string its full length.
    EXPECT_EQ(video.body.substr(0, 4), std::string("\x1A\x45\xDF\xA3"));  // EBML
    const auto& picture = data["image_list"][0];
    // An object names its picture by size, and the name differs between forms, so the value of its
    // first entry is taken whatever the key is.
    const auto picture_url =
        picture.is_string() ? picture.get<std::string>() : text_of(picture.begin().value());
    const auto png = get(path_of(picture_url));
    EXPECT_EQ(png.status, 200);
    EXPECT_EQ(png.body.substr(1, 3), "PNG");

    struct Case {
        const char* id;
        int code;
    };
    // An id that is not a number, or is empty, gives 400; a proper number without a listing gives
    // 404.
    for (const auto& c : {Case{"999999", 404}, Case{"abc", 400}, Case{"", 400}}) {
        EXPECT_EQ(get_call("used_home/items_detail", {{"items_id", c.id}})["code"], c.code) << c.id;
    }
}

TEST_F(MarketTest, FavouritesAreKeptPerMemberAcrossARestart) {
    const auto seller = sign_in("13800138000");  // member 10001
    const auto other = sign_in("13912345611");
    // The count before is remembered and not assumed to be 0, so the test does not depend on what
    // the seed gives listing 7.
    const auto count_before = number_of(
        get_call("used_home/items_detail", {{"items_id", "7"}})["data"]["favorite_count"]);

    for (const char* id : {"7", "8", "20"}) {
        const auto envelope =
            member_call("member_favorites/favorites_add", {{"items_id", id}}, seller);
        EXPECT_EQ(envelope["code"], 0) << envelope.dump();
    }
    // Adding again changes nothing.
    member_call("member_favorites/favorites_add", {{"items_id", "7"}}, seller);
    EXPECT_EQ(number_of(get_call("used_home/items_detail",
                                 {{"items_id", "7"}})["data"]["favorite_count"]),
              count_before + 1);

    // 9 was never added and so must be missing from the answer, which shows that the check does
    // not just return what it was asked.
    EXPECT_EQ(favorites("7,8,9,20", seller), (std::set<std::string>{"7", "8", "20"}));
    // The second member added nothing and must not see the first one's favourites.
    EXPECT_TRUE(favorites("7,8,9,20", other).empty());

    restart();
    // The token from before the restart is used again, so the sign-in has to outlast it just as
    // the favourites do.
    EXPECT_EQ(favorites("7,8,9,20", seller), (std::set<std::string>{"7", "8", "20"}));
    // The parameter is called fav_id but takes the listing's id, the same 8 that was added as
    // items_id.
    EXPECT_EQ(member_call("member_favorites/favorites_del", {{"fav_id", "8"}}, seller)["code"], 0);
    EXPECT_EQ(favorites("7,8,20", seller), (std::set<std::string>{"7", "20"}));
    // A check that finds nothing still answers with success, which favorites() verifies, and with
    // no ids.
    EXPECT_EQ(favorites("8", seller), std::set<std::string>{});
}

TEST_F(MarketTest, AReportIsStoredWithWhatTheMemberSent) {
    // The whole session is needed here: its key signs the request, and its userid is compared with
    // the stored report.
    const auto session = session_of("13912345612");
    const std::string token = session["key"];
    const auto envelope = member_call("member_inform/inform_add",
                                      {{"action_type", "report"},
                                       {"reason", "不当闲置商品"},
                                       {"content_type", "personal_used"},
                                       {"content_id", "12"},
                                       {"content_title", "婴儿推车 可坐可躺"},
                                       {"content_text", "宝宝长大了用不上"},
                                       {"author_id", "20003"},
                                       {"author_name", "小张二手"},
                                       {"route", "/items/12"}},
                                      token);
    ASSERT_EQ(envelope["code"], 0) << envelope.dump();

    const auto reply = get("/sandbox/market/reports");
    ASSERT_EQ(reply.status, 200);
    // The list is copied out, since the parsed reply is a temporary.
    const auto reports = reply.parsed()["reports"];
    // Newest first; other members' reports are seeded.
    ASSERT_FALSE(reports.empty());
    // The first entry is ours only because nothing else is reported between the request and this
    // reading.
    EXPECT_EQ(text_of(reports[0]["member_id"]), text_of(session["userid"]));
    // The ids were sent as the texts "12" and "20003" and are expected back as numbers, so the
    // service converts them when it stores the report.
    EXPECT_EQ(reports[0]["content_id"], 12);
    EXPECT_EQ(reports[0]["author_id"], 20003);
    EXPECT_EQ(reports[0]["reason"], "不当闲置商品");
    EXPECT_EQ(reports[0]["route"], "/items/12");
    EXPECT_EQ(reports[0]["content_title"], "婴儿推车 可坐可躺");
}

TEST_F(MarketTest, ABlockedSellersListingsDisappearForThatMemberOnly) {
    const auto blocker = sign_in("13912345613");
    const auto neighbour = sign_in("13912345614");
    // The seller is taken from what the list gives first, so the test does not rely on a certain
    // listing leading the seed.
    const auto seller_of_first = seller_of(list()["data"]["items_list"][0]);
    const auto sold_by = [&](const std::vector<json>& items) {
        return std::count_if(items.begin(), items.end(),
                             [&](const json& item) { return seller_of(item) == seller_of_first; });
    };
    const auto before = sold_by(all_items());
    // With more than one listing the test can tell a hidden seller from a single hidden listing.
    ASSERT_GT(before, 1);

    const auto envelope = block(id_of(list()["data"]["items_list"][0]), seller_of_first, blocker);
    ASSERT_EQ(envelope["code"], 0) << envelope.dump();
    // The restart comes before the checks, so the block has to be read back from what was stored.
    restart();
    EXPECT_EQ(sold_by(all_items({}, blocker)), 0);
    // Exactly the seller's listings are gone. If the block hid anything more, this count would be
    // too low even though the one above is 0.
    EXPECT_EQ(all_items({}, blocker).size(), all_items().size() - before);
    // The neighbour is signed in too, so this rules out a block that works for members in general;
    // the next line does the same for visitors.
    EXPECT_EQ(sold_by(all_items({}, neighbour)), before);
    EXPECT_EQ(sold_by(all_items()), before);

    // Nobody blocks themselves: listing 20 is member 10001's own.
    const auto own = sign_in("13800138000");
    EXPECT_EQ(block("20", "10001", own)["code"], 400);
}

TEST_F(MarketTest, BadParametersAreAnsweredWithAnEnvelopeError) {
    for (const auto& [name, value] : httplib::Params{{"curpage", "0"},
                                                     {"limit", "many"},
                                                     {"sort", "nearest"},
                                                     {"content_lang", "en"},
                                                     {"include_completed", "2"},
                                                     {"gc_id", "cars"},
                                                     {"sale_scene", "mall"}}) {
        // Each bad value is sent alone, without the defaults of list(), so no other parameter can
        // cause the 400.
        const auto envelope = get_call("used_home/items_list", {{name, value}});
        EXPECT_EQ(envelope["code"], 400) << name << "=" << value;
        EXPECT_FALSE(text_of(envelope["data"]["error"]).empty());
    }

    // A valid sign-in makes sure that the codes below answer the parameters and not a missing
    // member.
    const auto token = sign_in("13912345615");
    // Each row breaks one rule: an empty entry in the id list, no ids at all, an unknown listing,
    // an id that is no number, an action or content type that does not fit the method, a
    // block_state of 0, and an author id of 0. Only the unknown listing gives 404.
    const std::tuple<const char*, httplib::Params, int> cases[] = {
        {"member_favorites/favorites_check", {{"items_ids", "1,,2"}}, 400},
        {"member_favorites/favorites_check", {}, 400},
        {"member_favorites/favorites_add", {{"items_id", "99999"}}, 404},
        {"member_favorites/favorites_del", {{"fav_id", "x"}}, 400},
        {"member_inform/inform_add",
         {{"action_type", "block"},
          {"reason", "r"},
          {"content_type", "personal_used"},
          {"content_id", "1"}},
         400},
        {"member_inform/inform_add",
         {{"action_type", "report"},
          {"reason", "r"},
          {"content_type", "life"},
          {"content_id", "1"}},
         400},
        {"member_ugc_block/block_add",
         {{"action_type", "block"},
          {"reason", "r"},
          {"content_type", "personal_used"},
          {"content_id", "1"},
          {"target_author_id", "20001"},
          {"block_state", "0"}},
         400},
        {"member_ugc_block/block_add",
         {{"action_type", "block"},
          {"reason", "r"},
          {"content_type", "personal_used"},
          {"content_id", "1"},
          {"target_author_id", "0"}},
         400},
    };
    for (const auto& [method, params, code] : cases) {
        // member_call takes the parameters by value, so the constant table stays as it is while
        // the token is added to the copy.
        EXPECT_EQ(member_call(method, params, token)["code"], code) << method;
    }
}

TEST_F(MarketTest, GeneratedListingsExtendThePaging) {
    const auto added = control("/sandbox/market/generate", {{"count", 400}});
    // The 200 listings of the seed and 400 new ones make 600, which is exactly 20 pages of 30.
    EXPECT_EQ(added["total"], 600);
    // Completed trades have to be included, or the twentieth page would not be full.
    const auto twentieth = list({{"curpage", "20"}, {"include_completed", "1"}});
    EXPECT_EQ(twentieth["data"]["items_list"].size(), 30u);
    EXPECT_EQ(twentieth["page_total"], 20);
    // The last page is full and still says that there is no more, so hasmore must not be worked
    // out from the number of records on the page.
    EXPECT_EQ(twentieth["hasmore"], false);
    // At least one listing must be asked for, and the control reports the refusal as an HTTP
    // status and not in an envelope.
    EXPECT_EQ(post_json_text("/sandbox/market/generate", R"({"count":0})").status, 400);
}

}  // namespace
}  // namespace sandbox::testing
