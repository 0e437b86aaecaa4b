// The clipboard writer: "plugin:clipboard-manager|write_text" replaces the system clipboard's
// content with plain text. Reading the clipboard is not offered.
#pragma once

#include <memory>

#include "platform/clipboard.h"
#include "shell/router.h"

namespace tamwick {

// Registers the clipboard command with the desktop's clipboard.
void register_clipboard_plugin(Router& router);

// The same with a chosen clipboard (tests).
void register_clipboard_plugin(Router& router, std::shared_ptr<ClipboardWriter> clipboard);

}  // namespace tamwick
