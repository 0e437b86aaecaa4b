#include "plugins/opener/opener_plugin.h"

#include <utility>

#include "core/error_texts.h"
#include "plugins/opener/safe_link.h"
#include "shell/command_names.h"
#include "shell/main_thread.h"

namespace tamwick {

void register_opener_plugin(Router& router, OpenerScope scope) {
    register_opener_plugin(router, make_system_url_opener(), std::move(scope));
}

void register_opener_plugin(Router& router, std::shared_ptr<UrlOpener> opener, OpenerScope scope) {
    router.add(CommandEntry{
        .name = commands::kOpenUrl,
        .args = {{"url", ArgType::kString, true}, {"with", ArgType::kString, false}},
        .handler =
            [opener = std::move(opener), scope = std::move(scope)](const Json& args, const Caller&,
                                                                   Reply reply) {
                const std::string url = args.at("url").get<std::string>();
                // Naming the application to open with is not offered: the system's choice for
                // the scheme is the only handler the page can reach.
                if (const auto with = args.find("with"); with != args.end() && !with->is_null()) {
                    reply(Error{errors::kChosenApplication});
                    return;
                }
                if (!scope.allows(url)) {
                    reply(Error{errors::url_not_in_scope(url)});
                    return;
                }
                Result<std::string> link = safe_link(url);
                if (auto* refusal = std::get_if<Error>(&link)) {
                    reply(std::move(*refusal));
                    return;
                }
                // The desktop's launcher belongs to the main loop.
                call_on_main([opener, link = std::get<std::string>(std::move(link)),
                              reply = std::move(reply)]() {
                    opener->open(link, [reply](Status error) {
                        if (error) {
                            reply(std::move(*error));
                        } else {
                            reply(Json(nullptr));
                        }
                    });
                });
            },
    });
    // reveal_item_in_dir stays unserved: the page never asks for it, and the desktop offers no
    // single dependable way to do it. The router answers a call with its unserved-command error.
}

}  // namespace tamwick
