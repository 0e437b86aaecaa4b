// desktop_auth sign-in by SMS and by QR ticket, reset, and state kept across a restart.
#include "areas/auth/members.h"
#include "core/db.h"
#include "sandbox_fixture.h"

namespace sandbox::testing {
namespace {

// Drives both ways of signing in over HTTPS, and what reset and restart do to them. By SMS,
// send_sms stores a code, the test reads it back through a control, and sms_login trades it for a
// session. By QR, create returns a ticket and a poll secret, a control plays the phone that
// approves it, and status reports each step and hands over the session key. The last test also
// opens the data file directly, which it does only while the server is stopped.
TEST_F(SandboxTest, SmsCodeSignsInOnceAndHonoursTheCooldown) {
    const std::string phone = "13912345678";  // nobody has this number yet
    EXPECT_EQ(call_ok("desktop_auth/send_sms", {{"phone", phone}})["phone"], phone);
    const auto first_code = sms_code(phone);
    // Six characters, and below no character outside 0 to 9.
    EXPECT_EQ(first_code.size(), 6u);
    EXPECT_EQ(first_code.find_first_not_of("0123456789"), std::string::npos);

    // A second request within the cooldown is refused and leaves the code as it was.
    EXPECT_EQ(call("desktop_auth/send_sms", {{"phone", phone}})["code"], 429);
    EXPECT_EQ(sms_code(phone), first_code);

    // Picked to differ from the real code even if that happens to be 000000.
    const std::string wrong = first_code == "000000" ? "111111" : "000000";
    EXPECT_EQ(call("desktop_auth/sms_login", {{"phone", phone}, {"code", wrong}})["code"], 401);

    const httplib::Params sign_in{{"phone", phone},
                                  {"code", first_code},
                                  {"client", "macos"},
                                  {"locale", "ko"},
                                  {"lang", "ko"}};
    // The right code still works after the wrong attempt above, so one failed try does not use it
    // up.
    const auto session = call_ok("desktop_auth/sms_login", sign_in);
    EXPECT_EQ(session["key"].get<std::string>().size(), 64u);
    EXPECT_EQ(session["usermobile"], phone);
    EXPECT_EQ(session["truename"], "");  // a new member has no real name yet
    EXPECT_FALSE(session["username"].get<std::string>().empty());
    // userid is text in this answer, hence the conversion; the QR status answer gives it as a
    // number.
    const auto new_id = std::stoll(session["userid"].get<std::string>());
    EXPECT_GT(new_id, 10006);

    // The code is used up.
    EXPECT_EQ(call("desktop_auth/sms_login", sign_in)["code"], 401);
}

TEST_F(SandboxTest, SmsRefusesNumbersThatAreNotMainlandMobiles) {
    // In turn: a second digit of 2, one digit too few, one too many, a country code, a letter, and
    // spaces with a country code.
    for (const char* phone : {"12812345678", "1381234567", "138123456789", "+8613812345678",
                              "1381234567a", "86 138 1234 5678"}) {
        const auto envelope = call("desktop_auth/send_sms", {{"phone", phone}});
        EXPECT_EQ(envelope["code"], 400) << phone;
        EXPECT_FALSE(envelope["data"]["error"].get<std::string>().empty());
    }
    // The number is fine but the code is missing: that is a bad request (400), not a failed
    // sign-in (401).
    EXPECT_EQ(call("desktop_auth/sms_login", {{"phone", "13800138000"}})["code"], 400);
}

TEST_F(SandboxTest, QrTicketIsAuthenticatedOnceThenConsumed) {
    const auto ticket = call_ok("desktop_auth/create", {{"client", "windows"}});
    EXPECT_EQ(ticket["expires_in"], 300);
    // The QR content has to carry the ticket, since that is what the approval names.
    EXPECT_NE(ticket["qr_content"].get<std::string>().find(ticket["ticket"].get<std::string>()),
              std::string::npos);
    const httplib::Params poll{{"ticket", ticket["ticket"]},
                               {"poll_secret", ticket["poll_secret"]}};

    auto status = call_ok("desktop_auth/status", poll);
    EXPECT_EQ(status["status"], "pending");
    // A range, because seconds can pass between create and this poll; the value may never exceed
    // the full 300.
    EXPECT_GT(status["expires_in"].get<int>(), 290);
    EXPECT_LE(status["expires_in"].get<int>(), 300);
    // No session key is given out while the ticket is pending.
    EXPECT_FALSE(status.contains("key"));

    // The wrong secret learns nothing, and neither does approval of an unknown member.
    EXPECT_EQ(call("desktop_auth/status",
                   {{"ticket", ticket["ticket"]}, {"poll_secret", "not-the-secret"}})["code"],
              403);
    EXPECT_EQ(post_json_text("/sandbox/qr/approve",
                             json({{"ticket", ticket["ticket"]}, {"member_id", 99}}).dump())
                  .status,
              409);

    // The phone reads the newest pending ticket off the screen.
    EXPECT_EQ(json::parse(get("/sandbox/qr/pending").body)["ticket"], ticket["ticket"]);
    // This succeeds after the two refused attempts above, so neither of them changed the ticket.
    control("/sandbox/qr/approve", {{"ticket", ticket["ticket"]}, {"member_id", 10002}});
    // It was the only pending ticket, so none is left to show.
    EXPECT_EQ(get("/sandbox/qr/pending").status, 404);
    status = call_ok("desktop_auth/status", poll);
    EXPECT_EQ(status["status"], "authenticated");
    EXPECT_EQ(status["userid"], 10002);
    EXPECT_EQ(status["truename"], "박성호");
    EXPECT_EQ(status["key"].get<std::string>().size(), 64u);

    // The same poll again: the key was handed over once, and later polls learn only that the
    // ticket is used.
    status = call_ok("desktop_auth/status", poll);
    EXPECT_EQ(status["status"], "consumed");
    EXPECT_FALSE(status.contains("key"));
    // A consumed ticket cannot be approved again.
    EXPECT_EQ(post_json_text("/sandbox/qr/approve",
                             json({{"ticket", ticket["ticket"]}, {"member_id", 10002}}).dump())
                  .status,
              409);
}

TEST_F(SandboxTest, QrTicketEndsByCancelOrExpiry) {
    struct Case {
        const char* name;
        // std::function because the lambdas capture the test to reach its helpers, which a plain
        // function pointer could not do.
        std::function<void(const json& ticket)> end;
        const char* status;
    };
    const Case cases[] = {
        {"cancel",
         [&](const json& t) {
             // A wrong secret must not cancel somebody's ticket; the call after it, with the right
             // one, does.
             EXPECT_EQ(call("desktop_auth/cancel",
                            {{"ticket", t["ticket"]}, {"poll_secret", "wrong"}})["code"],
                       403);
             call_ok("desktop_auth/cancel",
                     {{"ticket", t["ticket"]}, {"poll_secret", t["poll_secret"]}});
         },
         "cancelled"},
        {"expire control",
         [&](const json& t) {
             // Ends the ticket at once instead of waiting out its 300 seconds.
             control("/sandbox/qr/expire", {{"ticket", t["ticket"]}});
         },
         "expired"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ticket = call_ok("desktop_auth/create", {{"client", "macos"}});
        c.end(ticket);
        const httplib::Params poll{{"ticket", ticket["ticket"]},
                                   {"poll_secret", ticket["poll_secret"]}};
        const auto status = call_ok("desktop_auth/status", poll);
        EXPECT_EQ(status["status"], c.status);
        EXPECT_EQ(status["expires_in"], 0);
        // An ended ticket cannot be approved into a session.
        EXPECT_EQ(post_json_text("/sandbox/qr/approve",
                                 json({{"ticket", ticket["ticket"]}, {"member_id", 10001}}).dump())
                      .status,
                  409);
        // Asked again after the refused approval: the final status has not moved.
        EXPECT_EQ(call_ok("desktop_auth/status", poll)["status"], c.status);
    }
}

TEST_F(SandboxTest, ResetWipesAndReseeds) {
    const std::string phone = "13655556666";
    call_ok("desktop_auth/send_sms", {{"phone", phone}});
    call_ok("desktop_auth/sms_login", {{"phone", phone}, {"code", sms_code(phone)}});
    const auto ticket = call_ok("desktop_auth/create", {{"client", "macos"}});

    // At this point there is an outbox entry, a new member with a session, and a pending ticket
    // for the reset to remove.
    control("/sandbox/reset", json::object());

    EXPECT_EQ(get("/sandbox/sms/last?phone=" + phone).status, 404);
    // 404 and not 403: the ticket itself is unknown, although the secret is the right one.
    EXPECT_EQ(call("desktop_auth/status",
                   {{"ticket", ticket["ticket"]}, {"poll_secret", ticket["poll_secret"]}})["code"],
              404);
    // The cooldown went with the outbox, and the seeded members are back.
    call_ok("desktop_auth/send_sms", {{"phone", "13800138000"}});
    const auto session = call_ok("desktop_auth/sms_login",
                                 {{"phone", "13800138000"}, {"code", sms_code("13800138000")}});
    // A number without a seeded member would have been given a new id instead.
    EXPECT_EQ(session["userid"], "10001");
    EXPECT_EQ(session["truename"], "金美善");
}

TEST_F(SandboxTest, StateSurvivesARestart) {
    const std::string phone = "15811112222";
    call_ok("desktop_auth/send_sms", {{"phone", phone}});
    const auto session =
        call_ok("desktop_auth/sms_login", {{"phone", phone}, {"code", sms_code(phone)}});
    const auto ticket = call_ok("desktop_auth/create", {{"client", "macos"}});

    restart();

    // The token still names the member; only its digest is on disk.
    server_.reset();
    {
        // Opened in its own block so that it is closed before start() opens the file again.
        Db db((data_dir_ / kDataFileName).string());
        const std::string token = session["key"];
        EXPECT_EQ(member_for_token(db, token), std::stoll(session["userid"].get<std::string>()));
        // One extra character must make the token name nobody.
        EXPECT_EQ(member_for_token(db, token + "0"), std::nullopt);
        // Looks for the token as it was issued in the column that holds its hash; no row may
        // match. count(*) returns a row even when nothing matches, so step() must succeed.
        auto raw = db.prepare("SELECT count(*) FROM sessions WHERE token_hash = ?", token);
        ASSERT_TRUE(raw.step());
        EXPECT_EQ(raw.int64(0), 0);
    }
    // The second start on the same file; the checks below need a running server again.
    start();

    EXPECT_EQ(call("desktop_auth/send_sms", {{"phone", phone}})["code"], 429);  // cooldown kept
    EXPECT_EQ(call_ok("desktop_auth/status", {{"ticket", ticket["ticket"]},
                                              {"poll_secret", ticket["poll_secret"]}})["status"],
              "pending");
}

}  // namespace
}  // namespace sandbox::testing
