// The member tools' development controls: the card printer, which issues recharge cards, and
// the other side of a friendship, which sends, accepts, removes or blocks as that member would.
#include "areas/memberTools/friends.h"
#include "areas/memberTools/funds.h"
#include "areas/memberTools/memberTools_area.h"

namespace sandbox::member_tools {

namespace {

constexpr std::int64_t kDefaultCardAmount = 10000;  // fen

// POST /sandbox/funds/recharge-card {amount?}: a new card worth `amount` fen (100 yuan when
// not given) that can be redeemed once; answers {number, amount}.
ControlReply issue_card(Db& db, const ControlRequest& request) {
    auto amount = kDefaultCardAmount;
    if (request.body.contains("amount")) {
        const auto given = request.integer_field("amount");
        if (!given || *given < 1) return control_error(400, "amount (fen, from 1) is invalid");
        amount = *given;
    }
    const auto number = issue_recharge_card(db, amount, request.now_ms / 1000);
    return control_ok({{"number", number}, {"amount", amount}});
}

// POST /sandbox/friends/relation {member_id, other_id, step}: member_id takes the step towards
// other_id ("request", "accept", "block" or "remove"); answers both sides' relations after it.
ControlReply friend_step(Db& db, const ControlRequest& request) {
    const auto member_id = request.integer_field("member_id");
    const auto other_id = request.integer_field("other_id");
    const auto step_name = request.text_field("step");
    if (!member_id || !other_id || !step_name) {
        return control_error(400, "member_id and other_id (numbers) and step (text) are required");
    }
    FriendStep step;
    if (*step_name == "request") {
        step = FriendStep::kRequest;
    } else if (*step_name == "accept") {
        step = FriendStep::kAccept;
    } else if (*step_name == "block") {
        step = FriendStep::kBlock;
    } else if (*step_name == "remove") {
        step = FriendStep::kRemove;
    } else {
        return control_error(400, "step must be request, accept, block or remove");
    }
    if (auto refusal =
            take_friend_step(db, *member_id, *other_id, step, "sandbox", request.now_ms / 1000)) {
        return control_error(refusal->code == kNotFound ? 404 : 409, refusal->text);
    }
    return control_ok({{"member_relation", relation_of(db, *member_id, *other_id)},
                       {"other_relation", relation_of(db, *other_id, *member_id)}});
}

}  // namespace

void add_controls(ControlRegistry& registry) {
    registry.post("funds/recharge-card", issue_card);
    registry.post("friends/relation", friend_step);
}

}  // namespace sandbox::member_tools
