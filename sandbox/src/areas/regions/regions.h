// The places of the region: the province of Jilin (7), its prefecture Yanbian (129), the
// prefecture's cities and the districts of some of them, with their Chinese and Korean names.
// Listings, posts and addresses are filed under them (the publish and addresses areas read
// them through this header and are seeded after "regions").
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/db.h"
#include "core/method_registry.h"
#include "core/request_params.h"

namespace sandbox::regions {

inline constexpr std::int64_t kProvinceId = 7;
inline constexpr std::int64_t kPrefectureId = 129;

struct Place {
    std::int64_t id = 0;
    std::int64_t parent_id = 0;
    std::string name_zh, name_ko;
};

// A place that a listing, post or address is filed under: a city, or a district with its city.
struct PlaceChoice {
    Place city;
    std::optional<Place> district;

    // The most specific of the two.
    std::int64_t area_id() const { return district ? district->id : city.id; }
    // "延吉 发展区", "珲春": the city and the district in Chinese.
    std::string local_name() const;
};

// The place named by `area_id`, checked against `city_id` when that is given (a city's own id
// for a city, its city's id for a district); an error text otherwise.
struct PlaceReading {
    std::optional<PlaceChoice> place;
    std::string error;
};
PlaceReading read_place(Db& db, const Params& params);

// area/flea_region_tree.
void add_region_methods(MethodRegistry& registry);
// The province, the prefecture, its cities and Yanji's districts.
void seed_regions(Db& db);

}  // namespace sandbox::regions
