#include "shell/webkit/blob_downloads.h"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "core/error_texts.h"
#include "shell/app_scheme.h"
#include "shell/gobject_ptr.h"

namespace tamwick {

namespace {

constexpr const char kHandoverKey[] = "tamwick-blob-handover";
constexpr const char kWatchedKey[] = "tamwick-blob-downloads";
constexpr const char kDownloadKey[] = "tamwick-blob-download";

// Downloads no call waits for yet may hold this many of the largest bodies, in memory or in
// the runtime folder, together.
constexpr std::uint64_t kHeldBodies = 2;
constexpr std::size_t kMaxUnclaimed = 16;
constexpr auto kPatience = std::chrono::seconds(60);

// A view's handover, with the timer that lets waits run out while anything is held.
struct ViewHandover {
    explicit ViewHandover(std::uint64_t max_bytes)
        : table(kMaxUnclaimed, kPatience, kHeldBodies * max_bytes), max_bytes(max_bytes) {}

    BlobHandover table;
    std::uint64_t max_bytes = 0;
    // Why a download is refused: the handover hands its calls the same text.
    std::string refusal = errors::blob_bodies_over_bound(kHeldBodies * max_bytes);
    guint timer = 0;

    // Calls still waiting go with the view, unanswered: their page has gone.
    ~ViewHandover() {
        if (timer != 0) g_source_remove(timer);
    }

    void keep_time() {
        if (timer != 0 || table.empty()) return;
        timer = g_timeout_add_seconds(
            1,
            [](gpointer data) -> gboolean {
                auto* self = static_cast<ViewHandover*>(data);
                if (self->table.expire(BlobHandover::Clock::now())) return G_SOURCE_CONTINUE;
                self->timer = 0;
                return G_SOURCE_REMOVE;
            },
            this);
    }
};

ViewHandover* handover_of(WebKitWebView* view) {
    return view != nullptr
               ? static_cast<ViewHandover*>(g_object_get_data(G_OBJECT(view), kHandoverKey))
               : nullptr;
}

// The private folder the engine writes Blob bodies into: made on first use, readable by this
// user only, in the runtime folder (memory, on most systems) when there is one; removed at
// exit. Each file in it is deleted as soon as it is read.
struct PrivateFolder {
    std::string path;

    PrivateFolder() {
        for (const char* base : {g_get_user_runtime_dir(), g_get_tmp_dir()}) {
            std::string name = std::string(base) + "/tamwick-blobs-XXXXXX";
            if (g_mkdtemp_full(name.data(), 0700) != nullptr) {
                path = std::move(name);
                return;
            }
        }
    }
    ~PrivateFolder() {
        if (!path.empty()) g_rmdir(path.c_str());
    }
};

const std::string& private_folder() {
    static const PrivateFolder folder;
    return folder.path;
}

// The file's bytes, at most `max_bytes` of them.
Result<Bytes> read_file(const std::string& path, std::uint64_t max_bytes) {
    const int fd = g_open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return Error{errors::blob_body_failed(g_strerror(errno))};
    struct stat status {};
    Result<Bytes> result = Error{errors::blob_body_failed("the file is not a regular file")};
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        if (static_cast<std::uint64_t>(status.st_size) > max_bytes) {
            result = Error{errors::call_too_large(max_bytes)};
        } else {
            Bytes bytes(static_cast<std::size_t>(status.st_size));
            std::size_t done = 0;
            while (done < bytes.size()) {
                const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            if (done == bytes.size()) {
                result = std::move(bytes);
            } else {
                result = Error{errors::blob_body_failed("the file ended early")};
            }
        }
    }
    close(fd);
    return result;
}

// One Blob's download, kept on the download object while it lasts.
struct BlobDownload {
    WebKitWebView* view;  // weak: cleared when the view goes
    std::string url;
    std::string path;  // where the engine writes it, once decided
    std::uint64_t max_bytes;
    std::optional<std::string> failure;

    ~BlobDownload() {
        if (view != nullptr) {
            g_object_remove_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&view));
        }
        if (!path.empty()) g_remove(path.c_str());
    }
};

