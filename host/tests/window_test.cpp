/*
 * Checks which URIs and HTTPS origins the shell accepts, and how it takes the window icon out of
 * the asset table. The URI and origin tests are plain string checks without a window. The icon
 * tests fill an asset table in memory, with a real PNG that png_of_color encodes through
 * gdk-pixbuf where one is needed, and compare the decoded bytes.
 */
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include "app/context.h"
#include "asset_fixture.h"
#include "shell/app_scheme.h"
#include "shell/gobject_ptr.h"
#include "shell/webkit/dev_trust.h"

namespace tamwick {
namespace {

TEST(MainFrameNavigation, OnlyOurOwnOrigin) {
    EXPECT_TRUE(is_app_uri("tamwick://localhost/index.html#/mall"));
    EXPECT_TRUE(is_app_uri("tamwick://localhost"));
    // A bare prefix comparison would let this and the next one through: here localhost is just the
    // start of a longer host name, and below it is the user part before the @, the host being
    // evil.test.
    EXPECT_FALSE(is_app_uri("tamwick://localhost.evil.test/index.html"));
    EXPECT_FALSE(is_app_uri("tamwick://localhost@evil.test/"));
    EXPECT_FALSE(is_app_uri("tamwick://other/index.html"));
    EXPECT_FALSE(is_app_uri("https://localhost/index.html"));
    EXPECT_FALSE(is_app_uri("about:blank"));
    EXPECT_FALSE(is_app_uri(nullptr));
}

// The object URLs our page makes, which alone may download (the bridge's Blob bodies).
TEST(MainFrameNavigation, BlobDownloadsOnlyOfOurPagesObjectUrls) {
    EXPECT_TRUE(is_app_blob_uri("blob:tamwick://localhost/7d0c-11"));
    for (const char* other :
         {"blob:tamwick://localhost/", "blob:tamwick://localhost/a/../b",
          "blob:tamwick://localhost/a?x", "blob:tamwick://localhost.evil/a",
          "blob:https://localhost/a", "tamwick://localhost/a", "blob:tamwick://localhost"}) {
        EXPECT_FALSE(is_app_blob_uri(other)) << other;
    }
}

TEST(DevTrust, ParsesHttpsOriginsOnly) {
    auto local = parse_https_origin("https://localhost:8443");
    ASSERT_TRUE(local.has_value());
    EXPECT_EQ(local->host, "localhost");
    EXPECT_EQ(local->port, 8443);
    auto plain = parse_https_origin("https://api.example.test");
    ASSERT_TRUE(plain.has_value());
    // Without a port in the text, the HTTPS default is filled in.
    EXPECT_EQ(plain->port, 443);
    auto v6 = parse_https_origin("https://[::1]:9000");
    ASSERT_TRUE(v6.has_value());
    // The brackets of an IPv6 literal stay part of the host.
    EXPECT_EQ(v6->host, "[::1]");
    EXPECT_EQ(v6->port, 9000);
    // Port 0 and 99999 lie outside 1 to 65535; a path or a user part is refused too, as an origin
    // has neither.
    for (const char* bad : {"http://localhost:8443", "https://", "https://h:0", "https://h:99999",
                            "https://h:x", "https://h/path", "https://u@h"}) {
        EXPECT_FALSE(parse_https_origin(bad).has_value()) << bad;
    }
}

// The colour is packed as 0xRRGGBBAA, so 0x12826cff is red 0x12, green 0x82, blue 0x6c and opaque.
std::string png_of_color(int size, guint32 rgba) {
    GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size, size));
    gdk_pixbuf_fill(pixbuf.get(), rgba);
    gchar* buffer = nullptr;
    gsize length = 0;
    gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &length, "png", nullptr, nullptr);
    GCharPtr owned(buffer);
    // The length must be passed along, because PNG data holds zero bytes that would end a C string
    // early.
    return std::string(owned.get(), length);
}

TEST(WindowIconTest, DecodedFromTheEmbeddedLogoAsThirtyTwoSquareRgba) {
    testing::AssetTable table;
    table.add("/index.html", "<html></html>");
    table.add("/assets/tamwick-logo-abc123.png", png_of_color(128, 0x12826cffu));
    auto icon = decode_window_icon(table.span());
    ASSERT_TRUE(icon.has_value());
    // 32 x 32 pixels of 4 bytes each make 4096. The source is one flat colour, so scaling down
    // from 128 leaves the pixel values exact.
    ASSERT_EQ(icon->rgba.size(), 4096u);
    EXPECT_EQ(icon->rgba[0], 0x12);
    EXPECT_EQ(icon->rgba[1], 0x82);
    EXPECT_EQ(icon->rgba[2], 0x6c);
    EXPECT_EQ(icon->rgba[3], 0xff);
    EXPECT_EQ(icon->rgba[4095], 0xff);
}

TEST(WindowIconTest, NoLogoOrABrokenOneGivesNoIcon) {
    testing::AssetTable none;
    none.add("/index.html", "<html></html>");
    // A valid PNG, so it is the name that rules it out.
    none.add("/assets/other.png", png_of_color(8, 0xffffffffu));
    EXPECT_FALSE(decode_window_icon(none.span()).has_value());

    testing::AssetTable broken;
    broken.add("/assets/tamwick-logo-x.png", "not a png");
    EXPECT_FALSE(decode_window_icon(broken.span()).has_value());
}

}  // namespace
}  // namespace tamwick
