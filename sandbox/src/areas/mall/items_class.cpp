// items_class/tree: the mall's categories, for anyone. Names are one text for both languages
// ("中文|한국어", or one language only); the entries come in three forms of id and name fields.
#include "areas/mall/mall_area.h"

namespace sandbox::mall {

namespace {

using nlohmann::json;

// The list comes as an object keyed by id, ascending, so a client that reads numeric keys in
// order sees the rows' order.
MethodResult tree(CallContext& context) {
    json categories = json::object();
    auto rows = context.db.prepare("SELECT id, name FROM mall_categories ORDER BY id");
    while (rows.step()) {
        const auto id = rows.int64(0);
        const auto name = rows.text(1);
        auto& category = categories[std::to_string(id)];
        switch (id % 3) {
            case 0:
                category = {{"gc_id", id}, {"gc_name", name}, {"gc_parent_id", 0}};
                break;
            case 1:
                category = {{"id", std::to_string(id)}, {"name", name}};
                break;
            default:
                category = {{"gc_id", std::to_string(id)},
                            {"id", id},
                            {"name", name},
                            {"gc_name", name},
                            {"gc_parent_id", "0"}};
                break;
        }
    }
    return ok({{"category_list", categories}});
}

}  // namespace

void add_items_class_methods(MethodRegistry& registry) {
    registry.add("items_class", "tree", Access::kAnyone, tree);
}

}  // namespace sandbox::mall