BlobDownload* download_state(WebKitDownload* download) {
    return static_cast<BlobDownload*>(g_object_get_data(G_OBJECT(download), kDownloadKey));
}

gboolean on_decide_destination(WebKitDownload* download, gchar*, gpointer) {
    auto* state = download_state(download);
    if (state->failure) {  // refused as it began: nothing is written
        webkit_download_cancel(download);
        return TRUE;
    }
    static std::uint64_t next = 1;  // main thread only
    const std::string& folder = private_folder();
    if (folder.empty()) {
        state->failure = errors::blob_body_failed("no private folder to write it into");
        webkit_download_cancel(download);
        return TRUE;
    }
    state->path = folder + "/blob-" + std::to_string(next++);
    GCharPtr uri(g_filename_to_uri(state->path.c_str(), nullptr, nullptr));
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, uri.get());
    return TRUE;
}

void on_received_data(WebKitDownload* download, guint64, gpointer) {
    auto* state = download_state(download);
    if (state->failure) return;
    const std::uint64_t received = webkit_download_get_received_data_length(download);
    if (received > state->max_bytes) {
        state->failure = errors::call_too_large(state->max_bytes);
        webkit_download_cancel(download);
        return;
    }
    auto* handover = handover_of(state->view);
    if (handover != nullptr && !handover->table.receiving(state->url, received)) {
        state->failure = handover->refusal;
        webkit_download_cancel(download);
    }
}

void on_failed(WebKitDownload* download, GError* error, gpointer) {
    auto* state = download_state(download);
    if (!state->failure) state->failure = errors::blob_body_failed(error->message);
}

// Emitted last, after a failure too.
void on_finished(WebKitDownload* download, gpointer) {
    auto* state = download_state(download);
    Result<Bytes> bytes = state->failure ? Result<Bytes>(Error{*state->failure})
                                         : read_file(state->path, state->max_bytes);
    if (!state->path.empty()) {
        g_remove(state->path.c_str());
        state->path.clear();
    }
    if (auto* handover = handover_of(state->view)) {
        handover->table.arrive(state->url, std::move(bytes), BlobHandover::Clock::now());
        handover->keep_time();
    }
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
    WebKitWebView* view = webkit_download_get_web_view(download);
    auto* handover = handover_of(view);
    WebKitURIRequest* request = webkit_download_get_request(download);
    const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    // Anything else (a link saved from the context menu) is the engine's as before.
    if (handover == nullptr || uri == nullptr || !is_app_blob_uri(uri)) return;
    auto* state = new BlobDownload{view, uri, {}, handover->max_bytes, std::nullopt};
    if (!handover->table.receiving(uri, 0)) state->failure = handover->refusal;
    g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&state->view));
    g_object_set_data_full(G_OBJECT(download), kDownloadKey, state,
                           [](gpointer p) { delete static_cast<BlobDownload*>(p); });
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    g_signal_connect(download, "received-data", G_CALLBACK(on_received_data), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
}

}  // namespace

void attach_blob_handover(WebKitWebView* view, std::uint64_t max_bytes) {
    auto* handover = new ViewHandover(max_bytes);
    g_object_set_data_full(G_OBJECT(view), kHandoverKey, handover,
                           [](gpointer p) { delete static_cast<ViewHandover*>(p); });
    WebKitWebContext* context = webkit_web_view_get_context(view);
    if (g_object_get_data(G_OBJECT(context), kWatchedKey) != nullptr) return;
    g_object_set_data(G_OBJECT(context), kWatchedKey, GINT_TO_POINTER(1));
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

void await_blob_body(WebKitWebView* view, const BlobBody& body, BlobHandover::Delivery deliver) {
    auto* handover = handover_of(view);
    if (handover == nullptr) {
        deliver(Error{errors::kBlobBodyLeftBehind});
        return;
    }
    handover->table.expect(body, std::move(deliver), BlobHandover::Clock::now());
    handover->keep_time();
}

}  // namespace tamwick
