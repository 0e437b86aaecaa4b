// Publishing: the region's places, the category tree level by level, photo uploads checked as
// images and served back by their names, and listings and posts that show in the market's and
// the board's lists at once with their photos; members only.
#include <algorithm>
#include <set>
#include <string>

#include "core/png_image.h"
#include "sandbox_fixture.h"

namespace sandbox::testing {
namespace {

// An 8 x 8 JPEG as a camera would write it (JFIF, baseline).
const std::string kJpeg(
    "\xff\xd8\xff\xe0\x00\x10\x4a\x46\x49\x46\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xff\xdb"
    "\x00\x43\x00\x10\x0b\x0c\x0e\x0c\x0a\x10\x0e\x0d\x0e\x12\x11\x10\x13\x18\x28\x1a\x18\x16"
    "\x16\x18\x31\x23\x25\x1d\x28\x3a\x33\x3d\x3c\x39\x33\x38\x37\x40\x48\x5c\x4e\x40\x44\x57"
    "\x45\x37\x38\x50\x6d\x51\x57\x5f\x62\x67\x68\x67\x3e\x4d\x71\x79\x70\x64\x78\x5c\x65\x67"
    "\x63\xff\xdb\x00\x43\x01\x11\x12\x12\x18\x15\x18\x2f\x1a\x1a\x2f\x63\x42\x38\x42\x63\x63"
    "\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63"
    "\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63\x63"
    "\x63\x63\x63\x63\xff\xc0\x00\x11\x08\x00\x08\x00\x08\x03\x01\x11\x00\x02\x11\x01\x03\x11"
    "\x01\xff\xc4\x00\x1f\x00\x00\x01\x05\x01\x01\x01\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\xff\xc4\x00\xb5\x10\x00\x02\x01\x03\x03"
    "\x02\x04\x03\x05\x05\x04\x04\x00\x00\x01\x7d\x01\x02\x03\x00\x04\x11\x05\x12\x21\x31\x41"
    "\x06\x13\x51\x61\x07\x22\x71\x14\x32\x81\x91\xa1\x08\x23\x42\xb1\xc1\x15\x52\xd1\xf0\x24"
    "\x33\x62\x72\x82\x09\x0a\x16\x17\x18\x19\x1a\x25\x26\x27\x28\x29\x2a\x34\x35\x36\x37\x38"
    "\x39\x3a\x43\x44\x45\x46\x47\x48\x49\x4a\x53\x54\x55\x56\x57\x58\x59\x5a\x63\x64\x65\x66"
    "\x67\x68\x69\x6a\x73\x74\x75\x76\x77\x78\x79\x7a\x83\x84\x85\x86\x87\x88\x89\x8a\x92\x93"
    "\x94\x95\x96\x97\x98\x99\x9a\xa2\xa3\xa4\xa5\xa6\xa7\xa8\xa9\xaa\xb2\xb3\xb4\xb5\xb6\xb7"
    "\xb8\xb9\xba\xc2\xc3\xc4\xc5\xc6\xc7\xc8\xc9\xca\xd2\xd3\xd4\xd5\xd6\xd7\xd8\xd9\xda\xe1"
    "\xe2\xe3\xe4\xe5\xe6\xe7\xe8\xe9\xea\xf1\xf2\xf3\xf4\xf5\xf6\xf7\xf8\xf9\xfa\xff\xc4\x00"
    "\x1f\x01\x00\x03\x01\x01\x01\x01\x01\x01\x01\x01\x01\x00\x00\x00\x00\x00\x00\x01\x02\x03"
    "\x04\x05\x06\x07\x08\x09\x0a\x0b\xff\xc4\x00\xb5\x11\x00\x02\x01\x02\x04\x04\x03\x04\x07"
    "\x05\x04\x04\x00\x01\x02\x77\x00\x01\x02\x03\x11\x04\x05\x21\x31\x06\x12\x41\x51\x07\x61"
    "\x71\x13\x22\x32\x81\x08\x14\x42\x91\xa1\xb1\xc1\x09\x23\x33\x52\xf0\x15\x62\x72\xd1\x0a"
    "\x16\x24\x34\xe1\x25\xf1\x17\x18\x19\x1a\x26\x27\x28\x29\x2a\x35\x36\x37\x38\x39\x3a\x43"
    "\x44\x45\x46\x47\x48\x49\x4a\x53\x54\x55\x56\x57\x58\x59\x5a\x63\x64\x65\x66\x67\x68\x69"
    "\x6a\x73\x74\x75\x76\x77\x78\x79\x7a\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x92\x93\x94\x95"
    "\x96\x97\x98\x99\x9a\xa2\xa3\xa4\xa5\xa6\xa7\xa8\xa9\xaa\xb2\xb3\xb4\xb5\xb6\xb7\xb8\xb9"
    "\xba\xc2\xc3\xc4\xc5\xc6\xc7\xc8\xc9\xca\xd2\xd3\xd4\xd5\xd6\xd7\xd8\xd9\xda\xe2\xe3\xe4"
    "\xe5\xe6\xe7\xe8\xe9\xea\xf2\xf3\xf4\xf5\xf6\xf7\xf8\xf9\xfa\xff\xda\x00\x0c\x03\x01\x00"
    "\x02\x11\x03\x11\x00\x3f\x00\xc7\xaf\x34\xfb\x53\xff\xd9",
    630);

// A list given as an array or as an object keyed by id.
std::vector<json> records_of(const json& list) {
    // Null, text and numbers give an empty result, so callers can test for "no records" without
    // first asking whether the field is there. For an object only the values are kept and the ids
    // used as keys are dropped, so a caller that needs the id has to look it up in the object
    // itself.
    std::vector<json> records;
    if (list.is_array() || list.is_object()) {
        for (const auto& record : list) records.push_back(record);
    }
    return records;
}

// Every text inside a value: the URLs of a record's pictures, whatever their form.
void collect_texts(const json& value, std::set<std::string>& out) {
    // Walks arrays and objects to any depth and keeps string values only; object keys and numbers
    // are left out. The set folds repeats, so a picture given twice in one record counts once.
    if (value.is_string()) out.insert(value.get<std::string>());
    if (value.is_array() || value.is_object()) {
        for (const auto& inner : value) collect_texts(inner, out);
    }
}

// Cuts off whatever stands before the first "/sandbox/", so that comparisons and follow-up
// requests don't depend on host and port. A text without that part comes back whole, which lets a
// caller run it over titles and other texts as well as URLs.
std::string path_of(const std::string& url) {
    const auto at = url.find("/sandbox/");
    return at == std::string::npos ? url : url.substr(at);
}

// The three ways of calling a method differ in where the token goes: a header for GET, a member of
// the JSON body for POST, a form field for uploads. They share one rule: HTTP 200 even for a
// refusal, with the outcome in the envelope's code, which is left to the test. A test usually
// uploads first, then hands the stored names to a publishing call and reads the lists back.
class PublishTest : public SandboxTest {
  protected:
    json get_call(const std::string& method, const httplib::Params& query,
                  const std::string& token = "") const {
        // An empty token sends no header at all, so the default argument makes the call a
        // visitor's.
        httplib::Headers headers;
        if (!token.empty()) headers.emplace("token", token);
        const auto reply = reply_of(client()->Get(("/v1/" + method).c_str(), query, headers));
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.parsed();
    }

