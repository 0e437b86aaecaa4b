// A thread of its own with a chosen name and stack size, run to its end: start-up builds the
// application context on one.
#pragma once

#include <cstddef>
#include <functional>

#include "core/error.h"

namespace tamwick {

// Runs `body` on a new thread named `name` with a stack of `stack_size` bytes and waits for it.
// Answers the system's error text when the thread cannot be created.
Status run_on_named_thread(const char* name, std::size_t stack_size,
                           const std::function<void()>& body);

}  // namespace tamwick
