// member_favorites/favorites_check, favorites_add and favorites_del: a member's favourite
// listings. A favourite is known by its listing's id, which is also its fav_id.
#include "areas/auth/members.h"
#include "areas/market/listings.h"
#include "areas/market/market_area.h"
#include "core/call_values.h"

namespace sandbox::market {

namespace {

using nlohmann::json;

constexpr std::size_t kMaxCheckedIds = 200;

// The listing named by parameter `name`, or the failure to answer with.
struct Target {
    std::int64_t id = 0;
    std::optional<MethodResult> failure;
};

Target read_listing(CallContext& context, const char* name) {
    const auto text = context.params.get_trimmed(name);
    if (!text) return {0, missing_parameter(name)};
    const auto id = whole_number(*text);
    if (!id) return {0, fail(kBadRequest, std::string("invalid ") + name + ": " + *text)};
    if (!find_listing(context.db, *id)) return {0, fail(kNotFound, "the listing does not exist")};
    return {*id, std::nullopt};
}

// items_ids "3,17,42": which of them the member keeps as favourites, ids as text.
MethodResult favorites_check(CallContext& context) {
    const auto ids = context.params.get_trimmed("items_ids");
    if (!ids) return missing_parameter("items_ids");

    std::vector<std::int64_t> asked;
    std::size_t start = 0;
    while (start <= ids->size()) {
        auto end = ids->find(',', start);
        if (end == std::string::npos) end = ids->size();
        const auto text = ids->substr(start, end - start);
        const auto id = whole_number(text);
        if (!id) return fail(kBadRequest, "invalid id in items_ids: " + text);
        asked.push_back(*id);
        start = end + 1;
    }
    if (asked.size() > kMaxCheckedIds) return fail(kBadRequest, "too many items_ids");

    json favorite_ids = json::array();
    for (const auto id : asked) {
        const bool kept = context.db
                              .prepare(
                                  "SELECT 1 FROM market_favorites WHERE listing_id = ?"
                                  " AND member_id = ?",
                                  id, context.member_id)
                              .step();
        // Ids as numbers or as text, both in one answer.
        if (kept) favorite_ids.push_back(id % 2 ? json(std::to_string(id)) : json(id));
    }
    return ok({{"favorite_ids", favorite_ids}});
}

std::int64_t favorite_count(Db& db, std::int64_t id) { return find_listing(db, id)->favorites; }

// Adding a favourite the member already keeps changes nothing.
MethodResult favorites_add(CallContext& context) {
    const auto target = read_listing(context, "items_id");
    if (target.failure) return *target.failure;

    context.db
        .prepare(
            "INSERT OR IGNORE INTO market_favorites (listing_id, member_id, created_at)"
            " VALUES (?, ?, ?)",
            target.id, context.member_id, context.now_ms / 1000)
        .run();
    return ok({{"fav_id", std::to_string(target.id)},
               {"favorite_count", favorite_count(context.db, target.id)}});
}

// Removing a favourite the member does not keep changes nothing.
MethodResult favorites_del(CallContext& context) {
    const auto target = read_listing(context, "fav_id");
    if (target.failure) return *target.failure;

    context.db
        .prepare("DELETE FROM market_favorites WHERE listing_id = ? AND member_id = ?", target.id,
                 context.member_id)
        .run();
    return ok({{"fav_id", std::to_string(target.id)},
               {"favorite_count", favorite_count(context.db, target.id)}});
}

}  // namespace

void add_favorite_methods(MethodRegistry& registry) {
    registry.add("member_favorites", "favorites_check", Access::kMember, favorites_check);
    registry.add("member_favorites", "favorites_add", Access::kMember, favorites_add);
    registry.add("member_favorites", "favorites_del", Access::kMember, favorites_del);
}

}  // namespace sandbox::market
