// member_favorites/favorites_check, favorites_add, favorites_del and favorites_list: a member's
// favourite listings and, in the list and its removal, the mall products the member keeps as
// well. A favourite is known by its listing's (or product's) id, which is also its fav_id; a
// listing and a product may share that id.
#include "areas/mall/favorites.h"

#include <ctime>

#include "areas/auth/members.h"
#include "areas/mall/products.h"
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

// Removing a favourite the member does not keep changes nothing. The call names no kind, only
// the id (fav_id, the client may repeat it as items_id): a listing and a mall product with that
// id are both the member's favourites under it, so both are removed. An id that is neither a
// listing nor a product is not found.
MethodResult favorites_del(CallContext& context) {
    const auto text = context.params.get_trimmed("fav_id");
    if (!text) return missing_parameter("fav_id");
    const auto id = whole_number(*text);
    if (!id) return fail(kBadRequest, "invalid fav_id: " + *text);
    const bool listing = find_listing(context.db, *id).has_value();
    const bool product = mall::find_product(context.db, *id).has_value();
    if (!listing && !product) return fail(kNotFound, "the favourite does not exist");

    if (listing) {
        context.db
            .prepare("DELETE FROM market_favorites WHERE listing_id = ? AND member_id = ?", *id,
                     context.member_id)
            .run();
    }
    mall::remove_favorite(context.db, context.member_id, *id);
    json answer = {{"fav_id", std::to_string(*id)}};
    if (listing) answer["favorite_count"] = favorite_count(context.db, *id);
    return ok(answer);
}

constexpr PagingRule kListPaging{.default_size = 20, .max_size = 50};

// The day the favourite was kept, as the service writes it, in the region's time (UTC+8).
std::string day_text(std::int64_t unix_seconds) {
    const std::time_t local = static_cast<std::time_t>(unix_seconds + 8 * 3600);
    std::tm parts{};
    gmtime_r(&local, &parts);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

// A kept listing: favorite_scope "used", its place as the subtitle. Odd ids leave out items_id
// and send the price as text under items_price; even ids send the raw number.
json listing_favorite(const Listing& listing, std::int64_t kept_at, const std::string& origin) {
    const auto id = std::to_string(listing.id);
    json record = {{"fav_id", id},
                   {"favorite_scope", "used"},
                   {"items_name", listing.title},
                   {"personal_region_text", listing.place},
                   {"fav_time_text", day_text(kept_at)}};
    const auto picture =
        listing.pictures.empty()
            ? std::string()
            : public_url(origin, "/sandbox/files/" + listing.pictures.front().path);
    if (listing.id % 2) {
        record["items_image"] = picture;
        record["items_price"] = mall::yuan_text(listing.price);
    } else {
        record["items_id"] = listing.id;
        record["items_image_url"] = picture;
        record["items_price_raw"] = mall::yuan_number(listing.price);
    }
    return record;
}

// A kept mall product: no favorite_scope or "goods", its store (or nothing) as the subtitle.
json product_favorite(const mall::Product& product, std::int64_t kept_at,
                      const std::string& origin) {
    json record = {{"fav_id", product.id},
                   {"items_id", std::to_string(product.id)},
                   {"items_name", product.name},
                   {"fav_time_text", day_text(kept_at)}};
    const auto picture =
        product.photos.empty() ? std::string() : mall::photo_url(origin, product.photos.front());
    if (product.id % 2) {
        record["favorite_scope"] = "goods";
        record["store_name"] = product.store_name;
        record["items_image_url"] = picture;
        record["items_price"] = mall::yuan_text(product.price);
    } else {
        record["store_name"] = "";
        record["items_image"] = picture;
        record["items_price_raw"] = mall::yuan_number(product.price);
    }
    return record;
}

// Every favourite of the member, listings and mall products together, newest kept first.
MethodResult favorites_list(CallContext& context) {
    PageRequest page;
    if (auto error = read_page(context.params, kListPaging, page)) return fail(kBadRequest, *error);

    auto count = context.db.prepare(
        "SELECT (SELECT count(*) FROM market_favorites WHERE member_id = ?1)"
        " + (SELECT count(*) FROM mall_favorites WHERE member_id = ?1)",
        context.member_id);
    count.step();
    const auto total = count.int64(0);

    auto rows = context.db.prepare(
        "SELECT 'used', listing_id, created_at FROM market_favorites WHERE member_id = ?1"
        " UNION ALL SELECT 'product', product_id, created_at FROM mall_favorites"
        " WHERE member_id = ?1 ORDER BY 3 DESC, 2 DESC, 1 LIMIT ?2 OFFSET ?3",
        context.member_id, page.size, page.offset());
    json list = json::array();
    while (rows.step()) {
        const auto id = rows.int64(1);
        const auto kept_at = rows.int64(2);
        if (rows.text(0) == "used") {
            if (const auto listing = find_listing(context.db, id))
                list.push_back(listing_favorite(*listing, kept_at, context.origin));
        } else if (const auto product = mall::find_product(context.db, id)) {
            list.push_back(product_favorite(*product, kept_at, context.origin));
        }
    }
    return ok_page_of({{"favorites_list", list}}, page, total);
}

}  // namespace

void add_favorite_methods(MethodRegistry& registry) {
    registry.add("member_favorites", "favorites_check", Access::kMember, favorites_check);
    registry.add("member_favorites", "favorites_add", Access::kMember, favorites_add);
    registry.add("member_favorites", "favorites_del", Access::kMember, favorites_del);
    registry.add("member_favorites", "favorites_list", Access::kMember, favorites_list);
}

}  // namespace sandbox::market
