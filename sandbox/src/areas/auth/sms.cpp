// desktop_auth/send_sms and desktop_auth/sms_login.
#include "areas/auth/sms.h"

#include <regex>

#include "areas/auth/auth_area.h"
#include "areas/auth/members.h"
#include "core/crypto.h"

namespace sandbox::auth {

namespace {

bool is_mainland_mobile(const std::string& phone) {
    // The pattern is compiled once, on the first call. regex_match needs the whole text to fit, so
    // a +86 prefix or inner spaces are refused.
    static const std::regex pattern("1[3-9][0-9]{9}");
    return std::regex_match(phone, pattern);
}

// Rounds up, so a caller still held back is never told 0 seconds: 1 ms left gives (1 + 999) / 1000
// = 1, and 59,001 ms gives 60.
std::int64_t seconds_left(std::int64_t until_ms, std::int64_t now_ms) {
    if (now_ms >= until_ms) return 0;
    return (until_ms - now_ms + 999) / 1000;
}

MethodResult send_sms(CallContext& context) {
    const auto phone = context.params.get_trimmed("phone");
    if (!phone) return missing_parameter("phone");
    if (!is_mainland_mobile(*phone)) {
        return fail(kBadRequest, "not a mainland China mobile number: " + *phone);
    }
    // last_sms also finds a code that was already used, so signing in does not end the cooldown
    // early.
    if (const auto previous = last_sms(context.db, *phone)) {
        const auto waited = context.now_ms - previous->sent_at_ms;
        // A negative wait means the stored time lies ahead of the clock; without the first test
        // such a row would block the number until the clock caught up.
        if (waited >= 0 && waited < kSmsCooldownMs) {
            return fail(kTooManyRequests,
                        "a code was sent to this number recently; try again in " +
                            std::to_string(seconds_left(previous->sent_at_ms + kSmsCooldownMs,
                                                        context.now_ms)) +
                            " s");
        }
    }
    // The upsert keeps one row per phone. A new code replaces the old one, which stops working at
    // once, and clearing used and wrong_tries gives it a full set of tries.
    context.db
        .prepare(
            "INSERT INTO sms_outbox (phone, code, sent_at, used, wrong_tries) VALUES (?, ?, ?, 0, "
            "0)"
            " ON CONFLICT (phone) DO UPDATE SET code = excluded.code, sent_at = excluded.sent_at,"
            " used = 0, wrong_tries = 0",
            *phone, random_digits(6), context.now_ms)
        .run();
    // The cooldown travels as text, as the live service sends it.
    return ok({{"phone", *phone}, {"sms_time", std::to_string(kSmsCooldownMs / 1000)}});
}

struct WaitingCode {
    std::string code;
    std::int64_t sent_at_ms = 0;
    int wrong_tries = 0;
};

// A used code looks the same as none sent. An expired one, or one spent by wrong tries, is still
// returned, so sms_login has to check for both.
std::optional<WaitingCode> waiting_code(Db& db, const std::string& phone) {
    auto row = db.prepare(
        "SELECT code, sent_at, wrong_tries FROM sms_outbox WHERE phone = ? AND used = 0", phone);
    if (!row.step()) return std::nullopt;
    return WaitingCode{row.text(0), row.int64(1), static_cast<int>(row.int64(2))};
}

// Counts a wrong try and answers it: how many tries are left, or that the code is now spent.
MethodResult wrong_code(Db& db, const std::string& phone, int wrong_tries) {
    // Stores the total it is given rather than adding one, so the caller passes the old count plus
    // one. With a limit of 5, the fourth wrong try answers "1 try left" and the fifth says to
    // request a new code.
    db.prepare("UPDATE sms_outbox SET wrong_tries = ? WHERE phone = ?", wrong_tries, phone).run();
    const int left = kSmsMaxWrongTries - wrong_tries;
    if (left <= 0) {
        return fail(kTooManyRequests,
                    "the verification code is wrong; too many wrong codes, request a new one");
    }
    return fail(kUnauthorized, "the verification code is wrong; " + std::to_string(left) +
                                   (left == 1 ? " try" : " tries") + " left");
}

MethodResult sms_login(CallContext& context) {
    const auto phone = context.params.get_trimmed("phone");
    if (!phone) return missing_parameter("phone");
    const auto code = context.params.get_trimmed("code");
    if (!code) return missing_parameter("code");
    if (!is_mainland_mobile(*phone)) {
        return fail(kBadRequest, "not a mainland China mobile number: " + *phone);
    }

    const auto waiting = waiting_code(context.db, *phone);
    if (!waiting) {
        return fail(kUnauthorized, "no verification code is waiting for this number; request one");
    }
    // The limit itself counts as expired: at exactly 300,000 ms the code is refused.
    if (context.now_ms - waiting->sent_at_ms >= kSmsCodeLifetimeMs) {
        return fail(kUnauthorized, "the verification code has expired; request a new one");
    }
    // Tested before the code is compared, so after five wrong tries even the right code is refused
    // until send_sms resets the count.
    if (waiting->wrong_tries >= kSmsMaxWrongTries) {
        return fail(kTooManyRequests, "too many wrong codes; request a new one");
    }
    if (!equal_constant_time(waiting->code, *code)) {
        return wrong_code(context.db, *phone, waiting->wrong_tries + 1);
    }

    // Spending the code, registering a number seen for the first time and opening the session are
    // committed together, so a code is not used up without a session to show for it.
    Transaction transaction(context.db);
    context.db.prepare("UPDATE sms_outbox SET used = 1 WHERE phone = ?", *phone).run();
    auto member = find_member_by_mobile(context.db, *phone);
    if (!member) member = register_member(context.db, *phone, context.now_ms);
    const auto token = open_session(
        context.db, member->id, context.params.get_trimmed("client").value_or(""), context.now_ms);
    transaction.commit();
    return ok(session_answer(*member, token, context.origin, /*userid_as_text=*/true));
}

}  // namespace

std::optional<SentSms> last_sms(Db& db, const std::string& phone) {
    auto row = db.prepare("SELECT phone, code, sent_at FROM sms_outbox WHERE phone = ?", phone);
    if (!row.step()) return std::nullopt;
    return SentSms{row.text(0), row.text(1), row.int64(2)};
}

// Both the cooldown and the expiry are measured from sent_at, so this moves both. Ageing a fresh
// code by 60,000 ms ends the cooldown and leaves the code 240,000 ms to live.
bool age_last_sms(Db& db, const std::string& phone, std::int64_t ms) {
    db.prepare("UPDATE sms_outbox SET sent_at = sent_at - ? WHERE phone = ?", ms, phone).run();
    return db.changes() > 0;
}

void add_sms_methods(MethodRegistry& registry) {
    registry.add("desktop_auth", "send_sms", Access::kAnyone, send_sms);
    registry.add("desktop_auth", "sms_login", Access::kAnyone, sms_login);
}

}  // namespace sandbox::auth
