// Small real PNG pictures made in code, so seeded records have images a web view can show
// without anything being downloaded.
#pragma once

#include <cstdint>
#include <string>

namespace sandbox {

struct Rgb {
    std::uint8_t r, g, b;
};

// A `width` x `height` picture: diagonal stripes of `background` and a lighter shade of it,
// with `label` (digits only; other characters are skipped) drawn large in `ink` in the middle.
std::string striped_png(int width, int height, Rgb background, Rgb ink, const std::string& label);

}  // namespace sandbox
