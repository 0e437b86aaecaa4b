// Lists of records in the two forms the service sends: a JSON array, or an object keyed by each
// record's id. A client reads an object's numeric keys in ascending order, so the keyed form is
// only used where that order is the list's own.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

namespace sandbox {

// `records` (an array) keyed by `ids` (one per record) when the ids ascend through the list,
// else `records` unchanged. Lists of one record, and lists whose order is by id, come keyed.
nlohmann::json keyed_when_ascending(nlohmann::json records, const std::vector<std::int64_t>& ids);

}  // namespace sandbox
