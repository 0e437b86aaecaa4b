/*
 * Collects the areas that register themselves and works out the order in which they are seeded.
 * Each AreaRegistration moves its Area into one shared deque; ordered_areas passes pointers to
 * those entries to order_areas, which checks names and dependencies before it sorts. An area
 * registered after ordered_areas was called is absent from the list already returned.
 */
#include "core/area.h"

#include <algorithm>
#include <deque>
#include <set>
#include <stdexcept>

namespace sandbox {

namespace {

// Built on first use: registrations run during static initialisation, in any order.
std::deque<Area>& registered() {
    // push_back on a deque leaves existing elements in place, so pointers handed out earlier stay
    // valid.
    static std::deque<Area> areas;
    return areas;
}

}  // namespace

AreaRegistration::AreaRegistration(Area area) { registered().push_back(std::move(area)); }

std::vector<const Area*> ordered_areas() {
    std::vector<const Area*> areas;
    for (const auto& area : registered()) areas.push_back(&area);
    return order_areas(std::move(areas));
}

std::vector<const Area*> order_areas(std::vector<const Area*> pending) {
    std::set<std::string> names;
    for (const auto* area : pending) {
        if (!names.insert(area->name).second) {
            throw std::logic_error("sandbox area registered twice: " + area->name);
        }
    }
    for (const auto* area : pending) {
        for (const auto& before : area->seeded_after) {
            if (!names.contains(before)) {
                throw std::logic_error("sandbox area " + area->name + " is seeded after " + before +
                                       ", which is not registered");
            }
        }
    }
    // Sorting first makes find_if pick the first ready name. With cart after market and market
    // after auth, the result is auth, market, cart.
    std::sort(pending.begin(), pending.end(),
              [](const Area* a, const Area* b) { return a->name < b->name; });

    std::vector<const Area*> ordered;
    std::set<std::string> placed;
    while (!pending.empty()) {
        const auto ready = std::find_if(pending.begin(), pending.end(), [&](const Area* area) {
            return std::all_of(area->seeded_after.begin(), area->seeded_after.end(),
                               [&](const std::string& name) { return placed.contains(name); });
        });
        // All names are known by now, so nothing being ready means a cycle. The area named may
        // merely depend on it.
        if (ready == pending.end()) {
            throw std::logic_error("sandbox areas are seeded after each other in a cycle, from " +
                                   pending.front()->name);
        }
        placed.insert((*ready)->name);
        ordered.push_back(*ready);
        pending.erase(ready);
    }
    return ordered;
}

}  // namespace sandbox
