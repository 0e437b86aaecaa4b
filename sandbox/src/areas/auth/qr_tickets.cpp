// desktop_auth/create, desktop_auth/status and desktop_auth/cancel: sign-in by a QR ticket that
// the mobile app approves.
#include "areas/auth/qr_tickets.h"

#include <variant>

#include "areas/auth/auth_area.h"
#include "areas/auth/members.h"
#include "core/crypto.h"

namespace sandbox::auth {

namespace {

// Rounds up, so 0 is reported only once the lifetime is over: 1 ms left gives (1 + 999) / 1000 =
// 1, and 1500 ms gives 2.
std::int64_t seconds_left(std::int64_t expires_at_ms, std::int64_t now_ms) {
    if (now_ms >= expires_at_ms) return 0;
    return (expires_at_ms - now_ms + 999) / 1000;
}

MethodResult create_ticket(CallContext& context) {
    const std::string ticket = random_hex(16);
    const std::string poll_secret = random_hex(24);
    context.db
        .prepare(
            "INSERT INTO qr_tickets (ticket, secret_hash, client, status, created_at, expires_at)"
            " VALUES (?, ?, ?, 'pending', ?, ?)",
            ticket, sha256_hex(poll_secret), context.params.get_trimmed("client").value_or(""),
            context.now_ms, context.now_ms + kQrLifetimeMs)
        .run();
    // The QR content carries the ticket but not the poll secret, so reading the code off the
    // screen is not enough to poll for the session. The table has just the secret's digest, which
    // makes this answer the client's one chance to learn it.
    return ok({{"ticket", ticket},
               {"poll_secret", poll_secret},
               {"qr_content", "tamwick://qr-login?t=" + ticket},
               {"expires_in", kQrLifetimeMs / 1000}});
}

struct TicketRow {
    std::string status;
    // Empty until a member has approved the ticket.
    std::optional<std::int64_t> member_id;
    std::int64_t expires_at_ms = 0;
};

// The ticket named by the call, checked against its poll secret, with a lapsed lifetime
// already turned into "expired".
std::variant<TicketRow, MethodResult> checked_ticket(CallContext& context) {
    const auto ticket = context.params.get_trimmed("ticket");
    if (!ticket) return missing_parameter("ticket");
    const auto secret = context.params.get_trimmed("poll_secret");
    if (!secret) return missing_parameter("poll_secret");

    auto row = context.db.prepare(
        "SELECT secret_hash, status, member_id, expires_at FROM qr_tickets WHERE ticket = ?",
        *ticket);
    if (!row.step()) return fail(kNotFound, "unknown ticket");
    // The table holds a digest, so the secret that came is hashed before the comparison. This
    // stands ahead of the expiry step: a caller with the wrong secret neither learns the status
    // nor changes the row.
    if (!equal_constant_time(row.text(0), sha256_hex(*secret))) {
        return fail(kForbidden, "the poll secret does not match the ticket");
    }
    TicketRow result{row.text(1), std::nullopt, row.int64(3)};
    if (!row.is_null(2)) result.member_id = row.int64(2);
    row.step();  // done: the read ends before any write below
    // No timer ends a ticket; a lapsed one is marked when it is next looked at. An approved ticket
    // that was not collected in time lapses as well, while consumed and cancelled ones keep their
    // status. The moment expires_at itself already counts as lapsed.
    if ((result.status == "pending" || result.status == "approved") &&
        context.now_ms >= result.expires_at_ms) {
        context.db.prepare("UPDATE qr_tickets SET status = 'expired' WHERE ticket = ?", *ticket)
            .run();
        result.status = "expired";
    }
    return result;
}

// The client polls this until the ticket leaves "pending". The first poll after approval opens the
// session and brings the token; the others report just the status and the seconds left.
MethodResult ticket_status(CallContext& context) {
    auto checked = checked_ticket(context);
    if (auto* failure = std::get_if<MethodResult>(&checked)) return *failure;
    auto& row = std::get<TicketRow>(checked);
    // The value is present: checked_ticket has already refused a call without one.
    const auto ticket = *context.params.get_trimmed("ticket");
    const bool open = row.status == "pending" || row.status == "approved";
    // A closed ticket reports 0, even when it was cancelled with time to spare.
    const auto expires_in = open ? seconds_left(row.expires_at_ms, context.now_ms) : 0;

    if (row.status == "approved" && row.member_id) {
        const auto member = find_member(context.db, *row.member_id);
        if (!member) return fail(kNotFound, "the approving member no longer exists");
        // Spending the ticket and opening the session are committed together, so a failure between
        // them neither uses up the ticket without a session nor leaves a session beside a ticket
        // that can be collected again.
        Transaction transaction(context.db);
        // The session is handed out once; later polls see "consumed".
        context.db.prepare("UPDATE qr_tickets SET status = 'consumed' WHERE ticket = ?", ticket)
            .run();
        // The session's client text comes from this poll, not from the one stored when the ticket
        // was created.
        const auto token =
            open_session(context.db, member->id, context.params.get_trimmed("client").value_or(""),
                         context.now_ms);
        transaction.commit();
        auto answer = session_answer(*member, token, context.origin, /*userid_as_text=*/false);
        // "authenticated" exists in this answer alone; the row says "consumed".
        answer["status"] = "authenticated";
        answer["expires_in"] = expires_in;
        return ok(std::move(answer));
    }
    return ok({{"status", row.status}, {"expires_in", expires_in}});
}

// An approved ticket can still be cancelled as long as its session has not been collected. One
// that is already closed is left as it is and its status returned, so repeating the call does no
// harm and a consumed ticket stays consumed.
MethodResult cancel_ticket(CallContext& context) {
    auto checked = checked_ticket(context);
    if (auto* failure = std::get_if<MethodResult>(&checked)) return *failure;
    auto& row = std::get<TicketRow>(checked);
    if (row.status == "pending" || row.status == "approved") {
        context.db
            .prepare("UPDATE qr_tickets SET status = 'cancelled' WHERE ticket = ?",
                     *context.params.get_trimmed("ticket"))
            .run();
        row.status = "cancelled";
    }
    return ok({{"status", row.status}});
}

}  // namespace

// An empty result means success; a text is the reason for refusal, which the control answers with
// code 409. It takes no poll secret, since it plays the phone's part and the phone knows just the
// ticket.
std::optional<std::string> approve_qr_ticket(Db& db, const std::string& ticket,
                                             std::int64_t member_id, std::int64_t now_ms) {
    std::string status;
    std::int64_t expires_at_ms = 0;
    {
        // The inner block ends the read before the updates below, which is why the values are
        // copied out.
        auto row = db.prepare("SELECT status, expires_at FROM qr_tickets WHERE ticket = ?", ticket);
        if (!row.step()) return "unknown ticket";
        status = row.text(0);
        expires_at_ms = row.int64(1);
    }
    if (status == "pending" && now_ms >= expires_at_ms) {
        db.prepare("UPDATE qr_tickets SET status = 'expired' WHERE ticket = ?", ticket).run();
        return "the ticket has expired";
    }
    // Approval works once: a second try is told "the ticket is approved, not pending", so the
    // member cannot be swapped afterwards.
    if (status != "pending") return "the ticket is " + status + ", not pending";
    if (!find_member(db, member_id)) return "unknown member " + std::to_string(member_id);
    db.prepare("UPDATE qr_tickets SET status = 'approved', member_id = ? WHERE ticket = ?",
               member_id, ticket)
        .run();
    return std::nullopt;
}

// Changes the status and leaves expires_at alone. That is enough, because a poll counts time only
// for pending and approved tickets and so reports "expired" with 0 seconds. Like
// approve_qr_ticket, it returns a text on refusal and nothing on success.
std::optional<std::string> expire_qr_ticket(Db& db, const std::string& ticket) {
    std::string status;
    {
        auto row = db.prepare("SELECT status FROM qr_tickets WHERE ticket = ?", ticket);
        if (!row.step()) return "unknown ticket";
        status = row.text(0);
    }
    if (status != "pending" && status != "approved") {
        return "the ticket is already " + status;
    }
    db.prepare("UPDATE qr_tickets SET status = 'expired' WHERE ticket = ?", ticket).run();
    return std::nullopt;
}

std::optional<std::string> newest_pending_qr_ticket(Db& db) {
    // Tickets created in the same millisecond tie on created_at; rowid then puts the one inserted
    // later first.
    auto row = db.prepare(
        "SELECT ticket FROM qr_tickets WHERE status = 'pending' ORDER BY created_at DESC, rowid "
        "DESC "
        "LIMIT 1");
    if (!row.step()) return std::nullopt;
    return row.text(0);
}

// Open to anyone, because the caller is not signed in yet. For status and cancel the poll secret
// takes the place of a session.
void add_qr_methods(MethodRegistry& registry) {
    registry.add("desktop_auth", "create", Access::kAnyone, create_ticket);
    registry.add("desktop_auth", "status", Access::kAnyone, ticket_status);
    registry.add("desktop_auth", "cancel", Access::kAnyone, cancel_ticket);
}

}  // namespace sandbox::auth
