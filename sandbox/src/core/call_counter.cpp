/*
 * Counts calls in total and by method under one mutex, so a snapshot's figures belong to the same
 * moment.
 */
#include "core/call_counter.h"

namespace sandbox {

void CallCounter::count(const std::string& method, bool known) {
    std::lock_guard lock(mutex_);
    ++total_;
    // Unknown names raise just the total, so they add no map entries.
    if (known) ++methods_[method];
}

void CallCounter::reset() {
    std::lock_guard lock(mutex_);
    total_ = 0;
    methods_.clear();
}

nlohmann::json CallCounter::snapshot() const {
    std::lock_guard lock(mutex_);
    nlohmann::json methods = nlohmann::json::object();
    for (const auto& [name, count] : methods_) methods[name] = count;
    return {{"total", total_}, {"methods", methods}};
}

}  // namespace sandbox
