// Injected faults per /v1 method, for testing how the client copes with a bad service.
#pragma once

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

namespace sandbox {

// Applied in this order: the delay, then the first of status, html, broken_json and the
// envelope error (code/error).
struct Fault {
    int delay_ms = 0;
    int status = 0;
    bool html = false;
    bool broken_json = false;
    std::optional<int> code;
    std::string error;
};

struct FaultRequest {
    std::string method;
    Fault fault;
};

bool is_method_name(const std::string& name);

// Reads {method, delay_ms?, status?, html?, broken_json?, code?, error?}; an error text when
// the request is not usable.
std::variant<FaultRequest, std::string> parse_fault(const nlohmann::json& body);

class FaultTable {
  public:
    void set(const std::string& method, Fault fault);
    void clear(const std::string& method);
    void clear_all();
    std::optional<Fault> find(const std::string& method) const;

  private:
    mutable std::mutex mutex_;
    std::map<std::string, Fault> faults_;
};

}  // namespace sandbox
