#pragma once
// Decoding the launcher's built-in pictures into RGBA pixels. Pure CPU work: no I/O, callable
// from any thread.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/error.h"

namespace qv::platform {

// Pixels in rows from the top, 4 bytes per pixel (R, G, B, A), straight (not premultiplied) alpha.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// Decodes a PNG or JPEG file's bytes; any channel layout comes back as RGBA.
[[nodiscard]] Expected<RgbaImage, ImageError> decode_image(std::span<const unsigned char> bytes);
// Rasterises an SVG document so that it fills `width` by `height` pixels (its aspect ratio kept).
[[nodiscard]] Expected<RgbaImage, ImageError> rasterise_svg(std::span<const unsigned char> bytes,
                                                            int width, int height);

}  // namespace qv::platform
