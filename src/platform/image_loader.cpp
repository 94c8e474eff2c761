/*
 * Decodes PNG or JPEG bytes with stb_image, asking for four channels so any source layout comes
 * back as RGBA, then copies the pixels into an owned vector and frees stb's buffer.
 */
#include "platform/image_loader.h"

#include <stb_image.h>

#include <memory>
#include <string>

namespace qv::platform {
namespace {

ImageError image_error(const std::string& what, const std::string& why) {
  return ImageError{
      {what + ": " + why, "ImageError { kind: \"" + what + "\", reason: \"" + why + "\" }"}};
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
  // Four bytes per pixel because four channels were requested, whatever `channels` reports; a 3 by
  // 2 picture gives 24 bytes.
  const std::size_t size = std::size_t(width) * height * 4;
  return RgbaImage{width, height, std::vector<std::uint8_t>(pixels.get(), pixels.get() + size)};
}

}  // namespace qv::platform
