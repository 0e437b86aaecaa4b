/*
 * Each registration is tied to page_ or update_ here; the update handlers keep a reference to
 * update_, so this object must stay put while the router can still call them.
 */
#include "app/command_workers.h"

#include <utility>

namespace tamwick {

CommandWorkers::CommandWorkers() : page_(kPageThreads), update_(1, kUpdateThreadName) {}

HttpPlugin CommandWorkers::http_plugin(Router& router, HttpPluginConfig config) {
    return HttpPlugin(router, page_, std::move(config));
}

void CommandWorkers::add_desktop_update(Router& router,
                                        std::shared_ptr<const updater::Updater> updater,
                                        RestartAfterUpdate restart) {
    register_desktop_update(router, update_, std::move(updater), std::move(restart));
}

}  // namespace tamwick
