// Opens URLs with the desktop's default handler for their scheme, through GIO.
#include <gio/gio.h>
#include <gtk/gtk.h>

#include "platform/url_opener.h"

namespace tamwick {

namespace {

class GioUrlOpener final : public UrlOpener {
  public:
    void open(const std::string& url, Done done) override {
        // A launch context from the display lets the opened application take the focus.
        GAppLaunchContext* context = nullptr;
        if (GdkDisplay* display = gdk_display_get_default()) {
            context = G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display));
        }
        auto* pending = new Done(std::move(done));
        g_app_info_launch_default_for_uri_async(
            url.c_str(), context, nullptr,
            [](GObject*, GAsyncResult* result, gpointer data) {
                std::unique_ptr<Done> finish(static_cast<Done*>(data));
                GError* error = nullptr;
                std::optional<std::string> failure;
                if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
                    failure = error != nullptr ? error->message : "the URL could not be opened";
                    g_clear_error(&error);
                }
                (*finish)(std::move(failure));
            },
            pending);
        if (context != nullptr) g_object_unref(context);
    }
};

}  // namespace

std::shared_ptr<UrlOpener> make_system_url_opener() { return std::make_shared<GioUrlOpener>(); }

}  // namespace tamwick
