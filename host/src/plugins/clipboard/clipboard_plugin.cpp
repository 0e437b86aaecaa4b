#include "plugins/clipboard/clipboard_plugin.h"

#include <utility>

#include "shell/command_names.h"
#include "shell/main_thread.h"

namespace tamwick {

void register_clipboard_plugin(Router& router) {
    register_clipboard_plugin(router, make_system_clipboard());
}

void register_clipboard_plugin(Router& router, std::shared_ptr<ClipboardWriter> clipboard) {
    router.add(CommandEntry{
        .name = commands::kWriteClipboardText,
        // The label is the clipboard entry's name on some systems; GTK has no use for it.
        .args = {{"text", ArgType::kString, true}, {"label", ArgType::kString, false}},
        .handler =
            [clipboard = std::move(clipboard)](const Json& args, const Caller&, Reply reply) {
                // GTK's clipboard belongs to the main thread.
                call_on_main([clipboard, text = args.at("text").get<std::string>(),
                              reply = std::move(reply)]() {
                    if (auto error = clipboard->write_text(text)) {
                        reply(std::move(*error));
                    } else {
                        reply(Json(nullptr));
                    }
                });
            },
    });
}

}  // namespace tamwick
