// Hands work to the GTK main loop: the only thread that may touch the window and web view.
#pragma once

#include <functional>

namespace tamwick {

// Runs `fn` on the thread that runs the default main context, soon, in order of posting.
// Safe from any thread. On the main thread itself it still defers (never re-enters).
void run_on_main(std::function<void()> fn);

}  // namespace tamwick
