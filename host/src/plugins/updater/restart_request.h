// The restart after an update: an installed update asks for the process to be replaced once the
// event loop has ended (see relaunch.h). The install call is never answered: its reply is held
// here until the process is replaced.
#pragma once

#include <mutex>
#include <utility>
#include <vector>

#include "shell/command.h"

namespace tamwick::updater {

class RestartRequest {
  public:
    void request(Reply install_reply) {
        std::lock_guard lock(mutex_);
        requested_ = true;
        held_.push_back(std::move(install_reply));
    }
    bool requested() const {
        std::lock_guard lock(mutex_);
        return requested_;
    }

  private:
    mutable std::mutex mutex_;
    bool requested_ = false;
    std::vector<Reply> held_;
};

}  // namespace tamwick::updater
