/*
 * Moves closures onto the default main context's thread through one-shot GLib idle sources, or
 * runs them in place when the caller already owns that context.
 */
#include "shell/main_thread.h"

#include <glib.h>

namespace tamwick {

void run_on_main(std::function<void()> fn) {
    auto* boxed = new std::function<void()>(std::move(fn));
    // An idle source always defers, unlike g_main_context_invoke on the owning thread.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            auto* f = static_cast<std::function<void()>*>(data);
            // An exception must not unwind through GLib's C frames, so a failing task is dropped
            // silently.
            try {
                (*f)();
            } catch (...) {
            }
            return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void call_on_main(std::function<void()> fn) {
    if (g_main_context_is_owner(g_main_context_default())) {
        fn();
    } else {
        run_on_main(std::move(fn));
    }
}

}  // namespace tamwick
