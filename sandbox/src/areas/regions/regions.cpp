// The region's places and area/flea_region_tree, which anyone may ask for: the cities with
// their districts, in the forms the service answers them (ids as numbers or as text, the
// Chinese name under area_name or area_name_zh, a Korean name on some, the districts as an
// object keyed by id).
#include "areas/regions/regions.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "core/call_values.h"

namespace sandbox::regions {

namespace {

using nlohmann::json;

std::optional<Place> find_place(Db& db, std::int64_t id) {
    auto row = db.prepare("SELECT id, parent_id, name_zh, name_ko FROM regions WHERE id = ?", id);
    if (!row.step()) return std::nullopt;
    return Place{row.int64(0), row.int64(1), row.text(2), row.text(3)};
}

std::vector<Place> places_under(Db& db, std::int64_t parent_id) {
    std::vector<Place> places;
    auto rows = db.prepare(
        "SELECT id, parent_id, name_zh, name_ko FROM regions WHERE parent_id = ?"
        " ORDER BY position, id",
        parent_id);
    while (rows.step()) {
        places.push_back(Place{rows.int64(0), rows.int64(1), rows.text(2), rows.text(3)});
    }
    return places;
}

json place_record(const Place& place, bool id_as_text) {
    json record;
    record["area_id"] = id_as_text ? json(std::to_string(place.id)) : json(place.id);
    record["area_parent_id"] =
        id_as_text ? json(std::to_string(place.parent_id)) : json(place.parent_id);
    return record;
}

MethodResult region_tree(CallContext& context) {
    json cities = json::array();
    int k = 0;
    for (const auto& city : places_under(context.db, kPrefectureId)) {
        // Every other city has its ids as text; the Korean name comes on some cities only,
        // and on one it merely repeats the Chinese name.
        json record = place_record(city, k % 2 == 1);
        record["area_name"] = city.name_zh;
        if (k % 3 == 0) record["area_name_ko"] = city.name_ko;
        if (k % 3 == 1 && city.id % 2 == 0) record["area_name_ko"] = city.name_zh;
        record["area_deep"] = 3;

        const auto districts = places_under(context.db, city.id);
        if (districts.empty()) {
            record["children"] = json::array();
        } else {
            json keyed = json::object();
            for (const auto& district : districts) {
                json entry = place_record(district, false);
                entry["area_name_zh"] = district.name_zh;
                entry["area_deep"] = 4;
                keyed[std::to_string(district.id)] = entry;
            }
            record["district_list"] = keyed;
        }
        cities.push_back(record);
        ++k;
    }
    return ok({{"area_list", cities}});
}

}  // namespace

std::string PlaceChoice::local_name() const {
    return district ? city.name_zh + " " + district->name_zh : city.name_zh;
}

PlaceReading read_place(Db& db, const Params& params) {
    const auto area_text = params.get_trimmed("area_id");
    if (!area_text) return {std::nullopt, "area_id is required"};
    const auto area_id = whole_number(*area_text);
    auto area = area_id ? find_place(db, *area_id) : std::nullopt;
    if (!area) return {std::nullopt, "unknown area_id: " + *area_text};

    PlaceChoice choice;
    if (area->parent_id == kPrefectureId) {
        choice.city = *area;
    } else if (auto city = find_place(db, area->parent_id);
               city && city->parent_id == kPrefectureId) {
        choice.city = *city;
        choice.district = *area;
    } else {
        return {std::nullopt, "area_id is not a city or district of the region: " + *area_text};
    }

    if (const auto city_text = params.get_trimmed("city_id")) {
        if (whole_number(*city_text) != choice.city.id) {
            return {std::nullopt, "city_id " + *city_text + " does not hold area_id " + *area_text};
        }
    }
    return {choice, ""};
}

void add_region_methods(MethodRegistry& registry) {
    registry.add("area", "flea_region_tree", Access::kAnyone, region_tree);
}

}  // namespace sandbox::regions
