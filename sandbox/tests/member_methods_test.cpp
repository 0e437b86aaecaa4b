// Member methods, whatever area adds them: the registry refuses every caller without a valid
// session before the method runs, with the answer the session lookup gives.
#include <set>

#include "core/area.h"
#include "core/method_registry.h"
#include "sandbox_fixture.h"

namespace sandbox::testing {
namespace {

// Every method of every registered area, as the server adds them.
MethodRegistry all_methods() {
    MethodRegistry registry;
    for (const Area* area : ordered_areas()) {
        if (area->add_methods) area->add_methods(registry);
    }
    return registry;
}

TEST(MemberMethodsTest, EveryMemberControllerDeclaresItsMethodsForMembers) {
    // The service names the controllers of member methods member_*; a method of such a
    // controller that anyone could call would answer a visitor with another member's data.
    const auto registry = all_methods();
    const auto members = registry.member_methods();
    const std::set<std::string> declared(members.begin(), members.end());
    for (const std::string name :
         {"member_address/address_list", "member_cart/cart_add",
          "member_chat/pull_support_messages", "member_favorites/favorites_add",
          "member_favorites/favorites_list", "member_index/index",
          "member_message_center/mark_read", "member_neighborhood_hub/liked_list",
          "member_neighborhood_hub/toggle_like", "member_personal_store/image_upload"}) {
        EXPECT_TRUE(declared.contains(name)) << name;
    }
    for (const std::string name :
         {"used_home/items_list", "neighborhood_hub/section_feed", "area/flea_region_tree",
          "items/items_detail", "desktop_auth/sms_login",
          // Asked after the deletion has signed the member out.
          "desktop_auth/deletion_status"}) {
        ASSERT_NE(registry.find(name), nullptr) << name;
        EXPECT_FALSE(declared.contains(name)) << name;
    }
}

TEST(MemberMethodsTest, AMemberMethodRunsOnlyForTheMemberTheLookupNames) {
    MethodRegistry registry;
    std::int64_t ran_for = -1;
    registry.add("member_probe", "touch", Access::kMember, [&](CallContext& context) {
        ran_for = context.member_id;
        return ok({});
    });
    std::variant<std::int64_t, MethodResult> lookup = fail(kUnauthorized, "sign-in required");
    registry.set_member_lookup([&](CallContext&) { return lookup; });

    Db db(":memory:");
    const Params params;
    const std::string token, origin;
    CallContext context{db, params, token, origin, 0};
    const auto* method = registry.find("member_probe/touch");
    ASSERT_NE(method, nullptr);

    const auto refused = registry.call(*method, context);
    EXPECT_EQ(refused.code, kUnauthorized);
    EXPECT_EQ(ran_for, -1);

    lookup = std::int64_t{10001};
    EXPECT_EQ(registry.call(*method, context).code, 0);
    EXPECT_EQ(ran_for, 10001);
}

class MemberMethodsOverHttpTest : public SandboxTest {};

TEST_F(MemberMethodsOverHttpTest, VisitorsAreRefusedByEveryMemberMethod) {
    const auto members = all_methods().member_methods();
    ASSERT_GE(members.size(), 20u);
    struct Case {
        const char* caller;
        std::string key;
        const char* error;
    };
    const Case cases[] = {
        {"no token", "", "sign-in required"},
        {"blank token", "   ", "sign-in required"},
        {"unknown token", std::string(64, 'a'), "the session token is not valid"},
    };
    for (const auto& name : members) {
        for (const auto& c : cases) {
            // No other parameters: a method that ran would answer 400 for them, not 401.
            httplib::Params params;
            if (!c.key.empty()) params.emplace("key", c.key);
            const auto envelope = call(name, params);
            EXPECT_EQ(envelope["code"], 401) << name << ", " << c.caller;
            EXPECT_EQ(envelope["data"].value("error", ""), c.error) << name << ", " << c.caller;
        }
    }
}

}  // namespace
}  // namespace sandbox::testing
