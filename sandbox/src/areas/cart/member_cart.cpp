// member_cart/cart_list, cart_add, cart_edit_quantity and cart_del: the signed-in member's
// cart. The list groups the lines by store; a line's quantity never goes above the product's
// stock, and a request for more is refused with an envelope error that changes nothing.
#include <map>

#include "areas/auth/members.h"
#include "areas/cart/cart_area.h"
#include "areas/cart/cart_lines.h"
#include "areas/mall/products.h"
#include "core/call_values.h"

namespace sandbox::cart {

namespace {

using mall::Product;
using nlohmann::json;

constexpr std::int64_t kMaxQuantity = 99999;

// A whole number parameter, or the failure to answer with.
struct Number {
    std::int64_t value = 0;
    std::optional<MethodResult> failure;
};

Number read_id(const Params& params, const char* name) {
    const auto text = params.get_trimmed(name);
    if (!text) return {0, missing_parameter(name)};
    const auto id = whole_number(*text);
    if (!id) return {0, fail(kBadRequest, std::string("invalid ") + name + ": " + *text)};
    return {*id, std::nullopt};
}

// A quantity from 1 up; `fallback` when the parameter is absent (0: required).
Number read_quantity(const Params& params, std::int64_t fallback) {
    const auto text = params.get_trimmed("quantity");
    if (!text) {
        if (fallback > 0) return {fallback, std::nullopt};
        return {0, missing_parameter("quantity")};
    }
    const auto quantity = whole_number(*text);
    if (!quantity || *quantity < 1 || *quantity > kMaxQuantity) {
        return {0, fail(kBadRequest, "invalid quantity: " + *text)};
    }
    return {*quantity, std::nullopt};
}

// The refusal of a quantity the stock cannot meet; nullopt when it can.
std::optional<MethodResult> beyond_stock(const Product& product, std::int64_t quantity) {
    if (product.stock < 1) return fail(kBadRequest, "the product is sold out");
    if (quantity > product.stock) {
        return fail(kBadRequest, "only " + std::to_string(product.stock) + " left in stock");
    }
    return std::nullopt;
}

std::int64_t cart_count(Db& db, std::int64_t member_id) {
    auto row = db.prepare("SELECT coalesce(sum(quantity), 0) FROM cart_lines WHERE member_id = ?",
                          member_id);
    row.step();
    return row.int64(0);
}

// One line of a store group, in one of three forms: numbers as numbers or as text, the price
// with thousands commas, the quantity as items_num or quantity, the picture as items_image_url
// (large) or items_image (small).
json line_record(const Line& line, const Product& product, const std::string& origin) {
    const bool has_photo = !product.photos.empty();
    json record;
    switch (line.id % 3) {
        case 0:
            record = {
                {"cart_id", line.id},          {"items_id", product.id},
                {"items_name", product.name},  {"items_price", mall::yuan_number(product.price)},
                {"items_num", line.quantity},  {"items_storage", product.stock},
                {"store_id", product.store_id}};
            if (has_photo) record["items_image_url"] = mall::photo_url(origin, product.photos[0]);
            break;
        case 1:
            record = {{"cart_id", std::to_string(line.id)},
                      {"items_id", std::to_string(product.id)},
                      {"items_name", product.name},
                      {"items_price", mall::yuan_text(product.price)},
                      {"quantity", std::to_string(line.quantity)}};
            if (has_photo) {
                record["items_image"] = mall::thumbnail_url(origin, product.photos[0]);
            }
            break;
        default:
            record = {{"cart_id", line.id},
                      {"items_id", std::to_string(product.id)},
                      {"items_name", product.name},
                      {"items_price", mall::yuan_text(product.price)},
                      {"items_num", std::to_string(line.quantity)}};
            if (has_photo) {
                record["items_image_url"] = mall::photo_url(origin, product.photos[0]);
                record["items_image"] = mall::thumbnail_url(origin, product.photos[0]);
            }
            break;
    }
    return record;
}

// Store groups in the order of their oldest line; lines oldest first.
MethodResult cart_list(CallContext& context) {
    json groups = json::array();
    std::map<std::int64_t, std::size_t> group_of_store;
    for (const auto& line : member_lines(context.db, context.member_id)) {
        const auto product = mall::find_product(context.db, line.product_id);
        if (!product) continue;
        auto at = group_of_store.find(product->store_id);
        if (at == group_of_store.end()) {
            const auto id = product->store_id;
            groups.push_back({{"store_id", id % 2 ? json(id) : json(std::to_string(id))},
                              {"store_name", product->store_name},
                              {"items", json::array()}});
            at = group_of_store.emplace(id, groups.size() - 1).first;
        }
        groups[at->second]["items"].push_back(line_record(line, *product, context.origin));
    }
    // An empty cart still comes with one group, of no store, whose items are an empty object
    // rather than a list.
    if (groups.empty()) {
        groups.push_back({{"store_id", "0"}, {"store_name", ""}, {"items", json::object()}});
    }
    return ok({{"cart_list", groups}});
}

// Adding a product already in the cart adds to its line.
MethodResult cart_add(CallContext& context) {
    const auto id = read_id(context.params, "items_id");
    if (id.failure) return *id.failure;
    const auto quantity = read_quantity(context.params, 1);
    if (quantity.failure) return *quantity.failure;
    const auto product = mall::find_product(context.db, id.value);
    if (!product) return fail(kNotFound, "the product does not exist");

    const auto member_id = context.member_id;
    const auto existing = line_of_product(context.db, member_id, product->id);
    const auto wanted = quantity.value + (existing ? existing->quantity : 0);
    if (auto refusal = beyond_stock(*product, wanted)) return *refusal;

    const auto line =
        add_to_line(context.db, member_id, product->id, quantity.value, context.now_ms / 1000);
    return ok({{"cart_id", line.id},
               {"quantity", line.quantity},
               {"cart_count", cart_count(context.db, member_id)}});
}

MethodResult cart_edit_quantity(CallContext& context) {
    const auto id = read_id(context.params, "cart_id");
    if (id.failure) return *id.failure;
    const auto quantity = read_quantity(context.params, 0);
    if (quantity.failure) return *quantity.failure;
    const auto member_id = context.member_id;
    const auto line = find_line(context.db, member_id, id.value);
    if (!line) return fail(kNotFound, "the cart line does not exist");
    const auto product = mall::find_product(context.db, line->product_id);
    if (!product) return fail(kNotFound, "the product does not exist");
    if (auto refusal = beyond_stock(*product, quantity.value)) return *refusal;

    set_quantity(context.db, line->id, quantity.value);
    return ok({{"cart_id", line->id},
               {"quantity", quantity.value},
               {"cart_count", cart_count(context.db, member_id)}});
}

MethodResult cart_del(CallContext& context) {
    const auto id = read_id(context.params, "cart_id");
    if (id.failure) return *id.failure;
    const auto member_id = context.member_id;
    if (!find_line(context.db, member_id, id.value)) {
        return fail(kNotFound, "the cart line does not exist");
    }

    remove_lines(context.db, member_id, {id.value});
    return ok({{"cart_id", id.value}, {"cart_count", cart_count(context.db, member_id)}});
}

}  // namespace

void add_member_cart_methods(MethodRegistry& registry) {
    registry.add("member_cart", "cart_list", Access::kMember, cart_list);
    registry.add("member_cart", "cart_add", Access::kMember, cart_add);
    registry.add("member_cart", "cart_edit_quantity", Access::kMember, cart_edit_quantity);
    registry.add("member_cart", "cart_del", Access::kMember, cart_del);
}

}  // namespace sandbox::cart
