// member_personal_store/publish_meta, image_upload and publish_items: a member lists something
// second-hand. The category is chosen level by level down to a leaf of the tree whose roots are
// the market's categories; the listing is filed under its root, so the market's lists and its
// category filter show it at once.
#include <nlohmann/json.hpp>

#include "areas/auth/members.h"
#include "areas/market/listings.h"
#include "areas/publish/publish_area.h"
#include "areas/publish/texts.h"
#include "areas/publish/uploads.h"
#include "areas/regions/regions.h"
#include "core/call_values.h"

namespace sandbox::publish {

namespace {

using nlohmann::json;

constexpr std::size_t kMaxTitleCharacters = 120;
constexpr std::size_t kMaxBodyCharacters = 5000;
constexpr std::int64_t kMaxPriceFen = 100'000'000LL * 100;

bool has_children(Db& db, std::int64_t id) {
    return db.prepare("SELECT 1 FROM publish_categories WHERE parent_id = ?", id).step();
}

bool is_market_category(Db& db, std::int64_t id) {
    return db.prepare("SELECT 1 FROM market_categories WHERE id = ?", id).step();
}

// The parent of a category of the lower levels; nullopt for a market category or an unknown id.
std::optional<std::int64_t> parent_of(Db& db, std::int64_t id) {
    auto row = db.prepare("SELECT parent_id FROM publish_categories WHERE id = ?", id);
    if (!row.step()) return std::nullopt;
    return row.int64(0);
}

// Both names in one text, "数码产品|디지털기기", as the service keeps them.
std::string bilingual(const std::string& zh, const std::string& ko) { return zh + "|" + ko; }

// The top level: a list with numeric ids.
json top_level(Db& db) {
    json level = json::array();
    auto rows = db.prepare("SELECT id, name_zh, name_ko FROM market_categories ORDER BY id");
    while (rows.step()) {
        const auto id = rows.int64(0);
        level.push_back({{"gc_id", id},
                         {"gc_parent_id", 0},
                         {"gc_name", bilingual(rows.text(1), rows.text(2))},
                         {"have_child", has_children(db, id) ? 1 : 0}});
    }
    return level;
}

// A lower level: an object keyed by id, numbers as text, and on every other entry the names
// only under gc_name_raw.
json lower_level(Db& db, std::int64_t parent_id) {
    json level = json::object();
    auto rows = db.prepare(
        "SELECT id, name_zh, name_ko FROM publish_categories WHERE parent_id = ? ORDER BY id",
        parent_id);
    while (rows.step()) {
        const auto id = rows.int64(0);
        json entry{{"gc_id", std::to_string(id)},
                   {"gc_parent_id", std::to_string(parent_id)},
                   {"have_child", has_children(db, id) ? "1" : "0"}};
        entry[id % 2 ? "gc_name" : "gc_name_raw"] = bilingual(rows.text(1), rows.text(2));
        level[std::to_string(id)] = entry;
    }
    return level;
}

MethodResult publish_meta(CallContext& context) {
    const auto parent_text = context.params.get_trimmed("parent_id");
    if (!parent_text || *parent_text == "0") return ok({{"category_list", top_level(context.db)}});

    const auto parent = whole_number(*parent_text);
    if (!parent || (!is_market_category(context.db, *parent) && !parent_of(context.db, *parent))) {
        return fail(kNotFound, "unknown category: " + *parent_text);
    }
    return ok({{"category_list", lower_level(context.db, *parent)}});
}

MethodResult image_upload(CallContext& context) {
    auto upload = store_upload(context, "used");
    if (upload.failure) return *upload.failure;
    return upload_answer(context, upload, "used", {"image_name", "file_id"}, "image_url");
}

// Yuan with at most two decimals ("12.5", "0", "1280.00") in fen; nullopt for anything else,
// negative prices included.
std::optional<std::int64_t> price_in_fen(const std::string& text) {
    const auto point = text.find('.');
    const auto whole = whole_number(text.substr(0, point));
    if (!whole) return std::nullopt;
    std::int64_t fen = *whole * 100;
    if (point != std::string::npos) {
        const auto fraction = text.substr(point + 1);
        if (fraction.empty() || fraction.size() > 2 || !whole_number(fraction)) return std::nullopt;
        fen += std::stoll(fraction) * (fraction.size() == 1 ? 10 : 1);
    }
    if (fen > kMaxPriceFen) return std::nullopt;
    return fen;
}

// The market category of a leaf of the tree; nullopt when `id` is no leaf.
std::optional<std::int64_t> root_of_leaf(Db& db, std::int64_t id) {
    auto parent = parent_of(db, id);
    if (!parent || has_children(db, id)) return std::nullopt;
    while (auto above = parent_of(db, *parent)) parent = above;
    return parent;
}

std::string market_language(Script script) {
    switch (script) {
        case Script::kKorean:
            return "ko";
        case Script::kBoth:
            return "both";
        default:
            return "zh";
    }
}

MethodResult publish_items(CallContext& context) {
    const auto& params = context.params;

    auto title = read_text(params, "title", kMaxTitleCharacters);
    if (title.failure) return *title.failure;
    auto body = read_text(params, "body", kMaxBodyCharacters);
    if (body.failure) return *body.failure;

    const auto price_text = params.get_trimmed("price");
    if (!price_text) return missing_parameter("price");
    const auto price = price_in_fen(*price_text);
    if (!price) return fail(kBadRequest, "invalid price: " + *price_text);

    const auto category_text = params.get_trimmed("cate_id");
    if (!category_text) return missing_parameter("cate_id");
    const auto category_id = whole_number(*category_text);
    const auto root = category_id ? root_of_leaf(context.db, *category_id) : std::nullopt;
    if (!root) return fail(kBadRequest, "cate_id must be a category without subcategories");

    const auto place = regions::read_place(context.db, params);
    if (!place.place) return fail(kBadRequest, place.error);

    const auto images = read_upload_paths(context, context.member_id, "image_names");
    if (!images.error.empty()) return fail(kBadRequest, images.error);

    market::NewMemberListing listing;
    listing.category_id = *root;
    listing.lang = market_language(script_of(title.text + " " + body.text));
    listing.title = title.text;
    listing.body = body.text;
    listing.place = place.place->local_name();
    listing.seller_id = context.member_id;
    listing.price = *price;
    listing.pictures = images.paths;
    listing.now_s = context.now_ms / 1000;
    const auto id = market::add_member_listing(context.db, listing);
    return ok({{"items_id", id}, {"items_commonid", std::to_string(500000 + id)}});
}

}  // namespace

void add_personal_store_methods(MethodRegistry& registry) {
    registry.add("member_personal_store", "publish_meta", Access::kMember, publish_meta);
    registry.add("member_personal_store", "image_upload", Access::kMember, image_upload);
    registry.add("member_personal_store", "publish_items", Access::kMember, publish_items);
}

}  // namespace sandbox::publish
