// The user interface compiled into the executable: the Vite output, each file Brotli-compressed
// at build time by host/tools/embed_assets. The table is generated; this header is its contract.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace tamwick {

struct EmbeddedAsset {
    std::string_view key;             // path from the scheme's root: "/index.html", "/assets/..."
    const unsigned char* compressed;  // Brotli stream
    std::size_t compressed_size;
    std::size_t original_size;  // bytes after decompression
};

// Every embedded file, sorted by key. Implemented by the generated source.
std::span<const EmbeddedAsset> embedded_assets();

}  // namespace tamwick
