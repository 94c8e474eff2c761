#pragma once
// A variable font (TTF, OTF or WOFF2) opened with FreeType at chosen axis values, rasterising
// glyphs to 8-bit coverage bitmaps. A font may come split into files by script (Latin, Latin
// Extended...); it is then opened from all of them as one. One object per thread; no I/O for a
// font in memory, reads of its file for a font opened from one.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/error.h"

namespace qv::platform {

// An axis value by its four-letter OpenType tag, e.g. {"wght", 800}.
struct AxisValue {
  std::string tag;
  float value = 0;
};

struct GlyphBitmap {
  int width = 0;
  int height = 0;
  float offset_x = 0;  // from the pen position to the bitmap's left edge
  float offset_y = 0;  // from the top of the line to the bitmap's top edge
  float advance = 0;
  std::vector<std::uint8_t> coverage;  // width * height bytes, rows from the top
};

using FontBytes = std::span<const unsigned char>;

class VariableFont {
 public:
  // Opens the font made of `files`, in order of preference: a glyph comes from the first file
  // that has it, and every glyph is scaled and placed by the first file's metrics, so a line
  // does not shift when it mixes files. The same axis values apply to every file; axes a file
  // does not have are ignored, the others keep its defaults. The bytes must outlive the object
  // (they are not copied). Fails if there is no file or any file is not a font.
  [[nodiscard]] static Expected<VariableFont, Error> open(std::span<const FontBytes> files,
                                                          std::span<const AxisValue> axes);
  // The font of one file.
  [[nodiscard]] static Expected<VariableFont, Error> open(FontBytes bytes,
                                                          std::span<const AxisValue> axes);
  // Face `index` of the font file at `path` (an installed font), read from the file as glyphs
  // are needed rather than loaded whole. Fails if the file cannot be read or holds no such
  // scalable face.
  [[nodiscard]] static Expected<VariableFont, Error> open_file(const std::filesystem::path& path,
                                                               int index,
                                                               std::span<const AxisValue> axes);
  VariableFont(VariableFont&&) noexcept;
  VariableFont& operator=(VariableFont&&) noexcept;
  ~VariableFont();

  // Rasterises `codepoint` for a line `line_height` pixels high (the first file's ascender to
  // descender, the measure the GUI's own fonts use); none when no file has a glyph for it.
  [[nodiscard]] std::optional<GlyphBitmap> glyph(char32_t codepoint, float line_height);
  // Whether some file of the font has a glyph for `codepoint`.
  [[nodiscard]] bool has_glyph(char32_t codepoint) const;
  // How many faces the font's first file holds (a collection holds several).
  [[nodiscard]] int faces_in_file() const;

 private:
  struct Faces;
  explicit VariableFont(std::unique_ptr<Faces> faces);
  std::unique_ptr<Faces> faces_;
};

}  // namespace qv::platform
