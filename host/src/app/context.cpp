/*
 * Assembles the application context and derives the window icon from an embedded PNG.
 * decode_window_icon finds the logo, unpacks and decodes it, then scales it into tightly packed
 * RGBA rows. A failure it detects yields no icon instead of an error, so build_app_context still
 * completes without one.
 */
#include "app/context.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>
#include <memory>

#include "app/config.h"
#include "build_config.h"
#include "shell/app_scheme.h"
#include "shell/gobject_ptr.h"

namespace tamwick {

namespace {

bool is_logo(std::string_view key) {
    constexpr std::string_view kPrefix = "/assets/tamwick-logo";
    constexpr std::string_view kSuffix = ".png";
    // The strict size check demands at least one character between prefix and suffix, so
    // "/assets/tamwick-logo-a.png" matches but "/assets/tamwick-logo.png" does not. It also keeps
    // the suffix offset from wrapping below zero.
    return key.size() > kPrefix.size() + kSuffix.size() &&
           key.substr(0, kPrefix.size()) == kPrefix &&
           key.substr(key.size() - kSuffix.size()) == kSuffix;
}

}  // namespace

std::optional<WindowIcon> decode_window_icon(std::span<const EmbeddedAsset> assets) {
    const EmbeddedAsset* logo = nullptr;
    for (const auto& a : assets) {
        // With several matches the last one wins.
        if (is_logo(a.key)) logo = &a;
    }
    if (!logo) return std::nullopt;
    auto png = decompress_asset(*logo);
    if (!png) return std::nullopt;

    GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
    if (!loader) return std::nullopt;
    const bool written = gdk_pixbuf_loader_write(loader.get(), png->data(), png->size(), nullptr);
    // Closed even when the write failed, as a loader must be closed before its last reference
    // goes. Closing also reports an image that ended too early.
    const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
    GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
    if (!written || !closed || !decoded) return std::nullopt;

    // Gives an image without alpha an opaque fourth channel, which the four-byte copy below relies
    // on; FALSE means no colour is made transparent.
    GObjectPtr<GdkPixbuf> with_alpha(gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0));
    if (!with_alpha) return std::nullopt;
    GObjectPtr<GdkPixbuf> scaled(gdk_pixbuf_scale_simple(with_alpha.get(), WindowIcon::kSize,
                                                         WindowIcon::kSize, GDK_INTERP_HYPER));
    if (!scaled || gdk_pixbuf_get_n_channels(scaled.get()) != 4) return std::nullopt;

    WindowIcon icon;
    icon.rgba.resize(WindowIcon::kSize * WindowIcon::kSize * 4);
    const int stride = gdk_pixbuf_get_rowstride(scaled.get());
    const guchar* pixels = gdk_pixbuf_read_pixels(scaled.get());
    for (int y = 0; y < WindowIcon::kSize; ++y) {
        // Source rows may be padded to the stride, so each is copied alone: row 1 starts at stride
        // in the source but at kSize * 4 in the icon.
        std::memcpy(icon.rgba.data() + y * WindowIcon::kSize * 4, pixels + y * stride,
                    WindowIcon::kSize * 4);
    }
    return icon;
}

// Start-up catches what is thrown here and exits with kPanicExitStatus.
AppContext build_app_context(std::span<const EmbeddedAsset> assets, AppDirs dirs) {
    AppContext ctx{
        .identity = config::identity(),
        .window = config::main_window(),
        .content_security_policy = config::content_security_policy(),
        .assets = assets,
        .icon = decode_window_icon(assets),
        .dirs = std::move(dirs),
        .service_origin = build::kServiceOrigin,
        .dev_trust_cert = build::kDevTrustCertPem,
    };
    return ctx;
}

}  // namespace tamwick