    // As the client's apiPostJson sends it.
    json post_json(const std::string& method, const json& params, const std::string& key) const {
        json body{{"ra", 1}, {"params", params}};
        // Without a token the member is left out of the body rather than sent empty.
        if (!key.empty()) body["key"] = key;
        const auto reply = post_json_text("/v1/" + method, body.dump());
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.parsed();
    }

    // As the client's apiUpload sends it.
    json upload(const std::string& method, const std::string& bytes, const std::string& filename,
                const std::string& key) const {
        // The part is declared as image/jpeg whatever the bytes are, so PNG, HTML and plain text
        // come under the same label. A test that expects them to be told apart therefore relies on
        // the server looking at the content.
        httplib::MultipartFormDataItems items{{"ra", "1", "", ""},
                                              {"file", bytes, filename, "image/jpeg"},
                                              {"upload_file_name", filename, "", ""}};
        if (!key.empty()) items.push_back({"key", key, "", ""});
        const auto reply = reply_of(client()->Post(("/v1/" + method).c_str(), items));
        EXPECT_EQ(reply.status, 200) << reply.body;
        return reply.parsed();
    }

    // The name in an upload's answer, as the client reads it: the first of four fields.
    static std::string name_in(const json& data) {
        // The order decides when several fields are filled, and a missing or empty one falls
        // through to the next. An empty result means that the answer had no name, which a
        // successful upload can also give.
        for (const char* name : {"image_name", "file_id", "file_name", "path"}) {
            const auto text = text_of(data.value(name, json()));
            if (!text.empty()) return text;
        }
        return "";
    }

