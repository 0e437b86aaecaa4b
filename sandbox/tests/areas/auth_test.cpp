// The auth area: desktop_auth sign-in by SMS and by QR ticket, the answers to callers that are
// not signed in, reset, and state kept across a restart.
#include <fstream>
#include <iterator>

#include "areas/auth/members.h"
#include "core/area.h"
#include "core/crypto.h"
#include "sandbox_fixture.h"

namespace sandbox::testing {
namespace {

// Adds one clock control to the shared fixture, so expiry and cooldown can be tested without
// sleeping. The tests work as a client would, over HTTP, and use the /sandbox/... controls for
// what a phone or passing time would do.
class AuthTest : public SandboxTest {
  protected:
    // Lets `seconds` pass for the last code sent to the number.
    void age_sms(const std::string& phone, int seconds) const {
        // The number must already have been sent a code: the control answers 404 otherwise, as
        // AgeingNeedsASentCode checks.
        control("/sandbox/sms/age", {{"phone", phone}, {"seconds", seconds}});
    }
};

// The error text of a refusal. When there is none, the whole envelope comes back behind a "(no
// error)" mark, so a failed comparison prints what the server really answered. `data` must be an
// object, since value() throws on any other type.
std::string error_of(const json& envelope) {
    return envelope["data"].value("error", "(no error) " + envelope.dump());
}

// A wrong code for `code`: same length, every digit different.
std::string other_code(const std::string& code) {
    std::string wrong = code;
    // A '0' becomes '1' and anything else becomes '0', so "102938" turns into "010000". No
    // position can match the original, whatever the code was.
    for (char& digit : wrong) digit = digit == '0' ? '1' : '0';
    return wrong;
}

// A member method registered by the tests alone: answers who is calling.
MethodResult whoami(CallContext& context) { return ok({{"userid", context.member_id}}); }
// Nothing refers to this object by name. Being at namespace scope, it is constructed at program
// start-up, before the test bodies that call auth_probe/whoami run.
const AreaRegistration kWhoamiProbe{{
    .name = "auth_probe",
    .seeded_after = {"auth"},
    .add_methods =
        [](MethodRegistry& registry) {
            // whoami makes no check of its own and simply returns context.member_id, so the 401
            // answers tested below have to come from registering it with Access::kMember.
            registry.add("auth_probe", "whoami", Access::kMember, whoami);
        },
}};

TEST_F(AuthTest, MemberMethodsAnswerCallersThatAreNotSignedIn) {
    const auto session = session_of("13912340001");
    const std::string token = session["key"];
    // Sign-in gives userid as text while whoami gives it as a number. JSON text and a JSON number
    // never compare equal, hence the conversion.
    const auto member_id = std::stoll(session["userid"].get<std::string>());

    // The token travels in the `token` header or in the `key` field.
    EXPECT_EQ(call_ok("auth_probe/whoami", {{"key", token}})["userid"], member_id);
    // The body holds only a filler field and no `key`, so the header is the only thing here that
    // can name the member.
    const auto by_header = reply_of(client()->Post("/v1/auth_probe/whoami", {{"token", token}},
                                                   "ra=1", "application/x-www-form-urlencoded"));
    EXPECT_EQ(by_header.parsed()["data"]["userid"], member_id) << by_header.body;

    struct Case {
        const char* name;
        httplib::Params params;
        const char* error;
    };
    // Two different refusals are told apart: a missing or blank token asks for sign-in, while a
    // token that is present but unknown is called invalid. The unknown ones cover both a wrong
    // length (a real token plus one character) and the usual 64 characters.
    const Case cases[] = {
        {"no token", {}, "sign-in required"},
        {"blank token", {{"key", "   "}}, "sign-in required"},
        {"unknown token", {{"key", token + "0"}}, "the session token is not valid"},
        {"token of another sandbox",
         {{"key", std::string(64, 'a')}},
         "the session token is not valid"},
    };
    for (const auto& c : cases) {
        const auto envelope = call("auth_probe/whoami", c.params);
        EXPECT_EQ(envelope["code"], 401) << c.name;
        EXPECT_EQ(error_of(envelope), c.error) << c.name;
    }

    // A reset ends every session: the old token is now unknown.
    control("/sandbox/reset", json::object());
    // The token worked at the start of this test, so the same request failing now shows that the
    // reset dropped the session.
    const auto envelope = call("auth_probe/whoami", {{"key", token}});
    EXPECT_EQ(envelope["code"], 401);
    EXPECT_EQ(error_of(envelope), "the session token is not valid");
}

TEST_F(AuthTest, SmsCodeExpiresAfterFiveMinutes) {
    const std::string phone = "13912340002";
    call_ok("desktop_auth/send_sms", {{"phone", phone}});
    const auto code = sms_code(phone);

    // Together with the 300 seconds further down this brackets the limit: a code aged 290 seconds
    // still signs in, one aged 300 does not. The sign-in has to arrive within the ten seconds of
    // real time that remain.
    age_sms(phone, 290);  // ten seconds of its life left
    const auto late = call("desktop_auth/sms_login", {{"phone", phone}, {"code", code}});
    ASSERT_EQ(late["code"], 0) << late.dump();
    EXPECT_EQ(late["data"]["usermobile"], phone);

    // The next code (the resend cooldown is long over), five minutes on.
    call_ok("desktop_auth/send_sms", {{"phone", phone}});
    const auto next = sms_code(phone);
    // Ageing by exactly the lifetime is enough to expire the code. It also carries the number past
    // the resend cooldown, which is why the next send_sms succeeds without another age_sms call.
    age_sms(phone, 300);
    auto envelope = call("desktop_auth/sms_login", {{"phone", phone}, {"code", next}});
    EXPECT_EQ(envelope["code"], 401);
    EXPECT_EQ(error_of(envelope), "the verification code has expired; request a new one");

    // A new code works again.
    call_ok("desktop_auth/send_sms", {{"phone", phone}});
    envelope = call("desktop_auth/sms_login", {{"phone", phone}, {"code", sms_code(phone)}});
    EXPECT_EQ(envelope["code"], 0) << envelope.dump();
}

TEST_F(AuthTest, FiveWrongCodesSpendTheCode) {
    const std::string phone = "13912340003";
    call_ok("desktop_auth/send_sms", {{"phone", phone}});
    const auto code = sms_code(phone);
    // Derived from the code really sent, so it can't be right by chance, as a fixed guess could.
    const httplib::Params wrong{{"phone", phone}, {"code", other_code(code)}};

    // Each wrong try is counted down in the answer: 4, 3, 2, then 1 left. The last entry is
    // singular because the whole message is compared.
    for (const char* left : {"4 tries", "3 tries", "2 tries", "1 try"}) {
        const auto envelope = call("desktop_auth/sms_login", wrong);
        EXPECT_EQ(envelope["code"], 401) << left;
        EXPECT_EQ(error_of(envelope),
                  std::string("the verification code is wrong; ") + left + " left");
    }
    // The fifth wrong try leaves none, so the code changes from 401 to 429 and the message asks
    // for a new code instead of giving a count.
    auto envelope = call("desktop_auth/sms_login", wrong);
    EXPECT_EQ(envelope["code"], 429);
    EXPECT_EQ(error_of(envelope),
              "the verification code is wrong; too many wrong codes, request a new one");

    // Spent: the right code no longer signs in.
    envelope = call("desktop_auth/sms_login", {{"phone", phone}, {"code", code}});
    // Even the right code gets 429 here, not the 401 for a number with no code waiting: the spent
    // code is still remembered as spent.
    EXPECT_EQ(envelope["code"], 429);
    EXPECT_EQ(error_of(envelope), "too many wrong codes; request a new one");

    // A new code (after the cooldown) comes with a fresh count of tries.
    age_sms(phone, 60);
    call_ok("desktop_auth/send_sms", {{"phone", phone}});
    const auto fresh = sms_code(phone);
    envelope = call("desktop_auth/sms_login", {{"phone", phone}, {"code", other_code(fresh)}});
    EXPECT_EQ(error_of(envelope), "the verification code is wrong; 4 tries left");
    envelope = call("desktop_auth/sms_login", {{"phone", phone}, {"code", fresh}});
    EXPECT_EQ(envelope["code"], 0) << envelope.dump();
}

TEST_F(AuthTest, AgeingNeedsASentCode) {
    auto reply = post_json_text("/sandbox/sms/age", R"({"phone":"13912340004","seconds":10})");
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(reply.parsed(), json({{"error", "no code was sent to 13912340004"}}));
    // No code was sent to this number either, so 400 instead of 404 shows that the fields are
    // checked before the code is looked up.
    reply = post_json_text("/sandbox/sms/age", R"({"phone":"13912340004"})");
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.parsed(),
              json({{"error", "phone (text) and seconds (whole number) are required"}}));
}

TEST_F(AuthTest, SmsCodeSignsInOnceAndHonoursTheCooldown) {
    const std::string phone = "13912345678";  // nobody has this number yet
    EXPECT_EQ(call_ok("desktop_auth/send_sms", {{"phone", phone}})["phone"], phone);
    const auto first_code = sms_code(phone);
    EXPECT_EQ(first_code.size(), 6u);
    // npos means no character outside 0-9 was found, so the six characters are all digits.
    EXPECT_EQ(first_code.find_first_not_of("0123456789"), std::string::npos);

    // A second request within the cooldown is refused and leaves the code as it was.
    const auto again = call("desktop_auth/send_sms", {{"phone", phone}});
    EXPECT_EQ(again["code"], 429);
    EXPECT_EQ(error_of(again), "a code was sent to this number recently; try again in 60 s");
    EXPECT_EQ(sms_code(phone), first_code);

    // One wrong try comes before the right one on purpose: it uses up a try but must leave the
    // code usable for the sign-in that follows.
    const auto wrong =
        call("desktop_auth/sms_login", {{"phone", phone}, {"code", other_code(first_code)}});
    EXPECT_EQ(wrong["code"], 401);
    EXPECT_EQ(error_of(wrong), "the verification code is wrong; 4 tries left");

    const httplib::Params sign_in{{"phone", phone},
                                  {"code", first_code},
                                  {"client", "macos"},
                                  {"locale", "ko"},
                                  {"lang", "ko"}};
    const auto session = call_ok("desktop_auth/sms_login", sign_in);
    EXPECT_EQ(session["key"].get<std::string>().size(), 64u);
    EXPECT_EQ(session["usermobile"], phone);
    EXPECT_EQ(session["truename"], "");  // a new member has no real name yet
    EXPECT_FALSE(session["username"].get<std::string>().empty());
    // The id arrives as text and is converted so that the comparison below is by number, not by
    // character.
    const auto new_id = std::stoll(session["userid"].get<std::string>());
    EXPECT_GT(new_id, 10006);

    // The code is used up.
    const auto reused = call("desktop_auth/sms_login", sign_in);
    // A successful sign-in removes the code, so the answer is that none is waiting, not that the
    // code is wrong or spent.
    EXPECT_EQ(reused["code"], 401);
    EXPECT_EQ(error_of(reused), "no verification code is waiting for this number; request one");
}

TEST_F(AuthTest, SmsRefusesNumbersThatAreNotMainlandMobiles) {
    // In turn: a second digit of 2, one digit too few, one too many, a country prefix, a letter in
    // the last place, and a prefix with spaces. Numbers are refused as typed, not tidied into a
    // valid form, and the error repeats the input unchanged.
    for (const char* phone : {"12812345678", "1381234567", "138123456789", "+8613812345678",
                              "1381234567a", "86 138 1234 5678"}) {
        const auto envelope = call("desktop_auth/send_sms", {{"phone", phone}});
        EXPECT_EQ(envelope["code"], 400) << phone;
        EXPECT_EQ(error_of(envelope), std::string("not a mainland China mobile number: ") + phone);
    }
    // The number is valid and no code was requested for it in this test, yet the answer is 400:
    // the missing parameter is reported before any code is looked for.
    const auto no_code = call("desktop_auth/sms_login", {{"phone", "13800138000"}});
    EXPECT_EQ(no_code["code"], 400);
    EXPECT_EQ(error_of(no_code), "missing parameter: code");
}

TEST_F(AuthTest, QrTicketIsAuthenticatedOnceThenConsumed) {
    const auto ticket = call_ok("desktop_auth/create", {{"client", "windows"}});
    EXPECT_EQ(ticket["expires_in"], 300);
    // The ticket id has to appear inside the QR text, as that is how a scanning phone learns which
    // ticket to approve.
    EXPECT_NE(ticket["qr_content"].get<std::string>().find(ticket["ticket"].get<std::string>()),
              std::string::npos);
    const httplib::Params poll{{"ticket", ticket["ticket"]},
                               {"poll_secret", ticket["poll_secret"]}};

    auto status = call_ok("desktop_auth/status", poll);
    EXPECT_EQ(status["status"], "pending");
    // A range, not an exact value, because the countdown runs in real time between create and this
    // poll.
    EXPECT_GT(status["expires_in"].get<int>(), 290);
    EXPECT_LE(status["expires_in"].get<int>(), 300);
    EXPECT_FALSE(status.contains("key"));

    // The wrong secret learns nothing, and neither does approval of an unknown member.
    const auto wrong_secret = call(
        "desktop_auth/status", {{"ticket", ticket["ticket"]}, {"poll_secret", "not-the-secret"}});
    EXPECT_EQ(wrong_secret["code"], 403);
    EXPECT_EQ(error_of(wrong_secret), "the poll secret does not match the ticket");
    auto refused = post_json_text("/sandbox/qr/approve",
                                  json({{"ticket", ticket["ticket"]}, {"member_id", 99}}).dump());
    // The refused approval must leave the ticket pending, or the lookup of the pending ticket that
    // follows would not find it.
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.parsed(), json({{"error", "unknown member 99"}}));

