// items_class/tree: the mall's categories, for anyone. Names are one text for both languages
// ("中文|한국어", or one language only); the entries come in three forms of id and name fields.
#include "areas/mall/mall_area.h"

namespace sandbox::mall {

namespace {

using nlohmann::json;

MethodResult tree(CallContext& context) {
    json categories = json::array();
    auto rows = context.db.prepare("SELECT id, name FROM mall_categories ORDER BY id");
    while (rows.step()) {
        const auto id = rows.int64(0);
        const auto name = rows.text(1);
        switch (id % 3) {
            case 0:
                categories.push_back({{"gc_id", id}, {"gc_name", name}, {"gc_parent_id", 0}});
                break;
            case 1:
                categories.push_back({{"id", std::to_string(id)}, {"name", name}});
                break;
            default:
                categories.push_back({{"gc_id", std::to_string(id)},
                                      {"id", id},
                                      {"name", name},
                                      {"gc_name", name},
                                      {"gc_parent_id", "0"}});
                break;
        }
    }
    return ok({{"category_list", categories}});
}

}  // namespace

void add_items_class_methods(MethodRegistry& registry) {
    registry.add("items_class", "tree", tree);
}

}  // namespace sandbox::mall
