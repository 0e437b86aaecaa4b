// An X server of the test's own (Xvfb), started on first use and stopped when the process
// ends, with GTK opened on it. A test that needs a display and cannot get one fails: it never
// skips.
#pragma once

#include <optional>
#include <string>

namespace tamwick::testing {

// Nothing when GTK is up on a display; else why it could not be started.
std::optional<std::string> ensure_private_display();

}  // namespace tamwick::testing
