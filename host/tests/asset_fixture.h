// Builds small embedded-file tables for tests: each file Brotli-compressed as the generator does.
#pragma once

#include <brotli/encode.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "shell/embedded_assets.h"

namespace tamwick::testing {

class AssetTable {
  public:
    void add(std::string key, const std::string& content) {
        std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(content.size()) + 16);
        std::size_t size = out.size();
        BrotliEncoderCompress(11, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(),
                              reinterpret_cast<const uint8_t*>(content.data()), &size, out.data());
        out.resize(size);
        add_raw(std::move(key), std::move(out), content.size());
    }

    // An entry whose bytes are whatever the caller gives (e.g. not Brotli at all).
    void add_raw(std::string key, std::vector<unsigned char> bytes, std::size_t original_size) {
        keys_.push_back(std::move(key));
        data_.push_back(std::move(bytes));
        entries_.push_back({keys_.back(), data_.back().data(), data_.back().size(), original_size});
        std::sort(entries_.begin(), entries_.end(),
                  [](const EmbeddedAsset& a, const EmbeddedAsset& b) { return a.key < b.key; });
    }

    std::span<const EmbeddedAsset> span() const { return entries_; }

  private:
    std::deque<std::string> keys_;  // stable addresses for the string_views
    std::deque<std::vector<unsigned char>> data_;
    std::vector<EmbeddedAsset> entries_;
};

}  // namespace tamwick::testing
