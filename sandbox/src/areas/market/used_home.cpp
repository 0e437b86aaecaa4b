// used_home/index, used_home/items_list and used_home/items_detail: anyone may browse the
// market; a signed-in member no longer sees the listings of sellers they blocked.
#include <algorithm>

#include "areas/auth/members.h"
#include "areas/market/listings.h"
#include "areas/market/market_area.h"
#include "core/call_values.h"
#include "core/list_forms.h"

namespace sandbox::market {

namespace {

using nlohmann::json;

// Applies when the call names no page size.
constexpr PagingRule kPaging{.default_size = 30};

// Odd categories come with a numeric id, even ones with the id as text.
MethodResult category_index(CallContext& context) {
    const bool korean = wants_korean(context);
    json categories = json::array();
    auto rows =
        context.db.prepare("SELECT id, name_zh, name_ko FROM market_categories ORDER BY id");
    while (rows.step()) {
        const auto id = rows.int64(0);
        // Both branches are wrapped in json because the conditional operator needs one common
        // type. Category 1 gives 1, category 2 gives "2".
        categories.push_back({{"gc_id", id % 2 ? json(id) : json(std::to_string(id))},
                              {"gc_name", korean ? rows.text(2) : rows.text(1)}});
    }
    return ok({{"category_list", categories}});
}

// Fills `query` and returns nothing on success, or the text of the first error. After an error the
// query may be half filled, so items_list answers without using it.
std::optional<std::string> read_list_query(const Params& params, ListQuery& query) {
    if (auto error = read_page(params, kPaging, query.page)) return error;
    // Without gc_id there is no category filter. Any whole number passes, whether or not a
    // category has it, while other text is an error.
    if (const auto category = params.get_trimmed("gc_id")) {
        query.category_id = whole_number(*category);
        if (!query.category_id) return "invalid gc_id: " + *category;
    }
    query.keyword = params.get_trimmed("keyword");
    // Without a sort the query keeps the order that ListQuery starts with.
    if (const auto sort = params.get_trimmed("sort")) {
        if (*sort == "latest") {
            query.sort = Sort::kLatest;
        } else if (*sort == "price_asc") {
            query.sort = Sort::kPriceAsc;
        } else if (*sort == "price_desc") {
            query.sort = Sort::kPriceDesc;
        } else {
            return "unknown sort: " + *sort;
        }
    }
    // Checked but not stored, since it does not narrow the query.
    if (const auto scene = params.get_trimmed("sale_scene"); scene && *scene != "personal_used") {
        return "unknown sale_scene: " + *scene;
    }
    // Listings may be stored with the language "both", but that is not a value a caller can ask
    // for here.
    if (const auto lang = params.get_trimmed("content_lang")) {
        if (*lang != "zh" && *lang != "ko") return "content_lang must be zh or ko: " + *lang;
        query.content_lang = *lang;
    }
    // Completed trades are listed unless the caller asks to leave them out.
    if (const auto completed = params.get_trimmed("include_completed")) {
        // Anything but the two digits is refused, so a value such as "true" is not silently read
        // as 0.
        if (*completed != "0" && *completed != "1") return "include_completed must be 0 or 1";
        query.include_completed = *completed == "1";
    }
    return std::nullopt;
}

MethodResult items_list(CallContext& context) {
    ListQuery query;
    if (auto error = read_list_query(context.params, query)) return fail(kBadRequest, *error);

    // The viewer is passed along so that sellers this member blocked can be left out of the
    // result.
    const auto page = find_listings(context.db, query, viewer_id(context));
    json items = json::array();
    // Filled in step with `items`, one id for each record. keyed_when_ascending chooses the form
    // of the list from these ids, so the two must keep equal length and order.
    std::vector<std::int64_t> ids;
    for (const auto& listing : page.listings) {
        items.push_back(list_record(listing, context.origin));
        ids.push_back(listing.id);
    }
    return ok_page_of({{"items_list", keyed_when_ascending(std::move(items), ids)}}, query.page,
                      page.total);
}

MethodResult items_detail(CallContext& context) {
    const auto id_text = context.params.get_trimmed("items_id");
    if (!id_text) return missing_parameter("items_id");
    const auto id = whole_number(*id_text);
    if (!id) return fail(kBadRequest, "invalid items_id: " + *id_text);
    // Must come before the update and the second lookup: an unknown id ends here, and the
    // dereference below counts on the listing being there.
    if (!find_listing(context.db, *id)) return fail(kNotFound, "the listing does not exist");

    context.db.prepare("UPDATE market_listings SET views = views + 1 WHERE id = ?", *id).run();
    // Read again after the update, so the view count in the answer includes this visit.
    return ok(detail_answer(*find_listing(context.db, *id), context.origin));
}

}  // namespace

// Open to callers without a sign-in, so items_list takes the viewer from viewer_id instead of
// assuming a member.
void add_used_home_methods(MethodRegistry& registry) {
    registry.add("used_home", "index", Access::kAnyone, category_index);
    registry.add("used_home", "items_list", Access::kAnyone, items_list);
    registry.add("used_home", "items_detail", Access::kAnyone, items_detail);
}

}  // namespace sandbox::market
