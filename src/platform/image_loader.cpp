#include "platform/image_loader.h"

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <stb_image.h>

#include <memory>
#include <string>

namespace qv::platform {
namespace {

ImageError image_error(const std::string& what, const std::string& why) {
  return ImageError{
      {what + ": " + why, "ImageError { kind: \"" + what + "\", reason: \"" + why + "\" }"}};
}

// cairo hands back premultiplied pixels in native-endian ARGB words; the GUI blends straight
// alpha, so each pixel is un-premultiplied on the way out.
RgbaImage from_cairo(cairo_surface_t* surface, int width, int height) {
  RgbaImage image{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t argb = row[x];
      const unsigned a = argb >> 24;
      std::uint8_t* out = &image.pixels[(std::size_t(y) * width + x) * 4];
      for (int c = 0; c < 3; ++c) {
        const unsigned premultiplied = (argb >> (16 - 8 * c)) & 0xff;
        out[c] = a == 0 ? 0 : std::uint8_t((premultiplied * 255 + a / 2) / a);
      }
      out[3] = std::uint8_t(a);
    }
  }
  return image;
}

}  // namespace

Expected<RgbaImage, ImageError> decode_image(std::span<const unsigned char> bytes) {
  int width = 0, height = 0, channels = 0;
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(bytes.data(), int(bytes.size()), &width, &height, &channels, 4),
      stbi_image_free);
  if (!pixels) {
    const char* reason = stbi_failure_reason();
    return std::unexpected(image_error("image decoding failed", reason ? reason : "unknown"));
  }
  const std::size_t size = std::size_t(width) * height * 4;
  return RgbaImage{width, height, std::vector<std::uint8_t>(pixels.get(), pixels.get() + size)};
}

Expected<RgbaImage, ImageError> rasterise_svg(std::span<const unsigned char> bytes, int width,
                                              int height) {
  if (width <= 0 || height <= 0) {
    return std::unexpected(image_error("svg rasterisation failed", "empty target size"));
  }
  GError* error = nullptr;
  std::unique_ptr<RsvgHandle, void (*)(gpointer)> handle(
      rsvg_handle_new_from_data(bytes.data(), bytes.size(), &error), g_object_unref);
  auto failure = [&error] {
    std::string why = error ? error->message : "unknown";
    if (error) g_error_free(error);
    return std::unexpected(image_error("svg rasterisation failed", why));
  };
  if (!handle) return failure();
  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), cairo_surface_destroy);
  std::unique_ptr<cairo_t, void (*)(cairo_t*)> cairo(cairo_create(surface.get()), cairo_destroy);
  const RsvgRectangle viewport{0, 0, double(width), double(height)};
  if (!rsvg_handle_render_document(handle.get(), cairo.get(), &viewport, &error)) return failure();
  cairo_surface_flush(surface.get());
  return from_cairo(surface.get(), width, height);
}

}  // namespace qv::platform
