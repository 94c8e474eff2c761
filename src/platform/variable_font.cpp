#include "platform/variable_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H

#include <cmath>

namespace qv::platform {

struct VariableFont::Faces {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Faces() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

namespace {

Error freetype_error(const char* step, FT_Error code) {
  const char* text = FT_Error_String(code);
  std::string why = std::string(step) + ": " + (text ? text : "FreeType error") + " (" +
                    std::to_string(code) + ")";
  return Error{why, "FontError { step: \"" + std::string(step) + "\", code: " +
                        std::to_string(code) + " }"};
}

FT_ULong tag_of(const std::string& tag) {
  if (tag.size() != 4) return 0;
  return FT_MAKE_TAG(tag[0], tag[1], tag[2], tag[3]);
}

FT_Error apply_axes(FT_Library library, FT_Face face, std::span<const AxisValue> axes) {
  FT_MM_Var* master = nullptr;
  if (FT_Get_MM_Var(face, &master) != 0) return 0;  // not a variable font: nothing to set
  std::vector<FT_Fixed> coords(master->num_axis);
  for (FT_UInt i = 0; i < master->num_axis; ++i) {
    coords[i] = master->axis[i].def;
    for (const AxisValue& axis : axes) {
      if (tag_of(axis.tag) == master->axis[i].tag) coords[i] = FT_Fixed(axis.value * 65536.0f);
    }
  }
  const FT_Error error = FT_Set_Var_Design_Coordinates(face, master->num_axis, coords.data());
  FT_Done_MM_Var(library, master);
  return error;
}

}  // namespace

VariableFont::VariableFont(std::unique_ptr<Faces> faces) : faces_(std::move(faces)) {}
VariableFont::VariableFont(VariableFont&&) noexcept = default;
VariableFont& VariableFont::operator=(VariableFont&&) noexcept = default;
VariableFont::~VariableFont() = default;

Expected<VariableFont, Error> VariableFont::open(std::span<const unsigned char> bytes,
                                                 std::span<const AxisValue> axes) {
  auto faces = std::make_unique<Faces>();
  if (FT_Error e = FT_Init_FreeType(&faces->library)) return std::unexpected(freetype_error("init", e));
  if (FT_Error e = FT_New_Memory_Face(faces->library, bytes.data(), FT_Long(bytes.size()), 0,
                                      &faces->face)) {
    return std::unexpected(freetype_error("open", e));
  }
  if (FT_Error e = apply_axes(faces->library, faces->face, axes)) {
    return std::unexpected(freetype_error("variation", e));
  }
  return VariableFont(std::move(faces));
}

std::optional<GlyphBitmap> VariableFont::glyph(char32_t codepoint, float line_height) {
  FT_Face face = faces_->face;
  const FT_UInt index = FT_Get_Char_Index(face, codepoint);
  if (index == 0) return std::nullopt;
  // Scale the em so that ascender to descender spans the line, as the GUI's own builder does.
  const float units = float(face->ascender - face->descender);
  const float em = line_height * float(face->units_per_EM) / units;
  if (FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(em * 64)), 72, 72) != 0) return std::nullopt;
  if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_LIGHT) != 0) return std::nullopt;
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return std::nullopt;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  const float baseline = std::round(line_height * float(face->ascender) / units);
  GlyphBitmap out{int(bitmap.width), int(bitmap.rows), float(slot->bitmap_left),
                  baseline - float(slot->bitmap_top), float(slot->advance.x) / 64.0f, {}};
  out.coverage.resize(std::size_t(out.width) * out.height);
  for (int y = 0; y < out.height; ++y) {
    const unsigned char* row = bitmap.buffer + std::ptrdiff_t(y) * bitmap.pitch;
    std::copy(row, row + out.width, out.coverage.begin() + std::ptrdiff_t(y) * out.width);
  }
  return out;
}

}  // namespace qv::platform
