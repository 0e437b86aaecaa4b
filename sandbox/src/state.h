// What the routes of one running sandbox share.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "db.h"
#include "faults.h"
#include "registry.h"

namespace sandbox {

struct SandboxState {
    std::unique_ptr<Db> db;
    // One call at a time touches the database; handlers hold this while they run.
    std::mutex db_mutex;
    FaultTable faults;
    MethodRegistry registry;
    std::string origin;
};

std::int64_t now_ms();

}  // namespace sandbox
