// A thread of its own with a chosen name and stack size, run to its end: start-up builds the
// application context on one. And a name for a thread made otherwise.
#pragma once

#include <cstddef>
#include <functional>

#include "core/error.h"

namespace tamwick {

// Gives the calling thread `name` (at most 15 characters show), as debuggers and `top` show it.
void name_this_thread(const char* name);

// Runs `body` on a new thread named `name` with a stack of `stack_size` bytes and waits for it.
// Answers the system's error text when the thread cannot be created.
Status run_on_named_thread(const char* name, std::size_t stack_size,
                           const std::function<void()>& body);

}  // namespace tamwick
