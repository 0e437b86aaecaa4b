#include "app/startup.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "app/command_workers.h"
#include "app/config.h"
#include "app/permissions.h"
#include "build_config.h"
#include "commands/session_vault.h"
#include "platform/credential_store.h"
#include "platform/data_dirs.h"
#include "plugins/clipboard/clipboard_plugin.h"
#include "plugins/http/dev_trust_file.h"
#include "plugins/http/http_plugin.h"
#include "plugins/opener/opener_plugin.h"
#include "plugins/updater/relaunch.h"
#include "plugins/updater/restart_request.h"
#include "plugins/updater/updater_plugin.h"
#include "shell/router.h"
#include "shell/window.h"

namespace tamwick {

namespace {

// One line, whatever the exception text holds.
std::string single_line(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

}  // namespace

bool automation_requested(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i] && std::string_view(argv[i]) == "--automation") return true;
    }
    return false;
}

StartupHooks default_startup_hooks() {
    return {
        run_on_named_thread,
        [](const AppDirs& dirs) { return build_app_context(embedded_assets(), dirs); },
        [](const AppContext& ctx, const Router& router, bool automation) {
            // One line that tells which version runs; a restarted process says it again.
            std::fprintf(stderr, "%s %s\n", ctx.identity.executable.c_str(),
                         ctx.identity.version.c_str());
            return run_main_window(ctx, router, automation);
        },
    };
}

namespace {

int run_application(int argc, char** argv, const StartupHooks& hooks,
                    const std::optional<updater::Launch>& launch,
                    updater::RestartRequest& restart) {
    // Decided first: automation changes how the web context and the view are built.
    const bool automation = automation_requested(argc, argv);

    // Resolved once; the HTTP client's cookie file and the context's web view storage use them.
    const auto dirs = app_dirs();
    if (!dirs) {
        std::fprintf(
            stderr,
            "error while running the application: no home directory for the application data\n");
        return 1;
    }
    if (auto err = ensure_private_dir(dirs->data)) {
        std::fprintf(stderr, "error while running the application: %s\n", err->message.c_str());
        return 1;
    }

    // 1. The builder. 2. Plugins in their fixed order. 3. The host's own commands.
    Router router(app_capabilities());
    // The page's HTTP requests and the update's work, each on workers of their own.
    CommandWorkers workers;
    register_opener_plugin(router, app_opener_scope());
    // Saves its cookie store when it goes, after the event loop has ended.
    const DevTrustFile dev_trust(build::kDevTrustCertPem);
    HttpPlugin http =
        workers.http_plugin(router, HttpPluginConfig{app_http_scope(), dirs->data / ".cookies",
                                                     config::page_origin(), dev_trust.path()});
    register_clipboard_plugin(router);
    auto update_plugin = std::make_shared<const updater::Updater>(updater::UpdaterConfig{
        .endpoint = config::updater_settings().endpoint,
        .public_key = config::updater_settings().public_key,
        .current_version = config::identity().version,
        .extra_ca_file = dev_trust.path(),
        .executable = launch ? launch->executable : std::filesystem::path(),
    });
    std::unique_ptr<CredentialStore> credentials = make_system_credential_store();
    register_session_vault(router, *credentials);
    workers.add_desktop_update(router, update_plugin, [&restart](Reply install_reply) {
        restart.request(std::move(install_reply));
        close_main_window();
    });
    // A name registered twice is a mistake in the host itself: it never starts with one.
    if (const Status& refused = router.registration_error()) {
        std::fprintf(stderr, "error while running the application: %s\n", refused->message.c_str());
        return 1;
    }

    // 4. The context, on its own thread with the larger stack; nothing else runs meanwhile.
    std::optional<AppContext> context;
    std::optional<std::string> panic;
    const auto thread_error = hooks.run_on_thread(kContextThreadName, kContextThreadStack, [&] {
        try {
            context.emplace(hooks.create_context(*dirs));
        } catch (const std::exception& e) {
            panic = e.what();
        } catch (...) {
            panic = "unknown panic";
        }
    });
    if (thread_error) {
        std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n",
                     single_line(thread_error->message).c_str());
        return 1;
    }
    if (panic || !context) {
        std::fprintf(stderr, "the generated application context panicked during creation: %s\n",
                     single_line(panic.value_or("no context")).c_str());
        return kPanicExitStatus;
    }

    // 5. The window and the event loop.
    if (auto err = hooks.run_shell(*context, router, automation)) {
        std::fprintf(stderr, "error while running the application: %s\n",
                     single_line(err->message).c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int run(int argc, char** argv) { return run(argc, argv, default_startup_hooks()); }

int run(int argc, char** argv, const StartupHooks& hooks) {
    // What a restart after an update repeats, read before anything can change it.
    const std::optional<updater::Launch> launch = updater::current_launch(argc, argv);
    updater::RestartRequest restart;
    const int status = run_application(argc, argv, hooks, launch, restart);
    if (!restart.requested() || !launch) return status;
    // Everything the application held has been let go of (the cookie store written, the web
    // view's storage flushed): the new version takes the process over.
    const Error failed = updater::relaunch(*launch);
    std::fprintf(stderr, "error while running the application: %s\n", failed.message.c_str());
    return 1;
}

}  // namespace tamwick
