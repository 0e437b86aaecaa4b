// The seam to the system clipboard. Only writing plain text is offered: the page may not read
// the clipboard. Tests put a recording clipboard here.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/error.h"

namespace tamwick {

class ClipboardWriter {
  public:
    virtual ~ClipboardWriter() = default;

    // Replaces the clipboard's content with `text` as plain text. Empty when done, else the
    // reason. Call on the main thread.
    virtual Status write_text(const std::string& text) = 0;
};

// The desktop's clipboard (GTK's on Linux).
std::shared_ptr<ClipboardWriter> make_system_clipboard();

}  // namespace tamwick
