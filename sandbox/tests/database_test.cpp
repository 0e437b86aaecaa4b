// The data file: areas in seeding order, and a file made by another sandbox started afresh.
#include "core/area.h"
#include "core/db.h"
#include "sandbox_fixture.h"

namespace sandbox::testing {
namespace {

// Checks how areas are ordered for seeding and how a server treats a data file whose layout is not
// its own. The order test builds Area values in place and needs no server; names_of turns the
// returned pointers into names so that an order can be compared as text. The file test stops the
// fixture's server, edits the SQLite file in the data directory directly, and starts a server on
// the same directory again.
std::vector<std::string> names_of(const std::vector<const Area*>& areas) {
    std::vector<std::string> names;
    for (const auto* area : areas) names.push_back(area->name);
    return names;
}

TEST(AreaOrder, SeedsEachAreaAfterWhatItNeedsOtherwiseByName) {
    const Area auth{.name = "auth"};
    const Area mall{.name = "mall", .seeded_after = {"auth"}};
    const Area cart{.name = "cart", .seeded_after = {"mall", "auth"}};
    const Area chat{.name = "chat"};
    // By name alone cart would come second. It has to wait for mall, which waits for auth, while
    // chat waits for nothing and so goes ahead of mall by name.
    EXPECT_EQ(names_of(order_areas({&cart, &mall, &chat, &auth})),
              (std::vector<std::string>{"auth", "chat", "mall", "cart"}));

    struct Case {
        const char* name;
        std::vector<const Area*> areas;
        // A part of the message is enough, so the cycle case does not depend on which area the
        // error names first.
        const char* says;
    };
    const Area lonely{.name = "cart", .seeded_after = {"mall"}};
    const Area loop_a{.name = "orders", .seeded_after = {"checkout"}};
    const Area loop_b{.name = "checkout", .seeded_after = {"orders"}};
    const Case cases[] = {
        {"missing", {&lonely}, "sandbox area cart is seeded after mall, which is not registered"},
        {"cycle", {&loop_a, &loop_b}, "in a cycle"},
        {"twice", {&auth, &auth}, "sandbox area registered twice: auth"},
    };
    for (const auto& c : cases) {
        try {
            order_areas(c.areas);
            // A normal return has to fail here, since the checks in the catch block would simply
            // be skipped.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const std::logic_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos)
                << c.name << ": " << error.what();
        }
    }
}

class DataFileTest : public SandboxTest {};

TEST_F(DataFileTest, AFileFromAnotherSandboxIsStartedAfresh) {
    struct Case {
        const char* name;
        void (*age)(Db& db);
    };
    const Case cases[] = {
        {"an area's schema changed",
         [](Db& db) {
             // Only the recorded digest differs; the tables keep their layout, so this row alone
             // must give the file away.
             db.exec("UPDATE sandbox_areas SET schema_digest = 'older' WHERE name = 'auth'");
         }},
        {"made before areas were recorded, with an older outbox",
         [](Db& db) {
             db.exec(
                 "DROP TABLE sandbox_areas; DROP TABLE sms_outbox;"
                 "CREATE TABLE seeded_areas (name TEXT PRIMARY KEY);"
                 "CREATE TABLE sms_outbox (phone TEXT PRIMARY KEY, code TEXT NOT NULL,"
                 " sent_at INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0);");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string phone = "13612340001";
        // Each case begins from the seed, whatever the case before left in the shared data
        // directory.
        control("/sandbox/reset", json::object());
        call_ok("desktop_auth/send_sms", {{"phone", phone}});
        // The server lets go of the file before the test opens it, and the inner block closes the
        // test's own Db before start() opens the file again.
        server_.reset();
        {
            Db db((data_dir_ / kDataFileName).string());
            c.age(db);
        }
        start();
        // Nothing of the old file is left, the seed is back, and sign-in works.
        EXPECT_EQ(get("/sandbox/sms/last?phone=" + phone).status, 404);
        call_ok("desktop_auth/send_sms", {{"phone", "13800138000"}});
        EXPECT_EQ(call_ok("desktop_auth/sms_login",
                          {{"phone", "13800138000"}, {"code", sms_code("13800138000")}})["userid"],
                  "10001");
    }
}

}  // namespace
}  // namespace sandbox::testing
