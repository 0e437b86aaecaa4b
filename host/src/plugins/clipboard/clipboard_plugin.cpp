#include "plugins/clipboard/clipboard_plugin.h"

#include <glib.h>

#include <utility>

#include "shell/main_thread.h"

namespace tamwick {

void register_clipboard_plugin(Router& router) {
    register_clipboard_plugin(router, make_system_clipboard());
}

void register_clipboard_plugin(Router& router, std::shared_ptr<ClipboardWriter> clipboard) {
    router.add(CommandSpec{
        .name = "plugin:clipboard-manager|write_text",
        // The label is the clipboard entry's name on some systems; GTK has no use for it.
        .args = {{"text", ArgType::kString, true}, {"label", ArgType::kString, false}},
        .handler =
            [clipboard = std::move(clipboard)](const Json& args, const Caller&, Reply reply) {
                auto write = [clipboard, text = args.at("text").get<std::string>(),
                              reply = std::move(reply)]() {
                    if (auto error = clipboard->write_text(text)) {
                        reply(CommandError{std::move(*error)});
                    } else {
                        reply(Json(nullptr));
                    }
                };
                // GTK's clipboard belongs to the main thread, where the bridge delivers calls.
                if (g_main_context_is_owner(g_main_context_default())) {
                    write();
                } else {
                    run_on_main(std::move(write));
                }
            },
    });
}

}  // namespace tamwick
