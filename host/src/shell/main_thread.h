// Hands work to the GTK main loop: the only thread that may touch the window, the web view, the
// clipboard and the desktop's launcher. The one way any code gets there.
#pragma once

#include <functional>

namespace tamwick {

// Runs `fn` on the thread that runs the default main context, soon, in order of posting.
// Safe from any thread. On the main thread itself it still defers (never re-enters).
void run_on_main(std::function<void()> fn);

// Runs `fn` at once when called on the main thread (the bridge delivers calls there), else
// posts it as run_on_main does.
void call_on_main(std::function<void()> fn);

}  // namespace tamwick
