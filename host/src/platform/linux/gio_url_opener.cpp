// Opens URLs with the desktop's default handler for their scheme, through GIO.
#include <gio/gio.h>
#include <gtk/gtk.h>

#include "core/error_texts.h"
#include "platform/url_opener.h"
#include "shell/gobject_ptr.h"

namespace tamwick {

namespace {

class GioUrlOpener final : public UrlOpener {
  public:
    void open(const std::string& url, Done done) override {
        // A launch context from the display lets the opened application take the focus.
        GObjectPtr<GAppLaunchContext> context;
        if (GdkDisplay* display = gdk_display_get_default()) {
            context.reset(G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)));
        }
        auto* pending = new Done(std::move(done));
        g_app_info_launch_default_for_uri_async(
            url.c_str(), context.get(), nullptr,
            [](GObject*, GAsyncResult* result, gpointer data) {
                std::unique_ptr<Done> finish(static_cast<Done*>(data));
                GErrorPtr error;
                Status failure;
                if (!g_app_info_launch_default_for_uri_finish(result, out(error))) {
                    failure = Error{error ? error->message : errors::kUrlNotOpened};
                }
                (*finish)(std::move(failure));
            },
            pending);
    }
};

}  // namespace

std::shared_ptr<UrlOpener> make_system_url_opener() { return std::make_shared<GioUrlOpener>(); }

}  // namespace tamwick
