// The window on GTK 3 and WebKitGTK: one web context and data manager, the app scheme, the
// bridge, the navigation policy, automation, the development certificate, the main loop.
#include "shell/window.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <filesystem>

#include "platform/data_dirs.h"
#include "plugins/http/http_plugin.h"
#include "shell/app_scheme.h"
#include "shell/gobject_ptr.h"
#include "shell/main_thread.h"
#include "shell/webkit/app_scheme_handler.h"
#include "shell/webkit/bridge.h"
#include "shell/webkit/dev_trust.h"

namespace tamwick {

namespace {

// Ids that commands hand out belong to one web view; there is one.
constexpr std::uint64_t kMainWebViewId = 1;

struct Shell {
    GtkWidget* window = nullptr;    // owned by GTK's toplevel list until destroyed
    WebKitWebView* view = nullptr;  // owned by the window
    std::string start_url;
    std::string app_name;
    std::string version;
};

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(nav);
            WebKitURIRequest* request = webkit_navigation_action_get_request(action);
            const char* uri = webkit_uri_request_get_uri(request);
            if (is_app_uri(uri)) {
                webkit_policy_decision_use(decision);
            } else if (uri != nullptr && is_app_blob_uri(uri)) {
                // How the bridge hands a Blob body to the host (shell/webkit/blob_downloads.h).
                webkit_policy_decision_download(decision);
            } else {
                // Outside links reach the system through the opener's page script, never here.
                webkit_policy_decision_ignore(decision);
            }
            return TRUE;
        }
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            webkit_policy_decision_ignore(decision);
            return TRUE;
        default:
            return FALSE;  // responses: WebKit's default
    }
}

// window.open and target="_blank" that the page did not hand to the opener: no second window.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// The page (or WebDriver) asked to close: close the window, which ends the application.
void on_view_close(WebKitWebView*, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    if (shell->window) gtk_widget_destroy(shell->window);
}

void on_window_destroy(GtkWidget*, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    shell->window = nullptr;
    shell->view = nullptr;
    gtk_main_quit();
}

// A termination request ends the loop the same way closing does, so the cookie store and the
// web view's storage are written out.
gboolean on_terminate(gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    if (shell->window) {
        gtk_widget_destroy(shell->window);
    } else {
        gtk_main_quit();
    }
    return G_SOURCE_CONTINUE;
}

WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
    return static_cast<Shell*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    GValuePtr<WebKitApplicationInfo, webkit_application_info_unref> info(
        webkit_application_info_new());
    webkit_application_info_set_name(info.get(), shell->app_name.c_str());
    unsigned major = 0, minor = 0, micro = 0;
    std::sscanf(shell->version.c_str(), "%u.%u.%u", &major, &minor, &micro);
    webkit_application_info_set_version(info.get(), major, minor, micro);
    webkit_automation_session_set_application_info(session, info.get());
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), shell);
}

void set_window_icon(GtkWindow* window, const WindowIcon& icon) {
    if (icon.rgba.size() != static_cast<std::size_t>(WindowIcon::kSize * WindowIcon::kSize * 4))
        return;
    GBytesPtr bytes(g_bytes_new(icon.rgba.data(), icon.rgba.size()));
    GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                           WindowIcon::kSize, WindowIcon::kSize,
                                                           WindowIcon::kSize * 4));
    if (pixbuf) gtk_window_set_icon(window, pixbuf.get());
}

}  // namespace

Status run_main_window(const AppContext& ctx, const Router& router, bool automation) {
    // The window's class (WM_CLASS on X11, the app id on Wayland) comes from the program name;
    // pinned to the executable's name, whatever link started it, so desktops match the window to
    // the desktop entry's StartupWMClass.
    g_set_prgname(ctx.identity.executable.c_str());
    if (!gtk_init_check(nullptr, nullptr)) return Error{"cannot open the display"};

    const auto web_data = ctx.dirs.data / "webview";
    const auto web_cache = ctx.dirs.cache / "webview";
    for (const auto& dir : {web_data, web_cache}) {
        if (auto err = ensure_private_dir(dir)) return err;
    }

    // One owner for the shared objects; everything is registered before the view exists.
    GObjectPtr<WebKitWebsiteDataManager> data_manager(WEBKIT_WEBSITE_DATA_MANAGER(
        g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", web_data.c_str(),
                     "base-cache-directory", web_cache.c_str(), nullptr)));
    GObjectPtr<WebKitWebContext> web_context(
        webkit_web_context_new_with_website_data_manager(data_manager.get()));
    register_app_scheme(web_context.get(), ctx.assets, ctx.content_security_policy);

    Shell shell;
    shell.start_url = ctx.window.url;
    shell.app_name = ctx.identity.product_name;
    shell.version = ctx.identity.version;

    if (automation) {
        webkit_web_context_set_automation_allowed(web_context.get(), TRUE);
        g_signal_connect(web_context.get(), "automation-started", G_CALLBACK(on_automation_started),
                         &shell);
    }

    shell.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                              web_context.get(), "is-controlled-by-automation",
                                              automation ? TRUE : FALSE, nullptr));
    install_bridge(shell.view, kMainWebViewId, router);
    g_signal_connect(shell.view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(shell.view, "create", G_CALLBACK(on_create), nullptr);
    g_signal_connect(shell.view, "close", G_CALLBACK(on_view_close), &shell);
    // A new document owns none of the requests and bodies the one before left behind.
    g_signal_connect(shell.view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer) {
                         if (e == WEBKIT_LOAD_COMMITTED) drop_document_requests(kMainWebViewId);
                     }),
                     nullptr);

    shell.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(shell.window);
    gtk_window_set_title(window, ctx.window.title.c_str());
    gtk_window_set_default_size(window, ctx.window.width, ctx.window.height);
    GdkGeometry limits{};
    limits.min_width = ctx.window.min_width;
    limits.min_height = ctx.window.min_height;
    gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(window, ctx.window.resizable);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_window_set_role(window, ctx.window.label.c_str());
    if (ctx.icon) set_window_icon(window, *ctx.icon);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(shell.view));
    g_signal_connect(shell.window, "destroy", G_CALLBACK(on_window_destroy), &shell);

    const guint term_sources[] = {
        g_unix_signal_add(SIGTERM, on_terminate, &shell),
        g_unix_signal_add(SIGINT, on_terminate, &shell),
        g_unix_signal_add(SIGHUP, on_terminate, &shell),
    };

    gtk_widget_show_all(shell.window);
    gtk_widget_grab_focus(GTK_WIDGET(shell.view));

    auto load = [&shell] {
        if (shell.view) webkit_web_view_load_uri(shell.view, shell.start_url.c_str());
    };
    if (!ctx.dev_trust_cert.empty()) {
        // The document waits for the probe (bounded by its time-out) so the first images from
        // the sandbox already see the trusted certificate.
        trust_dev_certificate(
            web_context.get(), ctx.dev_trust_cert, ctx.service_origin, [load](Status error) {
                if (error)
                    std::fprintf(stderr, "development certificate not trusted: %s\n",
                                 error->message.c_str());
                load();
            });
    } else {
        load();
    }

    gtk_main();

    for (guint id : term_sources) g_source_remove(id);
    if (shell.window) gtk_widget_destroy(shell.window);
    return std::nullopt;
}

void close_main_window() {
    run_on_main([] {
        if (gtk_main_level() > 0) gtk_main_quit();
    });
}

}  // namespace tamwick