    // The phone reads the newest pending ticket off the screen.
    EXPECT_EQ(json::parse(get("/sandbox/qr/pending").body)["ticket"], ticket["ticket"]);
    control("/sandbox/qr/approve", {{"ticket", ticket["ticket"]}, {"member_id", 10002}});
    EXPECT_EQ(get("/sandbox/qr/pending").status, 404);
    // The first poll after approval is the one that hands over the session key. Unlike the SMS
    // sign-in, this answer carries userid as a number.
    status = call_ok("desktop_auth/status", poll);
    EXPECT_EQ(status["status"], "authenticated");
    EXPECT_EQ(status["userid"], 10002);
    EXPECT_EQ(status["truename"], "박성호");
    EXPECT_EQ(status["key"].get<std::string>().size(), 64u);

    // The identical poll again: the key is not repeated, so a client that loses the first answer
    // needs a new ticket.
    status = call_ok("desktop_auth/status", poll);
    EXPECT_EQ(status["status"], "consumed");
    EXPECT_FALSE(status.contains("key"));
    // A consumed ticket cannot be approved again.
    refused = post_json_text("/sandbox/qr/approve",
                             json({{"ticket", ticket["ticket"]}, {"member_id", 10002}}).dump());
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.parsed(), json({{"error", "the ticket is consumed, not pending"}}));
}

