// How many /v1 calls the sandbox has answered, in all and per method, since it started or since
// the count was last reset: benchmarks read it to see how many requests a screen made. Only
// registered methods are counted by name, so no request can grow the table.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace sandbox {

class CallCounter {
  public:
    // One call of `method` ("controller/method"); `known` false counts it in the total only.
    void count(const std::string& method, bool known);
    void reset();
    // {"total": n, "methods": {"controller/method": n, ...}}
    nlohmann::json snapshot() const;

  private:
    mutable std::mutex mutex_;
    std::int64_t total_ = 0;
    std::map<std::string, std::int64_t> methods_;
};

}  // namespace sandbox
