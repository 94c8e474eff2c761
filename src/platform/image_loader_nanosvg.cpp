// The SVG half of the image loader, over nanosvg (Mikko Mononen, zlib licence; its licence text
// heads both headers and is copied beside the built launcher). nanosvg's implementation is
// compiled here and nowhere else.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#define NANOSVG_IMPLEMENTATION
#include <nanosvg.h>
#define NANOSVGRAST_IMPLEMENTATION
#include <nanosvgrast.h>

#include "platform/image_loader.h"

namespace qv::platform {
namespace {

// The largest side a picture may have: keeps the row stride, an int for nanosvg, in range.
constexpr int kMaxSide = 32767;

std::unexpected<ImageError> svg_error(const std::string& why) {
  const std::string what = "svg rasterisation failed";
  return std::unexpected(ImageError{
      {what + ": " + why, "ImageError { kind: \"" + what + "\", reason: \"" + why + "\" }"}});
}

// Where the document goes in the target: SVG's default "xMidYMid meet", the document scaled by
// the smaller ratio and centred along the other side.
struct Placement {
  float left, top, scale;
};

Placement place(const NSVGimage& image, int width, int height) {
  const float scale = std::min(float(width) / image.width, float(height) / image.height);
  return {(float(width) - image.width * scale) / 2, (float(height) - image.height * scale) / 2,
          scale};
}

// The picture under construction: premultiplied RGBA in [0, 1].
struct Canvas {
  int width, height;
  std::vector<float> pixels;

  // Lays one straight-alpha layer over the canvas; `flat`, when given, is the layer's one colour
  // (0xBBGGRR, nanosvg's order) and its own colour bytes are not read.
  void blend(const std::vector<std::uint8_t>& layer, std::optional<unsigned> flat) {
    float flat_rgb[3] = {};
    if (flat) {
      for (int c = 0; c < 3; ++c) flat_rgb[c] = float((*flat >> (8 * c)) & 0xff) / 255;
    }
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
      const float alpha = float(layer[i + 3]) / 255;
      if (alpha == 0) continue;
      for (int c = 0; c < 3; ++c) {
        const float colour = flat ? flat_rgb[c] : float(layer[i + c]) / 255;
        pixels[i + c] = colour * alpha + pixels[i + c] * (1 - alpha);
      }
      pixels[i + 3] = alpha + pixels[i + 3] * (1 - alpha);
    }
  }

  RgbaImage straight() const {
    RgbaImage image{width, height, std::vector<std::uint8_t>(pixels.size())};
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
      const float alpha = pixels[i + 3];
      if (alpha <= 0) continue;
      for (int c = 0; c < 3; ++c) {
        image.pixels[i + c] =
            std::uint8_t(std::lround(std::clamp(pixels[i + c] / alpha, 0.f, 1.f) * 255));
      }
      image.pixels[i + 3] = std::uint8_t(std::lround(std::clamp(alpha, 0.f, 1.f) * 255));
    }
    return image;
  }
};

// nanosvg blends in 8-bit premultiplied colour and rounds down, so the faint pixels along an edge
// come back far too dark once un-premultiplied. So each fill and each stroke is rasterised on its
// own, a flat colour as opaque white (whose coverage survives exactly), and the layers are
// blended here in floating point.
RgbaImage rasterise(NSVGrasterizer& rasteriser, NSVGimage& image, int width, int height) {
  const Placement at = place(image, width, height);
  Canvas canvas{width, height, std::vector<float>(std::size_t(width) * height * 4)};
  std::vector<std::uint8_t> layer(canvas.pixels.size());
  NSVGshape* const shapes = image.shapes;
  for (NSVGshape* shape = shapes; shape != nullptr; shape = shape->next) {
    if (!(shape->flags & NSVG_FLAGS_VISIBLE)) continue;
    NSVGshape alone = *shape;
    alone.next = nullptr;
    image.shapes = &alone;
    for (NSVGpaint NSVGshape::*part : {&NSVGshape::fill, &NSVGshape::stroke}) {
      const NSVGpaint paint = shape->*part;
      if (paint.type == NSVG_PAINT_NONE) continue;
      alone.fill.type = NSVG_PAINT_NONE;
      alone.stroke.type = NSVG_PAINT_NONE;
      alone.*part = paint;
      std::optional<unsigned> flat;
      if (paint.type == NSVG_PAINT_COLOR) {
        flat = paint.color & 0xffffffu;
        (alone.*part).color = paint.color | 0xffffffu;  // white, with the colour's own alpha
      }
      nsvgRasterize(&rasteriser, &image, at.left, at.top, at.scale, layer.data(), width, height,
                    width * 4);
      canvas.blend(layer, flat);
    }
  }
  image.shapes = shapes;
  return canvas.straight();
}

}  // namespace

Expected<RgbaImage, ImageError> rasterise_svg(std::span<const unsigned char> bytes, int width,
                                              int height) {
  if (width <= 0 || height <= 0) return svg_error("empty target size");
  if (width > kMaxSide || height > kMaxSide) return svg_error("target size too large");
  // nanosvg parses in place and reads up to a terminating NUL.
  std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::unique_ptr<NSVGimage, void (*)(NSVGimage*)> image(nsvgParse(text.data(), "px", 96.0f),
                                                               nsvgDelete);
  // Bytes that are no SVG document parse to an image without a size.
  const auto usable = [](float side) { return std::isfinite(side) && side > 0; };
  if (!image || !usable(image->width) || !usable(image->height)) {
    return svg_error("not an SVG document with a size");
  }
  const std::unique_ptr<NSVGrasterizer, void (*)(NSVGrasterizer*)> rasteriser(
      nsvgCreateRasterizer(), nsvgDeleteRasterizer);
  if (!rasteriser) return svg_error("out of memory");
  return rasterise(*rasteriser, *image, width, height);
}

}  // namespace qv::platform
