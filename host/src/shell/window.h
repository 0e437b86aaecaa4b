// The shell: the one window "main" with its web view, on GTK 3 and WebKitGTK.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "app/context.h"

namespace tamwick {

class Router;

// True for the URIs the main frame may show: our own scheme and origin.
bool is_app_uri(const char* uri);

// Opens the window from `context`, loads the document and runs the GTK main loop until the
// window is closed (or the process is asked to terminate). Answers an error text when the
// window cannot be built. With `automation`, WebDriver may drive the window's web view.
// The router must outlive the call.
std::optional<std::string> run_main_window(const AppContext& context, const Router& router,
                                           bool automation);

}  // namespace tamwick
