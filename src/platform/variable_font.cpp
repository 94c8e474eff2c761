#include "platform/variable_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H

#include <cmath>
#include <fstream>
#include <utility>

namespace qv::platform {

namespace {

// An installed font file that FreeType reads through as glyphs are needed. FreeType's own file
// opening takes a narrow name, which on Windows goes through the ANSI code page and misses any
// folder named in other letters; the standard library opens a path wide there. Reading on
// demand rather than loading the file keeps multi-megabyte collections (CJK ones) off the heap,
// where several faces of one collection may be open at once.
struct FontFile {
  std::filebuf file;
  FT_StreamRec stream{};
};

unsigned long read_font_file(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                             unsigned long count) {
  auto& file = static_cast<FontFile*>(stream->descriptor.pointer)->file;
  // A count of 0 is a seek, which reports failure with a non-zero result.
  if (offset > stream->size) return count == 0 ? 1 : 0;
  if (file.pubseekpos(std::streamoff(offset), std::ios::in) == std::streampos(-1)) {
    return count == 0 ? 1 : 0;
  }
  if (count == 0) return 0;
  const std::streamsize got = file.sgetn(reinterpret_cast<char*>(buffer), std::streamsize(count));
  return got > 0 ? static_cast<unsigned long>(got) : 0;
}

}  // namespace

// The font's files in order of preference; the first one's metrics lay out every glyph.
struct VariableFont::Faces {
  FT_Library library = nullptr;
  std::vector<FT_Face> faces;
  // Read by FreeType until its faces are done, so they go after them.
  std::unique_ptr<FontFile> file;
  ~Faces() {
    for (FT_Face face : faces) FT_Done_Face(face);
    file.reset();
    if (library) FT_Done_FreeType(library);
  }
};

namespace {

Error freetype_error(const char* step, FT_Error code) {
  const char* text = FT_Error_String(code);
  std::string why = std::string(step) + ": " + (text ? text : "FreeType error") + " (" +
                    std::to_string(code) + ")";
  return Error{
      why, "FontError { step: \"" + std::string(step) + "\", code: " + std::to_string(code) + " }"};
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

// The first face with a glyph for `codepoint` and that glyph's index; index 0 when none has one.
std::pair<FT_Face, FT_UInt> face_for(const std::vector<FT_Face>& faces, char32_t codepoint) {
  for (FT_Face face : faces) {
    if (const FT_UInt index = FT_Get_Char_Index(face, codepoint)) return {face, index};
  }
  return {nullptr, 0};
}

}  // namespace

VariableFont::VariableFont(std::unique_ptr<Faces> faces) : faces_(std::move(faces)) {}
VariableFont::VariableFont(VariableFont&&) noexcept = default;
VariableFont& VariableFont::operator=(VariableFont&&) noexcept = default;
VariableFont::~VariableFont() = default;

Expected<VariableFont, Error> VariableFont::open(std::span<const FontBytes> files,
                                                 std::span<const AxisValue> axes) {
  if (files.empty()) return std::unexpected(freetype_error("open", FT_Err_Invalid_Argument));
  auto faces = std::make_unique<Faces>();
  if (FT_Error e = FT_Init_FreeType(&faces->library))
    return std::unexpected(freetype_error("init", e));
  for (FontBytes bytes : files) {
    FT_Face face = nullptr;
    if (FT_Error e =
            FT_New_Memory_Face(faces->library, bytes.data(), FT_Long(bytes.size()), 0, &face)) {
      return std::unexpected(freetype_error("open", e));
    }
    faces->faces.push_back(face);
    if (FT_Error e = apply_axes(faces->library, face, axes)) {
      return std::unexpected(freetype_error("variation", e));
    }
  }
  return VariableFont(std::move(faces));
}

Expected<VariableFont, Error> VariableFont::open(FontBytes bytes, std::span<const AxisValue> axes) {
  return open(std::span<const FontBytes>(&bytes, 1), axes);
}

Expected<VariableFont, Error> VariableFont::open_file(const std::filesystem::path& path, int index,
                                                      std::span<const AxisValue> axes) {
  auto faces = std::make_unique<Faces>();
  if (FT_Error e = FT_Init_FreeType(&faces->library))
    return std::unexpected(freetype_error("init", e));
  faces->file = std::make_unique<FontFile>();
  FontFile& file = *faces->file;
  if (!file.file.open(path, std::ios::in | std::ios::binary)) {
    return std::unexpected(freetype_error("open", FT_Err_Cannot_Open_Resource));
  }
  const std::streampos end = file.file.pubseekoff(0, std::ios::end, std::ios::in);
  if (end == std::streampos(-1)) {
    return std::unexpected(freetype_error("open", FT_Err_Cannot_Open_Stream));
  }
  file.stream.size = static_cast<unsigned long>(std::streamoff(end));
  file.stream.descriptor.pointer = &file;
  file.stream.read = read_font_file;
  FT_Open_Args args{};
  args.flags = FT_OPEN_STREAM;
  args.stream = &file.stream;
  FT_Face face = nullptr;
  if (FT_Error e = FT_Open_Face(faces->library, &args, FT_Long(index), &face)) {
    return std::unexpected(freetype_error("open", e));
  }
  faces->faces.push_back(face);
  // Bitmap-only faces (colour emoji among them) cannot be drawn at the launcher's sizes.
  if (!FT_IS_SCALABLE(face))
    return std::unexpected(freetype_error("open", FT_Err_Invalid_Argument));
  if (FT_Error e = apply_axes(faces->library, face, axes)) {
    return std::unexpected(freetype_error("variation", e));
  }
  return VariableFont(std::move(faces));
}

bool VariableFont::has_glyph(char32_t codepoint) const {
  return face_for(faces_->faces, codepoint).second != 0;
}

int VariableFont::faces_in_file() const { return int(faces_->faces.front()->num_faces); }

std::optional<GlyphBitmap> VariableFont::glyph(char32_t codepoint, float line_height) {
  const auto [face, index] = face_for(faces_->faces, codepoint);
  if (index == 0) return std::nullopt;
  // Scale the em so that ascender to descender spans the line, as the GUI's own builder does;
  // the first file's metrics decide for all, so glyphs from any file share size and baseline.
  const FT_Face first = faces_->faces.front();
  const float units = float(first->ascender - first->descender);
  const float em = line_height * float(first->units_per_EM) / units;
  if (FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(em * 64)), 72, 72) != 0) return std::nullopt;
  if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_LIGHT) != 0) return std::nullopt;
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return std::nullopt;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  const float baseline = std::round(line_height * float(first->ascender) / units);
  GlyphBitmap out{int(bitmap.width),
                  int(bitmap.rows),
                  float(slot->bitmap_left),
                  baseline - float(slot->bitmap_top),
                  float(slot->advance.x) / 64.0f,
                  {}};
  out.coverage.resize(std::size_t(out.width) * out.height);
  for (int y = 0; y < out.height; ++y) {
    const unsigned char* row = bitmap.buffer + std::ptrdiff_t(y) * bitmap.pitch;
    std::copy(row, row + out.width, out.coverage.begin() + std::ptrdiff_t(y) * out.width);
  }
  return out;
}

}  // namespace qv::platform
