// The mall area: the category tree, the catalog's filters and paging, the record forms of the
// goods, a product's detail with its photos as a list and as text, and the controls that add
// goods and set a product's stock.
#include <algorithm>
#include <initializer_list>
#include <set>

#include "sandbox_fixture.h"

namespace sandbox::testing {
namespace {

// The client's parseNumber: commas dropped, text read as a number.
double number_of(const json& value) {
    // A JSON number is returned as it is, so only text goes through the comma handling: "1,299.00"
    // becomes "1299.00" and then 1299.
    if (value.is_number()) return value.get<double>();
    std::string text = text_of(value);
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    // std::stod throws on empty text, so an empty field is read as 0 before it gets there. Text
    // that starts with no number still throws, which fails the test that asked.
    return text.empty() ? 0 : std::stod(text);
}

std::string id_of(const json& item) { return text_of(item["items_id"]); }
double price_of(const json& item) {
    // The three names are the forms in which a price arrives. The result is a number in each case,
    // so callers can compare prices without knowing which field a record uses.
    return number_of(first_of(item, {"items_price_raw", "items_price", "promotion_price"}));
}
double market_price_of(const json& item) {
    // A result of 0 is read by the forms test as a product with no market price, not as a price of
    // nothing.
    return number_of(first_of(item, {"items_marketprice_raw", "items_marketprice"}));
}
std::string image_of(const json& item) {
    return text_of(first_of(item, {"items_image_url", "items_thumb"}));
}

// The path of a URL that this sandbox serves.
std::string path_of(const std::string& url) {
    // Cutting at the marker drops scheme and host, so the rest can be requested through the
    // fixture's own client. A URL without the marker comes back whole.
    const auto at = url.find("/sandbox/");
    return at == std::string::npos ? url : url.substr(at);
}

// The detail's photos as the client reads them: a list, or a text of URLs joined by ",", with
// empties and repeats dropped.
std::vector<std::string> photos_of(const json& field) {
    std::vector<std::string> entries;
    if (field.is_array()) {
        for (const auto& entry : field) entries.push_back(text_of(entry));
    } else {
        const auto text = text_of(field);
        std::size_t start = 0;
        // The bound is <= so that the piece after a last comma is also taken, even when it is
        // empty. For "a,,b" the pieces are "a", "" and "b"; start then becomes 5, past the size of
        // 4, and the loop ends.
        while (start <= text.size()) {
            auto end = text.find(',', start);
            if (end == std::string::npos) end = text.size();
            entries.push_back(text.substr(start, end - start));
            start = end + 1;
        }
    }
    std::vector<std::string> photos;
    for (const auto& entry : entries) {
        // Searching the result so far keeps the photos in the order of their first appearance,
        // which a std::set would lose.
        if (!entry.empty() && std::find(photos.begin(), photos.end(), entry) == photos.end()) {
            photos.push_back(entry);
        }
    }
    return photos;
}

// The helpers build on each other: get_call sends the request, list and detail fill in its
// parameters, and all_items repeats list until the answer has no more pages.
class MallTest : public SandboxTest {
  protected:
    json get_call(const std::string& method, const httplib::Params& query) const {
        const auto reply = reply_of(client()->Get(("/v1/" + method).c_str(), query, {}));
        // The /v1 methods answer HTTP 200 even for bad input and put 400 or 404 in the envelope's
        // code, so the tests of errors can use this helper too.
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.parsed();
    }

    // One page of items/items_list as the mall screen asks for it, plus `extra`.
    json list(httplib::Params extra = {}) const {
        // httplib::Params is a multimap, so adding a default without looking first would send the
        // name twice. With {"curpage", "7"} given, the 7 stays and only limit, locale and lang are
        // added.
        for (const auto& [name, value] : httplib::Params{
                 {"curpage", "1"}, {"limit", "24"}, {"locale", "zh-Hans"}, {"lang", "zh-Hans"}}) {
            if (!extra.count(name)) extra.emplace(name, value);
        }
        return get_call("items/items_list", extra);
    }

    // Every page of the list, followed while the answer says there is more.
    std::vector<json> all_items(const httplib::Params& extra = {}) const {
        std::vector<json> items;
        // The bound stops a list whose hasmore never turns false. It allows 99 pages, at 24 a page
        // 2376 products, far above what these tests create.
        for (int page = 1; page < 100; ++page) {
            auto query = extra;
            // The page has to be set before list() adds its default of 1. The caller must not put
            // curpage in `extra`, or the query would carry two.
            query.emplace("curpage", std::to_string(page));
            const auto envelope = list(query);
            EXPECT_EQ(envelope["code"], 0) << envelope.dump();
            for (const auto& item : envelope["data"]["items_list"]) items.push_back(item);
            if (envelope["hasmore"] != true) break;
        }
        return items;
    }

