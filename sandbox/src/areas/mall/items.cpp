// items/items_list and items/items_detail: anyone may browse the mall's goods, by category and
// keyword, a page at a time.
#include <algorithm>

#include "areas/mall/mall_area.h"
#include "areas/mall/products.h"
#include "core/call_values.h"
#include "core/list_forms.h"

namespace sandbox::mall {

namespace {

using nlohmann::json;

constexpr PagingRule kPaging{.default_size = 24};

// Fills `query` from the call's parameters and returns an error text, or nullopt when all of them
// could be read. After an error `query` may be half filled, so the caller must not search with it.
std::optional<std::string> read_query(const Params& params, ProductQuery& query) {
    if (auto error = read_page(params, kPaging, query.page)) return error;
    if (const auto category = params.get_trimmed("gc_id")) {
        query.category_id = whole_number(*category);
        // Without this check a malformed gc_id would leave category_id empty, which the product
        // filter takes as "every category".
        if (!query.category_id) return "invalid gc_id: " + *category;
    }
    query.keyword = params.get_trimmed("keyword");
    return std::nullopt;
}

MethodResult items_list(CallContext& context) {
    ProductQuery query;
    if (auto error = read_query(context.params, query)) return fail(kBadRequest, *error);

    const auto page = find_products(context.db, query);
    json items = json::array();
    // Collected in step with `items`, because the records themselves carry items_id as a number in
    // some forms and as text in others.
    std::vector<std::int64_t> ids;
    for (const auto& product : page.products) {
        items.push_back(list_record(product, context.origin));
        ids.push_back(product.id);
    }
    // The total counts all matches of the query, not just the records on this page.
    return ok_page_of({{"items_list", keyed_when_ascending(std::move(items), ids)}}, query.page,
                      page.total);
}

MethodResult items_detail(CallContext& context) {
    const auto id_text = context.params.get_trimmed("items_id");
    if (!id_text) return missing_parameter("items_id");
    const auto id = whole_number(*id_text);
    // A malformed id is a bad request, while a well-formed one without a row is answered as not
    // found.
    if (!id) return fail(kBadRequest, "invalid items_id: " + *id_text);
    const auto product = find_product(context.db, *id);
    if (!product) return fail(kNotFound, "the product does not exist");
    return ok(detail_answer(*product, context.origin));
}

}  // namespace

void add_items_methods(MethodRegistry& registry) {
    registry.add("items", "items_list", Access::kAnyone, items_list);
    registry.add("items", "items_detail", Access::kAnyone, items_detail);
}

}  // namespace sandbox::mall
