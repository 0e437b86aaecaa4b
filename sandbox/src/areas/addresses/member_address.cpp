// member_address/address_list, address_add, address_default_set and address_del: a member's own
// delivery addresses. Every method is for members only and sees the caller's addresses only; an
// address of someone else is answered as one that does not exist.
#include <nlohmann/json.hpp>

#include "areas/addresses/addresses_area.h"
#include "areas/auth/members.h"
#include "areas/regions/regions.h"
#include "core/call_values.h"
#include "core/list_forms.h"

namespace sandbox::addresses {

namespace {

using nlohmann::json;

// The failure text in address_add spells out the 20, so the two change together.
constexpr std::int64_t kMaxAddresses = 20;
constexpr std::size_t kMaxNameCharacters = 50;
constexpr std::size_t kMaxAddressCharacters = 200;

// The default first, then the newest.
MethodResult address_list(CallContext& context) {
    json list = json::array();
    // The plain integer ids, in the same order as the list entries, whose own address_id may be
    // text by then.
    std::vector<std::int64_t> ids;
    auto rows = context.db.prepare(
        "SELECT id, true_name, mob_phone, tel_phone, area_id, city_id, area_info, address,"
        " zipcode, is_default FROM member_addresses WHERE member_id = ?"
        " ORDER BY is_default DESC, id DESC",
        context.member_id);
    while (rows.step()) {
        const auto id = rows.int64(0);
        ids.push_back(id);
        // Even ids carry their numbers as text, the way older records of the service do.
        const bool as_text = id % 2 == 0;
        // Applied to every id in the entry, so one record is wholly text or wholly numbers:
        // address 2 gives "2" and member "10001", address 3 gives 3 and 10001.
        auto number = [as_text](std::int64_t value) {
            return as_text ? json(std::to_string(value)) : json(value);
        };
        list.push_back(
            {{"address_id", number(id)},
             {"member_id", number(context.member_id)},
             {"true_name", rows.text(1)},
             {"mob_phone", rows.text(2)},
             {"tel_phone", rows.text(3)},
             {"area_id", number(rows.int64(4))},
             {"city_id", number(rows.int64(5))},
             {"area_info", rows.text(6)},
             {"address", rows.text(7)},
             {"zipcode", rows.text(8)},
             {"is_default", as_text ? json(rows.int64(9) ? "1" : "0") : json(rows.int64(9))}});
    }
    // A member without addresses gets no list at all.
    if (list.empty()) return ok(json::object());
    return ok({{"address_list", keyed_when_ascending(std::move(list), ids)}});
}

// Eleven characters that start with 1 and read as a whole number, such as 13800138000.
bool is_mobile_number(const std::string& text) {
    return text.size() == 11 && text[0] == '1' && whole_number(text).has_value();
}

// Looser than the mobile check: 5 to 20 characters out of digits, hyphen, space and plus.
// "0433-2512345" has 12 and passes; letters, as in an extension written "ext", do not.
bool is_phone_number(const std::string& text) {
    if (text.size() < 5 || text.size() > 20) return false;
    for (char c : text) {
        if (!(c >= '0' && c <= '9') && c != '-' && c != ' ' && c != '+') return false;
    }
    return true;
}

// "true"/"false" as the client sends it, 1/0 as forms of the service do.
std::optional<bool> read_flag(const Params& params, const char* name) {
    // An absent flag means false. The empty optional is kept for text that is none of the four
    // known forms, such as "yes", which address_add answers as a bad request.
    const auto text = params.get_trimmed(name);
    if (!text || *text == "false" || *text == "0") return false;
    if (*text == "true" || *text == "1") return true;
    return std::nullopt;
}

// Has to run before another row is made the default: the partial unique index
// member_addresses_one_default refuses a second row with is_default = 1 for the same member. Both
// callers run it in the same transaction as the write that follows.
void clear_default(Db& db, std::int64_t member_id) {
    db.prepare("UPDATE member_addresses SET is_default = 0 WHERE member_id = ?", member_id).run();
}

// Checks all its input before the first write and answers with the first failure it meets, so a
// refused call leaves the table and the current default as they were.
MethodResult address_add(CallContext& context) {
    const auto& params = context.params;
    const auto member_id = context.member_id;

    auto name = read_text(params, "true_name", kMaxNameCharacters);
    if (name.failure) return *name.failure;
    auto address = read_text(params, "address", kMaxAddressCharacters);
    if (address.failure) return *address.failure;

    const auto mobile = params.get_trimmed("mob_phone").value_or("");
    const auto landline = params.get_trimmed("tel_phone").value_or("");
    // Either number is enough. When both are missing, the failure names mob_phone.
    if (mobile.empty() && landline.empty()) return missing_parameter("mob_phone");
    if (!mobile.empty() && !is_mobile_number(mobile)) {
        return fail(kBadRequest, "mob_phone is not a mobile number: " + mobile);
    }
    if (!landline.empty() && !is_phone_number(landline)) {
        return fail(kBadRequest, "tel_phone is not a phone number: " + landline);
    }

    // The place supplies both area_id and city_id of the new row. For a city without districts the
    // two are the same, as in the seeded address with 1677 twice.
    const auto place = regions::read_place(context.db, params);
    if (!place.place) return fail(kBadRequest, place.error);
    // The path as the client wrote it; the sandbox's own when none came.
    auto area_info =
        params.get_trimmed("area_info").value_or("吉林 延边 " + place.place->local_name());

    const auto is_default = read_flag(params, "is_default");
    if (!is_default) return fail(kBadRequest, "is_default must be true or false");

    auto count =
        context.db.prepare("SELECT count(*) FROM member_addresses WHERE member_id = ?", member_id);
    count.step();
    // Counted before the insert: with 19 stored the twentieth is accepted, with 20 the call is
    // refused.
    if (count.int64(0) >= kMaxAddresses) {
        return fail(kBadRequest, "at most 20 addresses may be kept");
    }

    // Clearing the old default and inserting the new row are committed together, so a member does
    // not lose the default to an insert that fails.
    Transaction transaction(context.db);
    if (*is_default) clear_default(context.db, member_id);
    // An absent zipcode is stored as an empty text, since the column is NOT NULL. The creation
    // time is in milliseconds, like that of the seeded rows.
    context.db
        .prepare(
            "INSERT INTO member_addresses (member_id, true_name, mob_phone, tel_phone, area_id,"
            " city_id, area_info, address, zipcode, is_default, created_at)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            member_id, name.text, mobile, landline, place.place->area_id(), place.place->city.id,
            area_info, address.text, params.get_trimmed("zipcode").value_or(""),
            *is_default ? 1 : 0, context.now_ms)
        .run();
    // Read before anything else is inserted on this connection, which would replace the value.
    const auto id = context.db.last_insert_id();
    transaction.commit();
    return ok({{"address_id", id}});
}

// The caller's address named by `address_id`, or the failure to answer with.
struct OwnAddress {
    // Stays 0 when failure is set, so callers look at failure first.
    std::int64_t id = 0;
    std::optional<MethodResult> failure;
};

// Looks the id up together with the member, so a missing address and one of another member end in
// the same "does not exist" answer. The methods that change a row go through here before they
// write.
OwnAddress read_own_address(CallContext& context, std::int64_t member_id) {
    const auto text = context.params.get_trimmed("address_id");
    if (!text) return {0, missing_parameter("address_id")};
    const auto id = whole_number(*text);
    if (!id) return {0, fail(kBadRequest, "invalid address_id: " + *text)};
    const bool own = context.db
                         .prepare("SELECT 1 FROM member_addresses WHERE id = ? AND member_id = ?",
                                  *id, member_id)
                         .step();
    if (!own) return {0, fail(kNotFound, "the address does not exist")};
    return {*id, std::nullopt};
}

MethodResult address_default_set(CallContext& context) {
    const auto address = read_own_address(context, context.member_id);
    if (address.failure) return *address.failure;

    Transaction transaction(context.db);
    // The order matters because of the unique index: old default off, then new one on. Choosing
    // the address that is already the default clears it and sets it again, which ends in the same
    // state.
    clear_default(context.db, context.member_id);
    // The id alone is enough here, since read_own_address has matched it to the caller.
    context.db.prepare("UPDATE member_addresses SET is_default = 1 WHERE id = ?", address.id).run();
    transaction.commit();
    return ok("1");
}

// Deleting the default leaves the member without one: no other address is promoted.
MethodResult address_del(CallContext& context) {
    const auto address = read_own_address(context, context.member_id);
    if (address.failure) return *address.failure;
    context.db.prepare("DELETE FROM member_addresses WHERE id = ?", address.id).run();
    return ok("1");
}

}  // namespace

// Access::kMember makes the registry identify the caller before the method runs. The methods
// depend on that: they use context.member_id without checking it.
void add_address_methods(MethodRegistry& registry) {
    registry.add("member_address", "address_list", Access::kMember, address_list);
    registry.add("member_address", "address_add", Access::kMember, address_add);
    registry.add("member_address", "address_default_set", Access::kMember, address_default_set);
    registry.add("member_address", "address_del", Access::kMember, address_del);
}

}  // namespace sandbox::addresses
