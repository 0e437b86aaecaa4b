// Writes plain text to the desktop clipboard through GTK.
#include <gtk/gtk.h>

#include "core/error_texts.h"
#include "platform/clipboard.h"

namespace tamwick {

namespace {

class GtkClipboardWriter final : public ClipboardWriter {
  public:
    Status write_text(const std::string& text) override {
        GdkDisplay* display = gdk_display_get_default();
        if (display == nullptr) return Error{errors::kNoClipboardDisplay};
        if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
            return Error{errors::kClipboardNotUtf8};
        }
        GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
        gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
        // Lets a clipboard manager keep the text once the application has quit.
        gtk_clipboard_set_can_store(clipboard, nullptr, 0);
        return std::nullopt;
    }
};

}  // namespace

std::shared_ptr<ClipboardWriter> make_system_clipboard() {
    return std::make_shared<GtkClipboardWriter>();
}

}  // namespace tamwick
