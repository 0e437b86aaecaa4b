// PNG with a four-colour palette and stored (uncompressed) deflate blocks: no compression
// library is needed, and at two bits a pixel the pictures stay a few kilobytes.
#include "core/png_image.h"

#include <algorithm>
#include <array>
#include <vector>

namespace sandbox {

namespace {

// The CRC that PNG chunks carry, taken a byte at a time. The table holds the effect of eight
// single-bit steps for each byte value and is built once, on the first call.
std::uint32_t crc32(const std::string& bytes) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// The checksum that ends a zlib stream: `a` is 1 plus the sum of the bytes, `b` the sum of the
// successive `a` values. Reducing by 65521 at each step keeps both within 16 bits, so they can be
// joined into one number.
std::uint32_t adler32(const std::string& bytes) {
    std::uint32_t a = 1, b = 0;
    for (unsigned char byte : bytes) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

void put_u32(std::string& out, std::uint32_t value) {
    // Highest byte first, as PNG and the zlib checksum need: 258 becomes 0, 0, 1, 2.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

void put_chunk(std::string& out, const char* type, const std::string& data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    // The length written above counts the data alone, while the checksum covers type and data
    // together. `type` must have at least four characters.
    std::string typed = std::string(type, 4) + data;
    out += typed;
    put_u32(out, crc32(typed));
}

// A zlib stream of stored blocks (at most 65535 bytes each).
std::string zlib_stored(const std::string& raw) {
    std::string out{'\x78', '\x01'};
    std::size_t offset = 0;
    // The body runs once even for empty input, because the stream needs a final block.
    do {
        const std::size_t size = std::min<std::size_t>(65535, raw.size() - offset);
        const bool last = offset + size == raw.size();
        // The lowest bit marks the last block; the zero bits above it say "stored".
        out.push_back(last ? 1 : 0);
        // Length and then its complement, low byte first: a size of 300 gives 2C 01 D3 FE in hex.
        out.push_back(static_cast<char>(size & 0xFF));
        out.push_back(static_cast<char>(size >> 8));
        out.push_back(static_cast<char>(~size & 0xFF));
        out.push_back(static_cast<char>((~size >> 8) & 0xFF));
        out.append(raw, offset, size);
        offset += size;
    } while (offset < raw.size());
    // Taken over the raw bytes, not over the blocks with their headers.
    put_u32(out, adler32(raw));
    return out;
}

// 3x5 digit shapes, one row a line, bit 2 the left column.
constexpr std::array<std::array<std::uint8_t, 5>, 10> kDigits{{
    {7, 5, 5, 5, 7},
    {2, 6, 2, 2, 7},
    {7, 1, 7, 4, 7},
    {7, 1, 7, 1, 7},
    {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7},
    {7, 1, 1, 1, 1},
    {7, 5, 7, 5, 7},
    {7, 5, 7, 1, 7},
}};

Rgb lighter(Rgb colour) {
    // Moves a quarter of the way to white: 100 becomes 100 + 155 / 4 = 138, and 255 stays, so the
    // result cannot overflow.
    auto lift = [](std::uint8_t v) { return static_cast<std::uint8_t>(v + (255 - v) / 4); };
    return {lift(colour.r), lift(colour.g), lift(colour.b)};
}

}  // namespace

// Works on one palette index per pixel: the stripes fill the buffer, the digits are stamped over
// them, then the rows are packed and wrapped into chunks.
std::string striped_png(int width, int height, Rgb background, Rgb ink, const std::string& label) {
    // Palette indices: 0 background, 1 stripe, 2 ink.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        // x + y is constant along a diagonal, so the index changes every 16 steps: sums 0 to 15
        // give 0, 16 to 31 give 1.
        for (int x = 0; x < width; ++x) pixels[y * width + x] = ((x + y) / 16) % 2;
    }

    std::string digits;
    for (char c : label) {
        if (c >= '0' && c <= '9') digits.push_back(c);
    }
    if (!digits.empty()) {
        // A digit takes three cells and a gap, and the extra cell leaves a margin; seven rows are
        // five of digit and two of margin. For 160 x 120 and "42" the cell is min(160 / 9, 120 /
        // 7) = 17, the text 7 * 17 = 119 wide, starting at x 20 and y 17.
        const int cell =
            std::max(1, std::min(width / (static_cast<int>(digits.size()) * 4 + 1), height / 7));
        const int text_width = (static_cast<int>(digits.size()) * 4 - 1) * cell;
        const int left = (width - text_width) / 2;
        const int top = (height - 5 * cell) / 2;
        for (std::size_t i = 0; i < digits.size(); ++i) {
            const auto& shape = kDigits[digits[i] - '0'];
            for (int row = 0; row < 5; ++row) {
                for (int column = 0; column < 3; ++column) {
                    if (!(shape[row] & (4 >> column))) continue;
                    const int x0 = left + (static_cast<int>(i) * 4 + column) * cell;
                    const int y0 = top + row * cell;
                    for (int y = y0; y < y0 + cell; ++y) {
                        for (int x = x0; x < x0 + cell; ++x) pixels[y * width + x] = 2;
                    }
                }
            }
        }
    }

    // Two bits a pixel, a filter byte (none) before every row.
    const int row_bytes = (width * 2 + 7) / 8;
    std::string raw;
    raw.reserve(static_cast<std::size_t>(row_bytes + 1) * height);
    for (int y = 0; y < height; ++y) {
        raw.push_back('\0');
        for (int byte = 0; byte < row_bytes; ++byte) {
            std::uint8_t packed = 0;
            for (int k = 0; k < 4; ++k) {
                const int x = byte * 4 + k;
                // The last byte of a row can reach past the width; those positions are padded with
                // 0. A width of 5 takes two bytes, with three padded places.
                const std::uint8_t index = x < width ? pixels[y * width + x] : 0;
                // The leftmost pixel goes into the top bits: indices 0, 1, 2, 0 pack to 00011000.
                packed |= index << (6 - 2 * k);
            }
            raw.push_back(static_cast<char>(packed));
        }
    }

    std::string header;
    put_u32(header, static_cast<std::uint32_t>(width));
    put_u32(header, static_cast<std::uint32_t>(height));
    header += std::string{'\x02', '\x03', '\0', '\0', '\0'};  // 2-bit palette, no interlace

    const Rgb stripe = lighter(background);
    std::string palette;
    // The order must match the indices written into `pixels`: background 0, stripe 1, ink 2.
    for (const Rgb& colour : {background, stripe, ink}) {
        palette.push_back(static_cast<char>(colour.r));
        palette.push_back(static_cast<char>(colour.g));
        palette.push_back(static_cast<char>(colour.b));
    }

    std::string png("\x89PNG\r\n\x1a\n", 8);
    // IHDR has to come first, the palette before the pixel data, and IEND last.
    put_chunk(png, "IHDR", header);
    put_chunk(png, "PLTE", palette);
    put_chunk(png, "IDAT", zlib_stored(raw));
    put_chunk(png, "IEND", "");
    return png;
}

}  // namespace sandbox
