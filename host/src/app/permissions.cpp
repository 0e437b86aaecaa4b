#include "app/permissions.h"

#include "build_config.h"
#include "shell/command_names.h"

namespace tamwick {

namespace {

CapabilityTable make_app_capabilities() {
    CapabilityTable table;
    // No core command of the shell is served by this host, so none is granted; in particular
    // neither start-dragging nor any updater command is reachable from the page.
    table.capabilities.push_back(Capability{
        .identifier = "main-capability",
        .windows = {kMainWindowLabel},
        .local_only = true,
        .commands =
            {
                commands::kHttpFetch,
                commands::kHttpFetchSend,
                commands::kHttpFetchReadBody,
                commands::kHttpFetchCancel,
                commands::kHttpFetchCancelBody,
                commands::kOpenUrl,
                // Granted with the opener's set; nothing serves it, so a call gets the router's
                // answer for an unserved command.
                commands::kRevealItemInDir,
                // Writing text only: reading, images, HTML and clearing stay refused.
                commands::kWriteClipboardText,
            },
    });
    table.host_commands = {
        commands::kLoadAuthSession,    commands::kSaveAuthSession,      commands::kClearAuthSession,
        commands::kCheckDesktopUpdate, commands::kInstallDesktopUpdate,
    };
    table.host_command_windows = {kMainWindowLabel};
    return table;
}

}  // namespace

const CapabilityTable& app_capabilities() {
    static const CapabilityTable table = make_app_capabilities();
    return table;
}

HttpScope app_http_scope() {
    // The build setting is checked at configure time to be "https://host[:port]" without a path.
    return http_scope_for_origin(build::kServiceOrigin);
}

OpenerScope app_opener_scope() {
    return OpenerScope{
        UrlScope{.allow = {"mailto:*", "tel:*", "http://*", "https://*"}, .deny = {}}};
}

}  // namespace tamwick