    // The stored name of a successful upload, as the client reads it.
    std::string uploaded_name(const std::string& method, const std::string& bytes,
                              const std::string& key) const {
        const auto envelope = upload(method, bytes, "photo.jpg", key);
        EXPECT_EQ(envelope["code"], 0) << envelope.dump();
        const auto name = name_in(envelope["data"]);
        // A failure is recorded but the empty name is still returned, because a function with a
        // result can't stop the test. Follow-up failures in the caller may stem from here.
        if (name.empty()) ADD_FAILURE() << "no name in " << envelope.dump();
        return name;
    }

    json categories(const std::string& parent, const std::string& key) const {
        httplib::Params query{{"locale", "zh-Hans"}, {"lang", "zh-Hans"}};
        // Leaving out parent_id asks for the top level.
        if (!parent.empty()) query.emplace("parent_id", parent);
        return get_call("member_personal_store/publish_meta", query, key);
    }

    // The publishing form's parameters for a listing in Yanji's 发展区.
    static json listing_params(json images) {
        // A complete, acceptable listing that tests change one field at a time. The title has
        // blanks at both ends to show that they are trimmed, and the place is given both as ids
        // and as names. Category 202 is a leaf that the market lists under its root, 2.
        return {{"title", "  九成新 电饭煲  "},
                {"price", "12.5"},
                {"market_price", "12.5"},
                {"body", "搬家出售，功能正常。"},
                {"cate_id", 202},
                {"cate_name", "厨房电器"},
                {"area_id", 45060},
                {"province_id", 7},
                {"city_id", 1674},
                {"province", "吉林"},
                {"city", "延边"},
                {"area", "延吉"},
                {"township", "发展区"},
                {"area_info", "吉林 延边 延吉 发展区"},
                {"address", "吉林 延边 延吉 发展区"},
                {"allow_offer", 1},
                {"is_free", 0},
                {"trade_type", "sale"},
                {"items_commend", 0},
                {"image_names", std::move(images)},
                {"items_video", ""}};
    }
};

TEST_F(PublishTest, RegionTreeListsTheCitiesWithYanjisDistricts) {
    const auto envelope = get_call("area/flea_region_tree", {{"locale", "ko"}, {"lang", "ko"}});
    ASSERT_EQ(envelope["code"], 0) << envelope.dump();
    // The list may be an array or an object, so it is flattened before its order is compared.
    const auto cities = records_of(envelope["data"]["area_list"]);
    std::vector<std::string> ids;
    for (const auto& city : cities) {
        ids.push_back(text_of(city["area_id"]));
        EXPECT_EQ(text_of(city["area_parent_id"]), "129");
        // Only this city is expected to have districts, and they come under "district_list"; the
        // others are checked for an absent or empty "children".
        if (text_of(city["area_id"]) == "1674") {
            EXPECT_EQ(city["area_name"], "延吉");
            const auto districts = records_of(city["district_list"]);
            // Stops the test here on a wrong count, since positions 3 and 17 are read next.
            ASSERT_EQ(districts.size(), 18u);
            EXPECT_EQ(text_of(districts[3]["area_id"]), "45060");
            EXPECT_EQ(districts[3]["area_name_zh"], "发展区");
            // The two ids fit a run without gaps: 17 - 3 = 14 and 45074 - 45060 = 14.
            EXPECT_EQ(text_of(districts[17]["area_id"]), "45074");
        } else {
            EXPECT_TRUE(records_of(city.value("children", json::array())).empty());
        }
    }
    // Compared as a vector, so the cities must come in this order and with no other beside them.
    EXPECT_EQ(ids, (std::vector<std::string>{"1671", "1672", "1673", "1674", "1675", "1676", "1677",
                                             "1678"}));
}

TEST_F(PublishTest, CategoriesComeLevelByLevelDownToTheLeaves) {
    const auto key = sign_in("13912345611");

    const auto top = records_of(categories("", key)["data"]["category_list"]);
    ASSERT_EQ(top.size(), 10u);
    // The top level is an array with numbers for ids and flags, unlike the levels below it. The
    // name holds both languages, joined by a bar.
    EXPECT_EQ(top[0]["gc_id"], 1);
    EXPECT_EQ(top[0]["gc_name"], "数码产品|디지털기기");
    for (const auto& category : top) EXPECT_EQ(category["have_child"], 1) << category.dump();

    // Lower levels: objects keyed by id, numbers as text, names under either field.
    const auto phones_level = categories("1", key)["data"]["category_list"];
    // The lookups by id below only work on an object, so an array has to end the test at this
    // point.
    ASSERT_TRUE(phones_level.is_object()) << phones_level.dump();
    EXPECT_EQ(phones_level["101"]["gc_parent_id"], "1");
    EXPECT_EQ(phones_level["101"]["have_child"], "1");
    EXPECT_EQ(phones_level["101"]["gc_name"], "手机|휴대폰");
    // 102 is a leaf and 101 is not, and the flag is text here, so "0" must not be read as true
    // just for being a non-empty string. The two siblings also carry their names under different
    // fields.
    EXPECT_EQ(phones_level["102"]["have_child"], "0");
    EXPECT_EQ(phones_level["102"]["gc_name_raw"], "电脑|컴퓨터");

    const auto phones = categories("101", key)["data"]["category_list"];
    ASSERT_EQ(phones.size(), 3u);
    EXPECT_EQ(phones["10101"]["gc_name"], "苹果手机|아이폰");
    EXPECT_EQ(phones["10101"]["have_child"], "0");

    // A leaf and an unknown id are told apart: the first succeeds with an empty list, the second
    // is answered with 404.
    EXPECT_TRUE(records_of(categories("10101", key)["data"]["category_list"]).empty());
    EXPECT_EQ(categories("999999", key)["code"], 404);
}

TEST_F(PublishTest, UploadsAreCheckedAsImagesAndServedBackByTheirNames) {
    const auto key = sign_in("13912345612");
    const std::string png = striped_png(40, 30, {0x2e, 0x6b, 0x8a}, {0xff, 0xff, 0xff}, "7");

    struct Served {
        const char* method;
        // A reference, so the image isn't copied; both strings it is bound to outlive the loop.
        const std::string& bytes;
        const char* type;
    };
    for (const auto& c : {Served{"member_personal_store/image_upload", kJpeg, "image/jpeg"},
                          Served{"member_neighborhood_hub/life_image_upload", png, "image/png"}}) {
        // The file name claims HEIC and the upload is labelled JPEG for both images. Since the PNG
        // must come back as image/png, the type can follow neither of them.
        const auto envelope = upload(c.method, c.bytes, "IMG_0001.HEIC", key);
        ASSERT_EQ(envelope["code"], 0) << envelope.dump();
        const auto& data = envelope["data"];
        const std::string name = name_in(data);
        // The address comes as image_url or, failing that, as file_url.
        const std::string url = text_of(data.value("image_url", data.value("file_url", json())));
        // The sandbox names the file by its content, never by the name it came with.
        EXPECT_EQ(name.find("IMG_0001"), std::string::npos) << name;
        EXPECT_EQ(path_of(url), "/sandbox/files/uploads/" + name) << c.method;
        const auto served = get(path_of(url));
        EXPECT_EQ(served.status, 200) << c.method;
        EXPECT_EQ(served.content_type, c.type) << c.method;
        // The bytes must be unchanged, so an image that was encoded anew on the way would fail
        // here.
        EXPECT_EQ(served.body, c.bytes) << c.method;
    }

    std::string oversized = kJpeg;
    // 10 << 20 is 10,485,760 bytes, and one more makes the smallest size above 10 MiB. The text
    // still begins as the JPEG above and is padded with zeros, so its first bytes give no ground
    // for the refusal.
    oversized.resize((10u << 20) + 1, '\0');
    struct Refused {
        const char* what;
        std::string bytes;
        std::string key;
        int code;
    };
    for (const auto& c :
         {Refused{"text named .jpg", "not a picture at all", key, 400},
          Refused{"HTML", "<html><script>alert(1)</script></html>", key, 400},
          Refused{"empty file", "", key, 400}, Refused{"over 10 MiB", oversized, key, 400}}) {
        // Both upload methods have to refuse the same content, so a check added to just one of
        // them fails here.
        for (const char* method :
             {"member_personal_store/image_upload", "member_neighborhood_hub/life_image_upload"}) {
            const auto envelope = upload(method, c.bytes, "photo.jpg", c.key);
            EXPECT_EQ(envelope["code"], c.code) << c.what << " " << method << envelope.dump();
        }
    }
}

TEST_F(PublishTest, UploadNamesComeUnderEveryFieldTheClientReads) {
    const auto key = sign_in("13912345614");
    struct Method {
        const char* method;
        std::vector<const char*> fields;  // the name's field for the first, second, third upload
    };
    // The field holding the name changes from one upload to the next and comes back at the third.
    // The expected fields go by the count of uploads, so another upload by the same method before
    // or within the loop would shift them.
    for (const auto& c :
         {Method{"member_personal_store/image_upload", {"image_name", "file_id", "image_name"}},
          Method{"member_neighborhood_hub/life_image_upload",
                 {"file_name", "path", "file_name"}}}) {
        for (const char* field : c.fields) {
            const auto data = upload(c.method, kJpeg, "photo.jpg", key)["data"];
            EXPECT_FALSE(text_of(data.value(field, json())).empty())
                << c.method << " " << data.dump();
            // Exactly two members: this rules out an answer that gives the name under several
            // fields at once and so hides a reader that knows only one of them.
            EXPECT_EQ(data.size(), 2u)
                << c.method << " " << data.dump();  // the name and the address
        }
    }

    // Asked by the control, the next upload succeeds without any name; the one after has one.
    control("/sandbox/publish/nameless-uploads", {{"count", 1}});
    // This upload uses up the count of 1. It still succeeds and has an address, so a reader can't
    // take code 0 as proof of a name. The next one goes to the other method and has its name
    // again.
    const auto nameless = upload("member_personal_store/image_upload", kJpeg, "photo.jpg", key);
    EXPECT_EQ(nameless["code"], 0) << nameless.dump();
    EXPECT_EQ(name_in(nameless["data"]), "") << nameless.dump();
    EXPECT_FALSE(text_of(nameless["data"].value("image_url", json())).empty()) << nameless.dump();
    EXPECT_NE(uploaded_name("member_neighborhood_hub/life_image_upload", kJpeg, key), "");
    // The control answers a count that isn't a number with HTTP status 400 itself, unlike the
    // methods under /v1/, which answer 200 and put the refusal into the code.
    EXPECT_EQ(post_json_text("/sandbox/publish/nameless-uploads", R"({"count":"x"})").status, 400);
}

TEST_F(PublishTest, PublishedListingIsFirstInTheMarketWithItsPhotos) {
    const auto key = sign_in("13912345613");
    // The two photos differ in content on purpose: names follow the content, and the set compared
    // below would fold two equal names into one.
    const auto first = uploaded_name("member_personal_store/image_upload", kJpeg, key);
    const auto second = uploaded_name("member_personal_store/image_upload",
                                      striped_png(40, 30, {1, 2, 3}, {9, 9, 9}, "2"), key);

    const auto envelope =
        post_json("member_personal_store/publish_items", listing_params({first, second}), key);
    ASSERT_EQ(envelope["code"], 0) << envelope.dump();
    const auto id = text_of(envelope["data"]["items_id"]);

    // Newest first in the market's list, under the root of its category, in Chinese.
    for (const httplib::Params& filter : {httplib::Params{}, httplib::Params{{"gc_id", "2"}},
                                          httplib::Params{{"content_lang", "zh"}}}) {
        // The shared part of the query; the loop adds no filter, the root category or the language
        // to it. The new listing must be first in each of the three lists, so a filter that
        // wrongly drops it shows up as another id.
        httplib::Params query{{"curpage", "1"}, {"limit", "30"}, {"sale_scene", "personal_used"}};
        query.insert(filter.begin(), filter.end());
        const auto list = get_call("used_home/items_list", query)["data"]["items_list"];
        ASSERT_FALSE(list.empty());
        const auto& item = list[0];
        EXPECT_EQ(text_of(item["items_id"]), id);
        // The blanks around the title are gone while the one between its words stays.
        EXPECT_EQ(item["items_name"], "九成新 电饭煲");
        // Only city and district are shown, without the province and prefecture that were sent
        // along.
        EXPECT_EQ(item["personal_region_text"], "延吉 发展区");
        // The listing was filed under 202 but is listed with the root category's id.
        EXPECT_EQ(text_of(item["gc_id"]), "2");
        std::set<std::string> urls;
        // Gathers the URLs whatever form the picture list takes. Comparing sets means that both
        // photos and no other must be there, but their order isn't checked.
        collect_texts(item["image_list"], urls);
        std::set<std::string> paths;
        for (const auto& url : urls) paths.insert(path_of(url));
        EXPECT_EQ(paths, (std::set<std::string>{"/sandbox/files/uploads/" + first,
                                                "/sandbox/files/uploads/" + second}))
            << item.dump();
    }

    const auto detail = get_call("used_home/items_detail", {{"items_id", id}})["data"];
    EXPECT_EQ(detail["items_info"]["items_body"], "搬家出售，功能正常。");
    const auto price = detail["items_info"]["items_price"];
    // The price was sent as "12.5" and may come back as text with two decimals or as a number;
    // both forms are accepted.
    EXPECT_TRUE(price == "12.50" || price == 12.5) << price.dump();
}

TEST_F(PublishTest, ListingsThatCannotBeFiledAreRefused) {
    const auto key = sign_in("13912345614");
    const auto other_key = sign_in("13912345615");
    // Both members upload the same bytes, so refusing the other's photo has to turn on who
    // uploaded it and not on what it shows.
    const auto own = uploaded_name("member_personal_store/image_upload", kJpeg, key);
    const auto others = uploaded_name("member_personal_store/image_upload", kJpeg, other_key);

    // One changed field of an otherwise acceptable listing, with the code it must lead to.
    struct Case {
        const char* what;
        const char* field;
        json value;
        int code;
    };
    // Each case breaks a single rule. 101 and 1 are refused because categories lie below them, so
    // only leaves take listings. The city 1677 is real, but the unchanged district 45060 belongs
    // to 1674, so the two contradict each other.
    const Case cases[] = {
        {"a category with subcategories", "cate_id", 101, 400},
        {"a market category", "cate_id", 1, 400},
        {"an unknown category", "cate_id", 424242, 400},
        {"a negative price", "price", "-1", 400},
        {"three decimals", "price", "1.005", 400},
        {"a price that is no number", "price", "12元", 400},
        {"a blank title", "title", "   ", 400},
        {"a place outside the region", "area_id", 3301, 400},
        {"the prefecture as place", "area_id", 129, 400},
        {"a district of another city", "city_id", 1677, 400},
        {"another member's photo", "image_names", json::array({own, others}), 400},
        {"ten photos", "image_names", json(std::vector<std::string>(10, own)), 400},
    };
    for (const auto& c : cases) {
        // Built afresh for each case, so that a bad value from one can't cause the refusal of the
        // next.
        auto params = listing_params({own});
        params[c.field] = c.value;
        EXPECT_EQ(post_json("member_personal_store/publish_items", params, key)["code"], c.code)
            << c.what;
    }

    // None of them reached the market; a free listing in a city without districts does.
    auto free = listing_params(json::array());
    // Also shows that a price of 0 and an empty photo list are accepted.
    free["price"] = "0";
    // A city without districts is its own place, so both ids are the same.
    free["area_id"] = 1677;
    free["city_id"] = 1677;
    ASSERT_EQ(post_json("member_personal_store/publish_items", free, key)["code"], 0);
    const auto list = get_call("used_home/items_list", {{"curpage", "1"}, {"limit", "3"}});
    const auto& items = list["data"]["items_list"];
    // The names sent along still say 延吉 and 发展区, so the text shown must come from the ids and not
    // from those names.
    EXPECT_EQ(items[0]["personal_region_text"], "珲春");
    // The second item is the one that was newest before the free listing. Had a refused one been
    // stored, most of them would show their unchanged title here.
    EXPECT_NE(items[1]["items_name"], "九成新 电饭煲");
}

TEST_F(PublishTest, PublishedPostIsFirstOnTheBoardWithItsPhotos) {
    const auto key = sign_in("13912345616");
    // The post takes the name from its own upload method, which answers with other fields than the
    // listings' one; the helper evens that out.
    const auto photo = uploaded_name("member_neighborhood_hub/life_image_upload", kJpeg, key);
    const json params{{"title", "연길 공원 벚꽃 开了"},
                      {"body", "周末去公园看樱花吧。 주말에 같이 가요!"},
                      {"location", "吉林 延边 延吉 公园区"},
                      {"class_id", 22},
                      {"class_name", "邻里生活"},
                      {"image_paths", {photo}},
                      {"area_id", 45061},
                      {"province_id", 7},
                      {"city_id", 1674},
                      {"province", "吉林"},
                      {"city", "延边"},
                      {"area", "延吉"},
                      {"township", "公园区"},
                      {"area_info", "吉林 延边 延吉 公园区"},
                      {"address", "吉林 延边 延吉 公园区"},
                      {"latitude", 0},
                      {"longitude", 0}};
    // A copy with only the class changed, so the refusal can have no other cause and the original
    // stays fit for the real call.
    auto unknown_class = params;
    unknown_class["class_id"] = 99;
    EXPECT_EQ(post_json("member_neighborhood_hub/publish_life", unknown_class, key)["code"], 400);

    const auto envelope = post_json("member_neighborhood_hub/publish_life", params, key);
    ASSERT_EQ(envelope["code"], 0) << envelope.dump();
    // The id is kept as text because the feed may give it in another form or under another field.
    const auto id = text_of(envelope["data"]["article_id"]);

    // Mixed scripts: listed for either language, and under its class.
    for (const httplib::Params& filter :
         {httplib::Params{{"content_lang", "ko"}}, httplib::Params{{"content_lang", "zh"}},
          httplib::Params{{"class_id", "22"}}}) {
        // The section and page stay the same for the three lists, and the loop adds one filter at
        // a time. The title and body mix Korean and Chinese, so neither language filter may drop
        // the post.
        httplib::Params query{{"section", "life"}, {"curpage", "1"}, {"limit", "30"}};
        query.insert(filter.begin(), filter.end());
        const auto posts = get_call("neighborhood_hub/section_feed", query)["data"]["lists"];
        ASSERT_FALSE(posts.empty());
        const auto& post = posts[0];
        // A record of the feed names its id either "id" or "article_id".
        EXPECT_EQ(text_of(post.contains("id") ? post["id"] : post["article_id"]), id);
        std::set<std::string> texts;
        // The whole post is searched, so the check holds whichever fields carry the title and the
        // photo. For the same reason the tests below ask whether a text is contained and don't
        // compare the full set, which also holds the post's other texts.
        collect_texts(post, texts);
        EXPECT_TRUE(texts.contains("연길 공원 벚꽃 开了")) << post.dump();
        std::set<std::string> paths;
        // Texts that aren't URLs of the sandbox pass through unchanged and can't match the photo's
        // path.
        for (const auto& text : texts) paths.insert(path_of(text));
        EXPECT_TRUE(paths.contains("/sandbox/files/uploads/" + photo)) << post.dump();
    }
}

}  // namespace
}  // namespace sandbox::testing
