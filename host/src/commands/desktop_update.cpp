#include "commands/desktop_update.h"

#include <atomic>
#include <memory>
#include <utility>

#include "core/error_texts.h"
#include "shell/command_names.h"

namespace tamwick {

namespace {

Json offer_of(const updater::Release& release) {
    return Json{{"version", release.version},
                {"notes", release.notes ? Json(*release.notes) : Json(nullptr)}};
}

}  // namespace

void register_desktop_update(Router& router, WorkerPool& update_jobs,
                             std::shared_ptr<const updater::Updater> updater,
                             RestartAfterUpdate restart) {
    // Set from the install call until it has answered; an install that succeeded keeps it set,
    // since the application restarts into the new version.
    auto installing = std::make_shared<std::atomic<bool>>(false);
    router.add({
        .name = commands::kCheckDesktopUpdate,
        .args = {},
        .handler =
            [&update_jobs, updater](const Json&, const Caller&, Reply reply) {
                update_jobs.post([updater, reply = std::move(reply)] {
                    auto checked = updater->check();
                    if (auto* error = std::get_if<Error>(&checked)) return reply(std::move(*error));
                    const auto& release = std::get<std::optional<updater::Release>>(checked);
                    reply(release ? offer_of(*release) : Json(nullptr));
                });
            },
    });
    router.add({
        .name = commands::kInstallDesktopUpdate,
        .args = {},
        .handler =
            [&update_jobs, updater, restart, installing](const Json&, const Caller&, Reply reply) {
                if (installing->exchange(true)) return reply(Error{errors::kUpdateInstallRunning});
                update_jobs.post(
                    [updater, restart, installing, reply = std::move(reply)]() mutable {
                        // Cleared before the answer, so that the page may try again at once, and
                        // should the install throw.
                        std::unique_ptr<std::atomic<bool>, void (*)(std::atomic<bool>*)> running(
                            installing.get(), [](std::atomic<bool>* flag) { flag->store(false); });
                        auto installed = updater->install();
                        if (auto* error = std::get_if<Error>(&installed)) {
                            running.reset();
                            return reply(std::move(*error));
                        }
                        if (!std::get<bool>(installed)) {
                            running.reset();
                            return reply(Json(nullptr));
                        }
                        running.release();  // kept: the application restarts into the new version
                        restart(std::move(reply));
                    });
            },
    });
}

}  // namespace tamwick
