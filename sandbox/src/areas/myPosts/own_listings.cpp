// member_personal_store/used_list, update_trade_status, bump_items, edit_items_basic and
// delete_items: a member's own listings, straight on the market's rows.
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "areas/market/listings.h"
#include "areas/myPosts/myPosts_area.h"
#include "areas/publish/texts.h"
#include "areas/regions/regions.h"
#include "core/call_values.h"

namespace sandbox::my_posts {

namespace {

using nlohmann::json;

constexpr std::size_t kMaxTitleCharacters = 120;
constexpr std::size_t kMaxBodyCharacters = 5000;
// In fen this is 10,000,000,000, which is well within what a double holds exactly and an int64 can
// store, so the conversion in price_in_fen cannot overflow.
constexpr double kMaxPriceYuan = 100'000'000.0;

// The listing's common id as the market's records give it ("" on some).
std::string common_id_of(std::int64_t id) { return std::to_string(500000 + id); }

// The member's listing named by items_id (and items_commonid when given), or the failure.
struct OwnListing {
    // Set exactly when failure is not, so handlers may dereference it once they have checked
    // failure.
    std::optional<market::Listing> listing;
    std::optional<MethodResult> failure;
};

// Loads the listing and checks, in this order, that the id is readable, that the listing exists,
// that the member sells it and that the common id fits. The writes below filter by id alone, so
// each handler must start here.
OwnListing read_own_listing(CallContext& context) {
    const auto id = read_id(context.params, "items_id");
    if (id.failure) return {std::nullopt, id.failure};
    auto listing = market::find_listing(context.db, id.id);
    if (!listing) return {std::nullopt, fail(kNotFound, "the listing does not exist")};
    if (listing->seller_id != context.member_id) {
        return {std::nullopt, fail(kForbidden, "the listing is not the member's")};
    }
    const auto common = context.params.get_trimmed("items_commonid");
    // The common id is optional, but one that is given must match: listing 42 goes with "500042".
    if (common && *common != common_id_of(id.id)) {
        return {std::nullopt, fail(kBadRequest, "items_commonid does not match items_id")};
    }
    return {std::move(listing), std::nullopt};
}

// The list record with the body the edit form offers; every fourth listing of a member under
// the alternative names.
json own_record(const market::Listing& listing, const std::string& origin) {
    // Starts from the market's own list record, so a change to that record shows here as well.
    json record = market::list_record(listing, origin);
    record["items_body"] = listing.body;
    // Listings 40, 80 and 120 get the alternative names, while 41 keeps the usual ones.
    if (listing.id % 40 == 0) {
        const std::pair<const char*, const char*> renames[] = {
            {"items_id", "id"},
            {"items_commonid", "common_id"},
            {"items_name", "title"},
            {"items_price", "price"},
            {"items_body", "body"},
            {"personal_region_text", "region_text"},
            {"personal_trade_status", "trade_status"},
            {"sort_time", "personal_bump_time"},
        };
        for (const auto& [from, to] : renames) {
            // Without this check, record[from] would create the missing key with a null value, and
            // the null would then go out under the new name.
            if (!record.contains(from)) continue;
            record[to] = record[from];
            record.erase(from);
        }
    }
    return record;
}

// items_list as an object keyed by id.
MethodResult used_list(CallContext& context) {
    json items = json::object();
    // Filters by seller alone, so neither the status nor a page size narrows the list.
    auto rows = context.db.prepare(
        "SELECT id FROM market_listings WHERE seller_id = ? ORDER BY sorted_at DESC, id DESC",
        context.member_id);
    std::vector<std::int64_t> ids;
    while (rows.step()) ids.push_back(rows.int64(0));
    // The ids are read in full first, then each listing is loaded through market::find_listing. An
    // id it finds nothing for is skipped.
    for (const auto id : ids) {
        const auto listing = market::find_listing(context.db, id);
        if (listing) items[std::to_string(id)] = own_record(*listing, context.origin);
    }
    return ok({{"items_list", items}});
}

// The comparison is exact, so "Sold" is not a known status.
bool is_trade_status(const std::string& code) {
    for (const char* known : {"available", "reserved", "paused", "completed", "sold"}) {
        if (code == known) return true;
    }
    return false;
}

// Any known status may follow any other. Setting "available" again is what makes a paused or
// reserved listing fit for bump_items.
MethodResult update_trade_status(CallContext& context) {
    const auto own = read_own_listing(context);
    if (own.failure) return *own.failure;
    const auto status = context.params.get_trimmed("trade_status");
    if (!status) return missing_parameter("trade_status");
    // Checked before the UPDATE, so a code outside the list never reaches the row through this
    // method.
    if (!is_trade_status(*status)) return fail(kBadRequest, "unknown trade_status: " + *status);
    context.db
        .prepare("UPDATE market_listings SET status = ? WHERE id = ?", *status, own.listing->id)
        .run();
    return ok({{"items_id", own.listing->id}, {"trade_status", *status}});
}

MethodResult bump_items(CallContext& context) {
    const auto own = read_own_listing(context);
    if (own.failure) return *own.failure;
    // Comes before the waiting time, so a sold listing is told about its status and not to try
    // again later.
    if (own.listing->status != "available") {
        return fail(kBadRequest, "only a listing on sale can be bumped");
    }
    const auto now = context.now_ms / 1000;
    // sorted_at doubles as the last bump time. With 1000000 the next bump is allowed from 1014400,
    // four hours later: 1014399 is refused and 1014400 passes.
    const auto next = own.listing->sorted_at + kBumpIntervalS;
    if (now < next) {
        return fail(kTooManyRequests, "bump again from " + std::to_string(next));
    }
    context.db
        .prepare("UPDATE market_listings SET sorted_at = ? WHERE id = ?", now, own.listing->id)
        .run();
    return ok({{"items_id", own.listing->id}, {"sort_time", now}});
}

// Yuan, at least 0, in whole fen; nullopt for anything else.
std::optional<std::int64_t> price_in_fen(const std::string& text) {
    char* end = nullptr;
    const double yuan = std::strtod(text.c_str(), &end);
    // Each condition catches something strtod lets through: no number at all, text after the
    // number such as "12元", and "inf" or "nan", which it reads as numbers.
    if (end == text.c_str() || *end != '\0' || !std::isfinite(yuan) || yuan < 0 ||
        yuan > kMaxPriceYuan) {
        return std::nullopt;
    }
    // Rounding matters because 19.99 * 100 comes out slightly below 1999 in a double; cutting off
    // the fraction would store 1998 fen.
    return static_cast<std::int64_t>(std::llround(yuan * 100));
}

// Maps the script found in a text to the code kept in the listing's lang column. Whatever is
// neither Korean nor both is stored as "zh".
std::string language_of(const std::string& text) {
    switch (publish::script_of(text)) {
        case publish::Script::kKorean:
            return "ko";
        case publish::Script::kBoth:
            return "both";
        default:
            return "zh";
    }
}

// Replaces title, body, price and place in one UPDATE after all of them have been read and
// checked, so a refused edit changes nothing. Every field is needed on each call; there is no
// partial edit.
MethodResult edit_items_basic(CallContext& context) {
    const auto own = read_own_listing(context);
    if (own.failure) return *own.failure;
    const auto& params = context.params;
    auto title = read_text(params, "title", kMaxTitleCharacters);
    if (title.failure) return *title.failure;
    auto body = read_text(params, "body", kMaxBodyCharacters);
    if (body.failure) return *body.failure;
    const auto price_text = params.get_trimmed("price");
    if (!price_text) return missing_parameter("price");
    const auto price = price_in_fen(*price_text);
    if (!price) return fail(kBadRequest, "invalid price: " + *price_text);
    // The place is looked up among the regions, and its error text goes back to the member as it
    // is.
    const auto place = regions::read_place(context.db, params);
    if (!place.place) return fail(kBadRequest, place.error);

    // The language is worked out anew from title and body together, so a Korean body under a
    // Chinese title is taken into account. status and sorted_at are left alone, so an edit neither
    // reopens a listing nor moves it up.
    context.db
        .prepare(
            "UPDATE market_listings SET title = ?, body = ?, price = ?, place = ?, lang = ?"
            " WHERE id = ?",
            title.text, body.text, *price, place.place->local_name(),
            language_of(title.text + " " + body.text), own.listing->id)
        .run();
    return ok({{"items_id", own.listing->id}});
}

// Deletes the market's row whatever its status. The id in the answer comes from the listing loaded
// beforehand.
MethodResult delete_items(CallContext& context) {
    const auto own = read_own_listing(context);
    if (own.failure) return *own.failure;
    context.db.prepare("DELETE FROM market_listings WHERE id = ?", own.listing->id).run();
    return ok({{"items_id", own.listing->id}});
}

}  // namespace

// Handlers take the seller from context.member_id, so they are registered for members.
void add_own_listing_methods(MethodRegistry& registry) {
    registry.add("member_personal_store", "used_list", Access::kMember, used_list);
    registry.add("member_personal_store", "update_trade_status", Access::kMember,
                 update_trade_status);
    registry.add("member_personal_store", "bump_items", Access::kMember, bump_items);
    registry.add("member_personal_store", "edit_items_basic", Access::kMember, edit_items_basic);
    registry.add("member_personal_store", "delete_items", Access::kMember, delete_items);
}

}  // namespace sandbox::my_posts
