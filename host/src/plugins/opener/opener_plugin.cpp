#include "plugins/opener/opener_plugin.h"

#include <glib.h>

#include <utility>

#include "shell/main_thread.h"

namespace tamwick {

namespace {

// The bridge delivers calls on the main thread already; a call from elsewhere hops there,
// because the desktop's launcher belongs to the main loop.
void on_main_thread(std::function<void()> fn) {
    if (g_main_context_is_owner(g_main_context_default())) {
        fn();
    } else {
        run_on_main(std::move(fn));
    }
}

}  // namespace

void register_opener_plugin(Router& router) {
    register_opener_plugin(router, make_system_url_opener(), app_opener_scope());
}

void register_opener_plugin(Router& router, std::shared_ptr<UrlOpener> opener, OpenerScope scope) {
    router.add(CommandSpec{
        .name = "plugin:opener|open_url",
        .args = {{"url", ArgType::kString, true}, {"with", ArgType::kString, false}},
        .handler =
            [opener = std::move(opener), scope = std::move(scope)](const Json& args, const Caller&,
                                                                   Reply reply) {
                const std::string url = args.at("url").get<std::string>();
                // Naming the application to open with is not offered: the system's choice for
                // the scheme is the only handler the page can reach.
                if (const auto with = args.find("with"); with != args.end() && !with->is_null()) {
                    reply(CommandError{"opening with a chosen application is not supported"});
                    return;
                }
                if (!scope.allows(url)) {
                    reply(CommandError{"url not allowed on the configured scope: " + url});
                    return;
                }
                on_main_thread([opener, url, reply = std::move(reply)]() {
                    opener->open(url, [reply](std::optional<std::string> error) {
                        if (error) {
                            reply(CommandError{std::move(*error)});
                        } else {
                            reply(Json(nullptr));
                        }
                    });
                });
            },
    });
    // "plugin:opener|reveal_item_in_dir" stays unserved: the page never asks for it, and the
    // desktop offers no single dependable way to do it.
}

}  // namespace tamwick
