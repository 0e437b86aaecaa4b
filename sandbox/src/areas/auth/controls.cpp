// The auth area's development controls: the SMS gateway's outbox and the mobile app's side of
// QR sign-in.
#include "areas/auth/auth_area.h"
#include "areas/auth/qr_tickets.h"
#include "areas/auth/sms.h"

namespace sandbox::auth {

namespace {

// GET /sandbox/sms/last?phone=...: the last code sent to the number.
ControlReply last_sms_code(Db& db, const ControlRequest& request) {
    const auto phone = request.query_text("phone");
    if (phone.empty()) return control_error(400, "phone is required");
    const auto sms = last_sms(db, phone);
    if (!sms) return control_error(404, "no code was sent to " + phone);
    return control_ok({{"phone", sms->phone}, {"code", sms->code}, {"sent_at", sms->sent_at_ms}});
}

// POST /sandbox/sms/age {phone, seconds}: lets time pass for the last code sent to the number,
// so that tests reach its expiry (and the end of the resend cooldown) without waiting.
ControlReply age_sms(Db& db, const ControlRequest& request) {
    const auto phone = request.text_field("phone");
    const auto seconds = request.integer_field("seconds");
    if (!phone || !seconds) {
        return control_error(400, "phone (text) and seconds (whole number) are required");
    }
    if (!age_last_sms(db, *phone, *seconds * 1000)) {
        return control_error(404, "no code was sent to " + *phone);
    }
    return control_ok();
}

// POST /sandbox/qr/approve {ticket, member_id}: the phone approves the ticket for a member.
ControlReply approve_ticket(Db& db, const ControlRequest& request) {
    const auto ticket = request.text_field("ticket");
    const auto member_id = request.integer_field("member_id");
    if (!ticket || !member_id) {
        return control_error(400, "ticket (text) and member_id (number) are required");
    }
    if (auto error = approve_qr_ticket(db, *ticket, *member_id, request.now_ms)) {
        return control_error(409, *error);
    }
    return control_ok();
}

// GET /sandbox/qr/pending: the newest ticket still waiting, as the phone reads it off the screen.
ControlReply pending_ticket(Db& db, const ControlRequest&) {
    const auto ticket = newest_pending_qr_ticket(db);
    if (!ticket) return control_error(404, "no ticket is pending");
    return control_ok({{"ticket", *ticket}});
}

// POST /sandbox/qr/expire {ticket}: ends the ticket's lifetime now.
ControlReply expire_ticket(Db& db, const ControlRequest& request) {
    const auto ticket = request.text_field("ticket");
    if (!ticket) return control_error(400, "ticket (text) is required");
    if (auto error = expire_qr_ticket(db, *ticket)) return control_error(409, *error);
    return control_ok();
}

}  // namespace

void add_controls(ControlRegistry& registry) {
    registry.get("sms/last", last_sms_code);
    registry.post("sms/age", age_sms);
    registry.post("qr/approve", approve_ticket);
    registry.get("qr/pending", pending_ticket);
    registry.post("qr/expire", expire_ticket);
}

}  // namespace sandbox::auth
