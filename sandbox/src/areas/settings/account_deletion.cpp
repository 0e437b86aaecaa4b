// desktop_auth/delete_account and deletion_status. A member deletes their own account with a
// nonce of their attempt; the deletion closes the account (auth's close_member_account), drops
// the member's addresses, settings and feedback, and records the member id with the nonce's
// digest. Because the member is signed out by it, a client whose deletion answer was lost asks
// deletion_status without a session: it confirms exactly a pair a deletion recorded and says
// nothing else about any member.
#include "areas/auth/members.h"
#include "areas/settings/settings_area.h"
#include "core/call_values.h"
#include "core/crypto.h"

namespace sandbox::settings {

namespace {

// A version-4 UUID without its hyphens: 32 lower-case hexadecimal characters.
bool is_nonce(const std::string& text) {
    if (text.size() != 32) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

struct NonceReading {
    std::string nonce;
    std::optional<MethodResult> failure;
};

NonceReading read_nonce(const Params& params) {
    const auto nonce = params.get_trimmed("deletion_nonce");
    if (!nonce) return {"", missing_parameter("deletion_nonce")};
    if (!is_nonce(*nonce)) {
        return {"", fail(kBadRequest, "deletion_nonce must be 32 lower-case hex characters")};
    }
    return {*nonce, std::nullopt};
}

MethodResult delete_account(CallContext& context) {
    const auto confirm = context.params.get_trimmed("confirm");
    if (!confirm) return missing_parameter("confirm");
    if (*confirm != "1") return fail(kBadRequest, "confirm must be 1");
    const auto nonce = read_nonce(context.params);
    if (nonce.failure) return *nonce.failure;

    auto& db = context.db;
    const auto member = context.member_id;
    {
        Transaction transaction(db);
        db.prepare(
              "INSERT OR IGNORE INTO account_deletions (member_id, nonce_hash, deleted_at)"
              " VALUES (?, ?, ?)",
              member, sha256_hex(nonce.nonce), context.now_ms / 1000)
            .run();
        db.prepare("DELETE FROM member_addresses WHERE member_id = ?", member).run();
        db.prepare("DELETE FROM notification_settings WHERE member_id = ?", member).run();
        db.prepare("DELETE FROM member_feedback WHERE member_id = ?", member).run();
        close_member_account(db, member);
        transaction.commit();
    }

    // Steered: the deletion has happened, but its answer fails or comes too late.
    if (take_steer(db, Steer::kDeletionFails)) {
        return fail(kInternal, "the deletion could not be answered");
    }
    auto result = ok({{"deleted", 1}, {"member_id", std::to_string(member)}});
    if (const auto delay = take_steer(db, Steer::kDeletionLate)) {
        result.answer_delay_ms = static_cast<int>(*delay);
    }
    return result;
}

// Anyone may ask; a wrong nonce, another member's nonce, a member who was never deleted and a
// member who does not exist all get the same {deleted: 0}.
MethodResult deletion_status(CallContext& context) {
    const auto id_text = context.params.get_trimmed("member_id");
    if (!id_text) return missing_parameter("member_id");
    const auto member = whole_number(*id_text);
    if (!member) return fail(kBadRequest, "invalid member_id: " + *id_text);
    const auto nonce = read_nonce(context.params);
    if (nonce.failure) return *nonce.failure;

    const bool recorded = context.db
                              .prepare(
                                  "SELECT 1 FROM account_deletions"
                                  " WHERE member_id = ? AND nonce_hash = ?",
                                  *member, sha256_hex(nonce.nonce))
                              .step();
    // The service answers a confirmation as text.
    return ok({{"deleted", recorded ? nlohmann::json("1") : nlohmann::json(0)}});
}

}  // namespace

void add_deletion_methods(MethodRegistry& registry) {
    registry.add("desktop_auth", "delete_account", Access::kMember, delete_account);
    registry.add("desktop_auth", "deletion_status", Access::kAnyone, deletion_status);
}

}  // namespace sandbox::settings
