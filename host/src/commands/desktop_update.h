// The desktop update's commands: "check_desktop_update" answers the offered release as
// {version, notes} or null; "install_desktop_update" checks afresh and installs, answering null
// when there is nothing to install. Both run on the update work's own pool (one thread, never
// the page's workers: a slow update server must not hold the page's requests) and answer from
// there. One install runs at a time: a second one meanwhile is refused at once (a reloaded
// page no longer knows of the first).
#pragma once

#include <functional>
#include <memory>

#include "plugins/updater/updater_plugin.h"
#include "shell/router.h"
#include "shell/worker_pool.h"

namespace tamwick {

// Called on a worker once an update is installed, with the install call's reply: the
// application restarts, so that call is never answered.
using RestartAfterUpdate = std::function<void(Reply install_reply)>;

// Registers both commands on `router`. `update_jobs` must outlive the router's use of them.
void register_desktop_update(Router& router, WorkerPool& update_jobs,
                             std::shared_ptr<const updater::Updater> updater,
                             RestartAfterUpdate restart);

}  // namespace tamwick