    json detail(const std::string& id) const {
        // The detail is asked for in Korean and the list in Chinese, yet the detail test expects
        // equal names, so items_name must not depend on the asked language.
        return get_call("items/items_detail", {{"items_id", id}, {"locale", "ko"}, {"lang", "ko"}});
    }
};

TEST_F(MallTest, CategoryTreeGivesADozenCategoriesInSeveralForms) {
    const auto envelope = get_call("items_class/tree", {});
    // This stops the test at once on failure, because the lines below reach into data.
    ASSERT_EQ(envelope["code"], 0) << envelope.dump();
    const auto& categories = envelope["data"]["category_list"];
    ASSERT_EQ(categories.size(), 12u);
    // Keyed by id, in ascending order.
    ASSERT_TRUE(categories.is_object()) << categories.dump();
    for (const auto& [key, category] : categories.items()) {
        EXPECT_EQ(key, text_of(first_of(category, {"gc_id", "id"})));
    }
    std::set<std::string> ids, id_fields;
    // Each category sets one of these two flags, depending on a bar in its name. Both must be set
    // at the end, so the tree has to hold at least one name of each form.
    bool bilingual = false, one_language = false;
    for (const auto& category : categories) {
        const auto id = text_of(first_of(category, {"gc_id", "id"}));
        const auto name = text_of(first_of(category, {"name", "gc_name"}));
        EXPECT_FALSE(id.empty()) << category.dump();
        EXPECT_FALSE(name.empty()) << category.dump();
        ids.insert(id);
        id_fields.insert(category.contains("gc_id") ? "gc_id" : "id");
        (name.find('|') != std::string::npos ? bilingual : one_language) = true;
    }
    // The set drops repeats, so a size of 12 means that no two categories share an id.
    EXPECT_EQ(ids.size(), 12u);
    EXPECT_EQ(id_fields, (std::set<std::string>{"gc_id", "id"}));
    EXPECT_TRUE(bilingual);
    EXPECT_TRUE(one_language);
}

TEST_F(MallTest, PagesCoverEveryProductOnceNewestFirst) {
    const auto first = list();
    ASSERT_EQ(first["code"], 0) << first.dump();
    EXPECT_EQ(first["data"]["items_list"].size(), 24u);
    EXPECT_EQ(first["hasmore"], true);
    // 150 / 24 is 6.25, rounded up to 7. Six full pages hold 144 products, which leaves the 6
    // expected on the last one.
    EXPECT_EQ(first["page_total"], 7);  // 150 products
    EXPECT_EQ(id_of(first["data"]["items_list"][0]), "150");

    const auto everything = all_items();
    std::set<std::string> ids;
    for (const auto& item : everything) ids.insert(id_of(item));
    // The two counts work together: 150 records show that none is missing or extra, and 150
    // different ids show that none is repeated in place of another.
    EXPECT_EQ(everything.size(), 150u);
    EXPECT_EQ(ids.size(), 150u) << "a product came on two pages";

    const auto last = list({{"curpage", "7"}});
    EXPECT_EQ(last["data"]["items_list"].size(), 6u);
    EXPECT_EQ(last["hasmore"], false);
    const auto beyond = list({{"curpage", "8"}});
    EXPECT_TRUE(beyond["data"]["items_list"].empty());
    EXPECT_EQ(beyond["hasmore"], false);

    // Without curpage and limit: the first page of 24.
    const auto bare = get_call("items/items_list", {});
    // Whole records are compared, so this also fixes that leaving out locale and lang gives the
    // same records as asking for zh-Hans.
    EXPECT_EQ(bare["data"]["items_list"], first["data"]["items_list"]);

    struct Case {
        const char* name;
        const char* value;
    };
    for (const auto& c :
         {Case{"curpage", "0"}, Case{"limit", "x"}, Case{"gc_id", "food"}, Case{"curpage", "-1"}}) {
        // list() keeps the bad value and fills in good ones for the rest, so the 400 can only come
        // from the parameter under test.
        EXPECT_EQ(list({{c.name, c.value}})["code"], 400) << c.name << "=" << c.value;
    }
}

TEST_F(MallTest, FiltersByCategoryAndByKeywordInProductOrStoreNames) {
    const auto snacks = all_items({{"gc_id", "8"}});
    ASSERT_EQ(snacks.size(), 12u);  // four goods in three variants
    for (const auto& item : snacks) EXPECT_EQ(text_of(item["gc_id"]), "8");

    struct Case {
        httplib::Params query;
        std::size_t count;
        // The comparison is exact, so the row that searches for "spf50" has to name "SPF50" here.
        // Rows that expect nothing leave it empty, as their loop has no records to check.
        const char* in_name;  // in every product's or store's name
    };
    // A keyword and a category narrow the result together: the row with both expects only the
    // goods of category 4 that match the word.
    const Case cases[] = {
        {{{"keyword", "辛拉面"}}, 3, "辛拉面"},
        {{{"keyword", "기저귀"}}, 3, "기저귀"},
        {{{"keyword", "数码优选"}}, 15, "数码优选"},  // a store: its fifteen goods
        {{{"keyword", "spf50"}}, 3, "SPF50"},         // Latin letters in any case
        {{{"keyword", "套装"}, {"gc_id", "4"}}, 5, "套装"},
        {{{"keyword", "没有这种东西"}}, 0, ""},
        {{{"gc_id", "999"}}, 0, ""},
    };
    for (const auto& c : cases) {
        const auto found = all_items(c.query);
        // Params are sorted by name, so for the row with two filters this prints the gc_id, not
        // the keyword.
        EXPECT_EQ(found.size(), c.count) << c.query.begin()->second;
        for (const auto& item : found) {
            // The two names are joined so that one search covers a hit in either. The default
            // keeps a record without store_name from failing here.
            const auto names = text_of(item["items_name"]) + text_of(item.value("store_name", ""));
            EXPECT_NE(names.find(c.in_name), std::string::npos) << item.dump();
        }
    }
}

TEST_F(MallTest, GoodsComeInTheServiceRecordForms) {
    // The forms seen are collected over the whole catalog and compared as complete sets at the
    // end, so a change to the seed that loses one form fails the test.
    std::set<std::string> price_fields, image_fields, name_forms;
    bool comma_price = false, sold_out = false, low_stock = false, struck_price = false,
         equal_market_price = false, stock_as_text = false;
    for (const auto& item : all_items()) {
        EXPECT_FALSE(id_of(item).empty());
        EXPECT_GT(price_of(item), 0) << item.dump();
        EXPECT_FALSE(image_of(item).empty()) << item.dump();
        EXPECT_FALSE(text_of(item["store_name"]).empty()) << item.dump();
        // A record with neither of the first two fields counts as a promotion. One that has both
        // counts as items_price_raw, since that is tested first.
        price_fields.insert(first_of(item, {"items_price_raw", "items_price"}).is_null()
                                ? "promotion_price"
                            : item.contains("items_price_raw") ? "items_price_raw"
                                                               : "items_price");
        image_fields.insert(item.contains("items_image_url") ? "items_image_url" : "items_thumb");
        // Goods on promotion have no items_price at all.
        const auto display_price = item.value("items_price", json());
        if (display_price.is_string() && text_of(display_price).find(',') != std::string::npos) {
            comma_price = true;
        }
        // The stock is a number in some records and text in others, so it is converted before the
        // comparisons: 0 is sold out, 1 to 3 is low.
        const auto stock = number_of(item["items_storage"]);
        if (item["items_storage"].is_string()) stock_as_text = true;
        if (stock == 0) sold_out = true;
        if (stock > 0 && stock <= 3) low_stock = true;
        const auto market = market_price_of(item);
        if (market > price_of(item)) struck_price = true;
        if (market == price_of(item)) equal_market_price = true;
        // A market price is either absent, read as 0, or at least the selling price. Equal prices
        // are valid and have their own flag above.
        EXPECT_TRUE(market == 0 || market >= price_of(item)) << item.dump();

        const auto name = text_of(item["items_name"]);
        // The position tells the form: 0 means that the first half is empty, and the last position
        // that the second half is. A bar anywhere between gives "both".
        const auto bar = name.find('|');
        if (bar == std::string::npos) {
            name_forms.insert("one text");
        } else if (bar == 0) {
            name_forms.insert("nothing before the bar");
        } else if (bar + 1 == name.size()) {
            name_forms.insert("nothing after the bar");
        } else {
            name_forms.insert("both");
        }
    }
    EXPECT_EQ(price_fields,
              (std::set<std::string>{"items_price_raw", "items_price", "promotion_price"}));
    EXPECT_EQ(image_fields, (std::set<std::string>{"items_image_url", "items_thumb"}));
    EXPECT_EQ(name_forms, (std::set<std::string>{"one text", "nothing before the bar",
                                                 "nothing after the bar", "both"}));
    EXPECT_TRUE(comma_price);
    EXPECT_TRUE(stock_as_text);
    EXPECT_TRUE(sold_out);
    EXPECT_TRUE(low_stock);
    EXPECT_TRUE(struck_price);
    EXPECT_TRUE(equal_market_price);
}

TEST_F(MallTest, DetailGivesTheProductWithItsStoreDescriptionAndServedPhotos) {
    std::map<std::string, json> listed;
    for (const auto& item : all_items()) listed[id_of(item)] = item;

    std::set<std::string> photo_forms;
    // Ids 120 to 125 cover the record forms and the forms of the photo field.
    for (int id = 120; id <= 125; ++id) {
        const auto envelope = detail(std::to_string(id));
        ASSERT_EQ(envelope["code"], 0) << envelope.dump();
        const auto& data = envelope["data"];
        const auto& info = data["items_info"];
        // at() throws for an id that the list did not give, so a product that has a detail but is
        // not listed fails here.
        const auto& item = listed.at(std::to_string(id));
        EXPECT_EQ(id_of(info), std::to_string(id));
        EXPECT_EQ(info["items_name"], item["items_name"]);
        // Prices and stock are compared as numbers, so the detail may write them in another form
        // than the list does.
        EXPECT_EQ(price_of(info), price_of(item));
        EXPECT_EQ(number_of(info["items_storage"]), number_of(item["items_storage"]));
        EXPECT_EQ(text_of(data["store_info"]["store_name"]), text_of(item["store_name"]));
        EXPECT_EQ(text_of(data["store_info"]["store_id"]), text_of(item["store_id"]));
        EXPECT_NE(text_of(info["items_body"]).find("<p>"), std::string::npos);

        const auto& field = data["items_image"];
        const auto raw = text_of(field);
        photo_forms.insert(field.is_array()                      ? "list"
                           : raw.find(",,") != std::string::npos ? "text with an empty entry"
                                                                 : "text");
        const auto photos = photos_of(field);
        EXPECT_GE(photos.size(), 2u) << field.dump();
        for (const auto& url : photos) {
            const auto png = get(path_of(url));
            EXPECT_EQ(png.status, 200) << url;
            EXPECT_EQ(png.content_type, "image/png");
            // A PNG file starts with the byte 0x89, followed by the letters "PNG", so the check
            // begins at the second byte.
            EXPECT_EQ(png.body.substr(1, 3), "PNG");
        }
        const auto cover = get(path_of(image_of(item)));
        EXPECT_EQ(cover.status, 200);
    }
    EXPECT_EQ(photo_forms, (std::set<std::string>{"list", "text", "text with an empty entry"}));

    // The store is store_info's alone: items_info may still carry an older name of the store,
    // and some products come without store_info.
    const auto renamed = detail("122")["data"];
    EXPECT_EQ(text_of(renamed["store_info"]["store_name"]),
              text_of(listed.at("122")["store_name"]));
    EXPECT_NE(text_of(renamed["items_info"]["store_name"]),
              text_of(renamed["store_info"]["store_name"]));
    const auto storeless = detail("127");
    EXPECT_EQ(storeless["code"], 0);
    EXPECT_FALSE(storeless["data"].contains("store_info")) << storeless["data"].dump();

    struct Case {
        const char* id;
        int code;
    };
    // Text that is no id, the empty one included, gives 400, while a well-formed id without a
    // product gives 404.
    for (const auto& c : {Case{"999999", 404}, Case{"abc", 400}, Case{"", 400}}) {
        EXPECT_EQ(detail(c.id)["code"], c.code) << c.id;
    }
}

TEST_F(MallTest, ControlsAddGoodsAheadOfTheSeedAndSetAStock) {
    // The seed's 150 and these 30 make 180, and 180 / 24 = 7.5 gives 8 pages. Other tests count
    // exactly 150, so they must not see what this one adds.
    const auto added = control("/sandbox/mall/generate", {{"count", 30}});
    EXPECT_EQ(added["total"], 180);
    const auto first = list();
    EXPECT_EQ(first["page_total"], 8);
    EXPECT_EQ(id_of(first["data"]["items_list"][0]), "180");
    EXPECT_EQ(all_items().size(), 180u);

    control("/sandbox/mall/stock", {{"items_id", 150}, {"stock", 0}});
    EXPECT_EQ(number_of(detail("150")["data"]["items_info"]["items_storage"]), 0);
    // The controls report errors in the HTTP status itself, unlike the /v1 methods, so the status
    // is read here and not a code.
    EXPECT_EQ(post_json_text("/sandbox/mall/stock", R"({"items_id": 999999, "stock": 1})").status,
              404);
    // A stock may be 0, as set above, but not below it. A count of goods to add must be at least
    // 1.
    EXPECT_EQ(post_json_text("/sandbox/mall/stock", R"({"items_id": 150, "stock": -1})").status,
              400);
    EXPECT_EQ(post_json_text("/sandbox/mall/generate", R"({"count": 0})").status, 400);
}

}  // namespace
}  // namespace sandbox::testing
