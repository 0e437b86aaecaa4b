// What the routes of one running sandbox share.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "core/area_settings.h"
#include "core/call_counter.h"
#include "core/control_registry.h"
#include "core/db.h"
#include "core/faults.h"
#include "core/method_registry.h"

namespace sandbox {

struct SandboxState {
    std::unique_ptr<Db> db;
    // One call at a time touches the database; handlers hold this while they run.
    std::mutex db_mutex;
    FaultTable faults;
    // /v1 calls answered, for benchmarks (GET /sandbox/calls).
    CallCounter calls;
    MethodRegistry methods;
    ControlRegistry controls;
    std::string origin;
    // The areas' own options (ServerOptions::area_options).
    AreaSettings settings;
};

std::int64_t now_ms();

}  // namespace sandbox
