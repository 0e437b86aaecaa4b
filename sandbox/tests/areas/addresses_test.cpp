// The address book: members only, each sees and changes only their own addresses, at most one
// default, deleting the default leaves none, and addresses outside the region or without a
// usable name, phone or street are refused.
#include <string>
#include <vector>

#include "sandbox_fixture.h"

namespace sandbox::testing {
namespace {

// As the client reads is_default: the value as a number equals 1.
bool is_default(const json& address) { return text_of(address["is_default"]) == "1"; }

class AddressesTest : public SandboxTest {
  protected:
    // As the client's apiPostForm sends it: the token as `key`.
    json call_as(const std::string& method, const std::string& key,
                 httplib::Params params = {}) const {
        if (!key.empty()) params.emplace("key", key);
        return call(method, std::move(params));
    }

    // address_list as sent: a list, an object keyed by id, or missing.
    json address_list(const std::string& key) const {
        const auto envelope = reply_of(client()->Get("/v1/member_address/address_list",
                                                     httplib::Headers{{"token", key}}))
                                  .parsed();
        EXPECT_EQ(envelope["code"], 0) << envelope.dump();
        return envelope["data"].value("address_list", json::array());
    }

    // The addresses as the client reads them (an object's values in ascending key order).
    std::vector<json> addresses(const std::string& key) const {
        std::vector<json> list;
        for (const auto& address : address_list(key)) list.push_back(address);
        return list;
    }

    // Every field as the address form sends it.
    static httplib::Params form(const std::string& name, const std::string& area_id,
                                const std::string& city_id, const std::string& area_info,
                                bool make_default = false) {
        return {{"true_name", name},
                {"area_id", area_id},
                {"city_id", city_id},
                {"area_info", area_info},
                {"address", "公园路 8 号"},
                {"mob_phone", "13912340000"},
                {"tel_phone", ""},
                {"city_text", ""},
                {"area_text", ""},
                {"zipcode", ""},
                {"addx", "0"},
                {"addy", "0"},
                {"is_default", make_default ? "true" : "false"}};
    }

    std::string add(const std::string& key, const httplib::Params& params) const {
        const auto envelope = call_as("member_address/address_add", key, params);
        EXPECT_EQ(envelope["code"], 0) << envelope.dump();
        return text_of(envelope["data"]["address_id"]);
    }

    static std::vector<std::string> ids_of(const std::vector<json>& list) {
        std::vector<std::string> ids;
        for (const auto& address : list) ids.push_back(text_of(address["address_id"]));
        return ids;
    }

