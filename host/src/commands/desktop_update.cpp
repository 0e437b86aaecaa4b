#include "commands/desktop_update.h"

#include <utility>

#include "shell/command_names.h"

namespace tamwick {

namespace {

Json offer_of(const updater::Release& release) {
    return Json{{"version", release.version},
                {"notes", release.notes ? Json(*release.notes) : Json(nullptr)}};
}

}  // namespace

void register_desktop_update(Router& router, WorkerPool& workers,
                             std::shared_ptr<const updater::Updater> updater,
                             RestartAfterUpdate restart) {
    router.add({
        .name = commands::kCheckDesktopUpdate,
        .args = {},
        .handler =
            [&workers, updater](const Json&, const Caller&, Reply reply) {
                workers.post([updater, reply = std::move(reply)] {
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
            [&workers, updater, restart](const Json&, const Caller&, Reply reply) {
                workers.post([updater, restart, reply = std::move(reply)]() mutable {
                    auto installed = updater->install();
                    if (auto* error = std::get_if<Error>(&installed)) {
                        return reply(std::move(*error));
                    }
                    if (!std::get<bool>(installed)) return reply(Json(nullptr));
                    restart(std::move(reply));
                });
            },
    });
}

}  // namespace tamwick
