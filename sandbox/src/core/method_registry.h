// The /v1 methods by "controller/method". Handlers run one at a time under the database lock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "core/db.h"
#include "core/envelope.h"
#include "core/request_params.h"

namespace sandbox {

struct CallContext {
    Db& db;
    const Params& params;
    const std::string& token;
    // Origin of this sandbox ("https://localhost:8443"), for URLs of the files it serves.
    const std::string& origin;
    std::int64_t now_ms;
};

using MethodHandler = std::function<MethodResult(CallContext&)>;

class MethodRegistry {
  public:
    void add(const std::string& controller, const std::string& method, MethodHandler handler);
    const MethodHandler* find(const std::string& name) const;

  private:
    std::map<std::string, MethodHandler> handlers_;
};

}  // namespace sandbox