TEST_F(AuthTest, QrTicketEndsByCancelOrExpiry) {
    struct Case {
        const char* name;
        // How the case ends its ticket. It is a std::function because the lambdas capture the test
        // to reach call, call_ok and control.
        std::function<void(const json& ticket)> end;
        const char* status;
    };
    const Case cases[] = {
        {"cancel",
         [&](const json& t) {
             // The wrong secret is tried first and must not cancel anything; the call with the
             // right secret then does.
             const auto refused =
                 call("desktop_auth/cancel", {{"ticket", t["ticket"]}, {"poll_secret", "wrong"}});
             EXPECT_EQ(refused["code"], 403);
             EXPECT_EQ(error_of(refused), "the poll secret does not match the ticket");
             call_ok("desktop_auth/cancel",
                     {{"ticket", t["ticket"]}, {"poll_secret", t["poll_secret"]}});
         },
         "cancelled"},
        {"expire control",
         [&](const json& t) {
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
        // An ended ticket still answers its poll with success and names how it ended, with no time
        // left. It is not treated as unknown.
        const auto status = call_ok("desktop_auth/status", poll);
        EXPECT_EQ(status["status"], c.status);
        EXPECT_EQ(status["expires_in"], 0);
        // An ended ticket cannot be approved into a session.
        const auto refused =
            post_json_text("/sandbox/qr/approve",
                           json({{"ticket", ticket["ticket"]}, {"member_id", 10001}}).dump());
        EXPECT_EQ(refused.status, 409);
        EXPECT_EQ(refused.parsed(),
                  json({{"error", std::string("the ticket is ") + c.status + ", not pending"}}));
        // Polled once more to show that the refused approval did not change the ticket's state.
        EXPECT_EQ(call_ok("desktop_auth/status", poll)["status"], c.status);
    }
}

TEST_F(AuthTest, ResetWipesAndReseeds) {
    const std::string phone = "13655556666";
    call_ok("desktop_auth/send_sms", {{"phone", phone}});
    call_ok("desktop_auth/sms_login", {{"phone", phone}, {"code", sms_code(phone)}});
    const auto ticket = call_ok("desktop_auth/create", {{"client", "macos"}});

    control("/sandbox/reset", json::object());

    EXPECT_EQ(get("/sandbox/sms/last?phone=" + phone).status, 404);
    // 404, because the reset removed the ticket altogether; a cancelled or expired one would still
    // report its status.
    EXPECT_EQ(call("desktop_auth/status",
                   {{"ticket", ticket["ticket"]}, {"poll_secret", ticket["poll_secret"]}})["code"],
              404);
    // The cooldown went with the outbox, and the seeded members are back.
    call_ok("desktop_auth/send_sms", {{"phone", "13800138000"}});
    const auto session = call_ok("desktop_auth/sms_login",
                                 {{"phone", "13800138000"}, {"code", sms_code("13800138000")}});
    EXPECT_EQ(session["userid"], "10001");
    EXPECT_EQ(session["truename"], "金美善");
}

TEST_F(AuthTest, StateSurvivesARestart) {
    const std::string phone = "15811112222";
    call_ok("desktop_auth/send_sms", {{"phone", phone}});
    const auto session =
        call_ok("desktop_auth/sms_login", {{"phone", phone}, {"code", sms_code(phone)}});
    const auto ticket = call_ok("desktop_auth/create", {{"client", "macos"}});

    restart();

    // The token still names the member.
    const std::string token = session["key"];
    EXPECT_EQ(call_ok("auth_probe/whoami", {{"key", token}})["userid"],
              std::stoll(session["userid"].get<std::string>()));
    // Yet the data file never held the token or the poll secret, only their digests.
    server_.reset();
    {
        // The server was destroyed just above, so the file is read with no server running, and the
        // inner block closes the stream before start() brings one up again.
        std::ifstream file(data_dir_ / kDataFileName, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), {}};
        // Without this, a file that failed to open would give empty bytes and the two "not found"
        // checks below would pass without proving anything.
        ASSERT_GT(bytes.size(), 0u);
        EXPECT_EQ(bytes.find(token), std::string::npos);
        EXPECT_EQ(bytes.find(ticket["poll_secret"].get<std::string>()), std::string::npos);
        // Finding the token's digest also shows that the search looks at the right data and that
        // the session was really written there.
        EXPECT_NE(bytes.find(sha256_hex(token)), std::string::npos);
    }
    start();

    // The code itself was used up by the sign-in before the restart, but the cooldown for the
    // number still applies.
    const auto again = call("desktop_auth/send_sms", {{"phone", phone}});  // cooldown kept
    EXPECT_EQ(again["code"], 429);
    // rfind with position 0 can match only at the very start, so this is a "starts with" test that
    // leaves out the seconds at the end of the message.
    EXPECT_EQ(error_of(again).rfind("a code was sent to this number recently", 0), 0u);
    // The original poll secret still opens the ticket after two restarts, although the file holds
    // no copy of that secret.
    EXPECT_EQ(call_ok("desktop_auth/status", {{"ticket", ticket["ticket"]},
                                              {"poll_secret", ticket["poll_secret"]}})["status"],
              "pending");
}

}  // namespace
}  // namespace sandbox::testing
