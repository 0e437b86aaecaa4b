/*
 * Turns an array of records into an object keyed by id, or returns it untouched.
 */
#include "core/list_forms.h"

#include <algorithm>
#include <string>

namespace sandbox {

nlohmann::json keyed_when_ascending(nlohmann::json records, const std::vector<std::int64_t>& ids) {
    // greater_equal also stops at equal neighbours: ids 3, 3 would collapse into one key.
    if (!records.is_array() || records.empty() || ids.size() != records.size() ||
        std::adjacent_find(ids.begin(), ids.end(), std::greater_equal<>()) != ids.end()) {
        return records;
    }
    nlohmann::json keyed = nlohmann::json::object();
    for (std::size_t i = 0; i < ids.size(); ++i) keyed[std::to_string(ids[i])] = records[i];
    return keyed;
}

}  // namespace sandbox