    static std::vector<std::string> defaults_of(const std::vector<json>& list) {
        std::vector<std::string> ids;
        for (const auto& address : list) {
            if (is_default(address)) ids.push_back(text_of(address["address_id"]));
        }
        return ids;
    }
};

TEST_F(AddressesTest, OneDefaultAtMostAndDeletingItLeavesNone) {
    const auto key = sign_in("13912345621");
    // A new member has no list at all.
    EXPECT_TRUE(addresses(key).empty());

    const auto first = add(key, form("  李明  ", "45060", "1674", "吉林 延边 延吉 发展区"));
    // A list in id order comes keyed by id; newest first, as a list.
    EXPECT_TRUE(address_list(key).contains(first)) << address_list(key).dump();
    const auto second = add(key, form("박지민", "1677", "1677", "吉林 延边 珲春"));
    EXPECT_TRUE(address_list(key).is_array()) << address_list(key).dump();
    auto list = addresses(key);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(defaults_of(list).empty());
    const auto& stored = list[1];
    EXPECT_EQ(text_of(stored["address_id"]), first);
    EXPECT_EQ(stored["true_name"], "李明");
    EXPECT_EQ(stored["mob_phone"], "13912340000");
    EXPECT_EQ(text_of(stored["area_id"]), "45060");
    EXPECT_EQ(text_of(stored["city_id"]), "1674");
    EXPECT_EQ(stored["area_info"], "吉林 延边 延吉 发展区");
    EXPECT_EQ(stored["address"], "公园路 8 号");

    // Choosing a default takes the mark from the one before; a new default address does too.
    for (const auto& id : {first, second, first}) {
        EXPECT_EQ(call_as("member_address/address_default_set", key, {{"address_id", id}})["code"],
                  0);
        EXPECT_EQ(defaults_of(addresses(key)), std::vector<std::string>{id});
    }
    const auto third = add(key, form("王芳", "1678", "", "吉林 延边 龙井", true));
    list = addresses(key);
    EXPECT_EQ(defaults_of(list), std::vector<std::string>{third});
    // The default first, then the newest.
    EXPECT_EQ(ids_of(list), (std::vector<std::string>{third, second, first}));
    EXPECT_EQ(text_of(list[0]["city_id"]), "1678");  // a city stands for itself

    EXPECT_EQ(call_as("member_address/address_del", key, {{"address_id", third}})["code"], 0);
    list = addresses(key);
    EXPECT_EQ(ids_of(list), (std::vector<std::string>{second, first}));
    EXPECT_TRUE(defaults_of(list).empty());
}

TEST_F(AddressesTest, MembersSeeAndChangeOnlyTheirOwn) {
    const auto key = sign_in("13912345622");
    const auto other = sign_in("13912345623");
    const auto own = add(key, form("李明", "45060", "1674", "吉林 延边 延吉 发展区", true));
    const auto theirs = add(other, form("张伟", "1671", "1671", "吉林 延边 和龙", true));

    EXPECT_EQ(ids_of(addresses(key)), std::vector<std::string>{own});
    EXPECT_EQ(ids_of(addresses(other)), std::vector<std::string>{theirs});
    for (const char* method :
         {"member_address/address_default_set", "member_address/address_del"}) {
        EXPECT_EQ(call_as(method, key, {{"address_id", theirs}})["code"], 404) << method;
        EXPECT_EQ(call_as(method, key, {{"address_id", "999999"}})["code"], 404) << method;
        EXPECT_EQ(call_as(method, key, {})["code"], 400) << method;
    }
    EXPECT_EQ(defaults_of(addresses(other)), std::vector<std::string>{theirs});

    EXPECT_EQ(ids_of(addresses(key)), std::vector<std::string>{own});

    // The seeded member's book: the default first, and a landline-only address.
    const auto seeded = addresses(sign_in("13800138000"));
    ASSERT_EQ(seeded.size(), 2u);
    EXPECT_TRUE(is_default(seeded[0]));
    EXPECT_EQ(seeded[1]["mob_phone"], "");
    EXPECT_EQ(seeded[1]["tel_phone"], "0433-2512345");
}

TEST_F(AddressesTest, UnusableAddressesAreRefused) {
    const auto key = sign_in("13912345624");
    struct Case {
        const char* what;
        const char* field;
        const char* value;
    };
    const Case cases[] = {
        {"a blank name", "true_name", "   "},
        {"a blank street", "address", " "},
        {"no phone", "mob_phone", ""},
        {"a mobile number too short", "mob_phone", "1391234"},
        {"letters for a mobile number", "mob_phone", "1391234000a"},
        {"no place", "area_id", ""},
        {"a place outside the region", "area_id", "3301"},
        {"the province as place", "area_id", "7"},
        {"a district under another city", "city_id", "1671"},
        {"a default flag that is neither", "is_default", "maybe"},
    };
    for (const auto& c : cases) {
        auto params = form("李明", "45060", "1674", "吉林 延边 延吉 发展区");
        params.erase(c.field);
        params.emplace(c.field, c.value);
        EXPECT_EQ(call_as("member_address/address_add", key, params)["code"], 400) << c.what;
    }
    EXPECT_TRUE(addresses(key).empty());

    // A landline alone will do.
    auto landline = form("李明", "45060", "1674", "吉林 延边 延吉 发展区");
    landline.erase("mob_phone");
    landline.erase("tel_phone");
    landline.emplace("mob_phone", "");
    landline.emplace("tel_phone", "0433-2512345");
    add(key, landline);

    for (int k = 1; k < 20; ++k) add(key, form("李明", "1674", "1674", "吉林 延边 延吉"));
    EXPECT_EQ(call_as("member_address/address_add", key,
                      form("李明", "1674", "1674", "吉林 延边 延吉"))["code"],
              400);
    EXPECT_EQ(addresses(key).size(), 20u);
}

}  // namespace
}  // namespace sandbox::testing
