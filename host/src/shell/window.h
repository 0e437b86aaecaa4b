// The shell's seam to the window: start-up hands it the context and the router, and it runs
// until the window is gone. The GTK/WebKit side is shell/webkit/window.cpp.
#pragma once

#include <optional>
#include <string>

#include "core/error.h"
#include "shell/window_context.h"

namespace tamwick {

class Router;

// Opens the window from `context`, loads the document and runs the GTK main loop until the
// window is closed (or the process is asked to terminate). Answers why when the window
// cannot be built. With `automation`, WebDriver may drive the window's web view.
// The router must outlive the call.
Status run_main_window(const AppContext& context, const Router& router, bool automation);

// Ends the event loop from any thread, as closing the window does: run_main_window returns
// once the loop has finished what it was doing.
void close_main_window();

}  // namespace tamwick
