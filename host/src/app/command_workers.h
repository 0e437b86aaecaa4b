// The worker threads of the commands that wait on the network, and which of them runs where:
// the page's HTTP requests on the page's workers, the update's checks and installs one after
// another on a thread of their own. A slow or hostile update server then holds only the update
// work, never a request of the page.
#pragma once

#include <cstddef>
#include <memory>

#include "commands/desktop_update.h"
#include "plugins/http/http_plugin.h"
#include "plugins/updater/updater_plugin.h"
#include "shell/router.h"
#include "shell/worker_pool.h"

namespace tamwick {

// The commands registered here post to these workers: no call may come once it has gone. Going,
// it finishes the work already queued.
class CommandWorkers {
  public:
    // The page's workers: mostly waiting on the network.
    static constexpr std::size_t kPageThreads = 4;
    static constexpr const char* kUpdateThreadName = "tamwick-update";

    CommandWorkers();

    // The HTTP plugin, its commands registered on `router` and run on the page's workers.
    HttpPlugin http_plugin(Router& router, HttpPluginConfig config);

    // The two update commands, registered on `router` and run on the update's own thread.
    void add_desktop_update(Router& router, std::shared_ptr<const updater::Updater> updater,
                            RestartAfterUpdate restart);

  private:
    WorkerPool page_;
    WorkerPool update_;
};

}  // namespace tamwick
