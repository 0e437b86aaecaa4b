// A request path on the app's scheme, resolved and served from a small embedded table (one
// entry of it corrupt). Beyond "no crash": a served name never climbs out or carries a NUL, a
// resolved key is always one the table has, and the answer's status matches the reason.
#include <brotli/encode.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzz_check.h"
#include "shell/app_scheme.h"

namespace {

using namespace tamwick;

bool has_parent_segment(std::string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

// Files shaped like the Vite output, Brotli-compressed as the build embeds them, sorted by key.
class Table {
  public:
    Table() {
        add("/about.html", "<p>about</p>");
        add("/assets/app.js", "console.log(1)");
        add("/assets/app.css", "body{}");
        add("/docs/index.html", "<p>docs</p>");
        add("/empty.txt", "");
        add("/index.html", "<!doctype html>");
        // Not a Brotli stream: serving it must answer 500, not crash.
        keys_.push_back("/broken.js");
        data_.push_back({0xde, 0xad, 0xbe, 0xef});
        entries_.push_back({keys_.back(), data_.back().data(), data_.back().size(), 64});
        std::sort(entries_.begin(), entries_.end(),
                  [](const EmbeddedAsset& a, const EmbeddedAsset& b) { return a.key < b.key; });
    }

    std::span<const EmbeddedAsset> assets() const { return entries_; }

    bool has(std::string_view key) const {
        for (const auto& entry : entries_) {
            if (entry.key == key) return true;
        }
        return false;
    }

  private:
    void add(std::string key, const std::string& content) {
        std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(content.size()) + 16);
        std::size_t size = out.size();
        FUZZ_CHECK(BrotliEncoderCompress(
            BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(),
            reinterpret_cast<const std::uint8_t*>(content.data()), &size, out.data()));
        out.resize(size);
        keys_.push_back(std::move(key));
        data_.push_back(std::move(out));
        entries_.push_back({keys_.back(), data_.back().data(), size, content.size()});
    }

    std::deque<std::string> keys_;  // stable addresses for the entries' views
    std::deque<std::vector<unsigned char>> data_;
    std::vector<EmbeddedAsset> entries_;
};

const Table& table() {
    static const Table instance;
    return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view path(reinterpret_cast<const char*>(data), size);
    const Table& files = table();

    const auto name = asset_name_for_path(path);
    if (name) {
        FUZZ_CHECK(name->find('\0') == std::string::npos);
        FUZZ_CHECK(!has_parent_segment(*name));
    }

    const auto key =
        resolve_asset_key(path, [&](std::string_view candidate) { return files.has(candidate); });
    // The table has /index.html, the last candidate, so any accepted path resolves.
    FUZZ_CHECK(key.has_value() == name.has_value());
    if (key) FUZZ_CHECK(files.has(*key));

    const std::string policy = "default-src 'self'";
    auto served = serve_asset(path, files.assets(), policy);
    if (const auto* error = std::get_if<Error>(&served)) {
        FUZZ_CHECK(error->code == 400 || error->code == 404 || error->code == 500);
        FUZZ_CHECK((error->code == 400) == !name.has_value());
        if (error->code == 500) FUZZ_CHECK(key == "/broken.js");
        return 0;
    }
    const ServedAsset& asset = std::get<ServedAsset>(served);
    FUZZ_CHECK(key == asset.key);
    FUZZ_CHECK(!asset.headers.empty() && asset.headers.front().first == "Content-Type");
    // Every answer carries the policy and nosniff, whatever kind of file it is.
    bool has_policy = false, has_nosniff = false;
    for (const auto& [header, value] : asset.headers) {
        if (header == "Content-Security-Policy") has_policy = value == policy;
        if (header == "X-Content-Type-Options") has_nosniff = value == "nosniff";
    }
    FUZZ_CHECK(has_policy && has_nosniff);

    (void)content_type_for(path);
    (void)percent_decode(path);
    return 0;
}
