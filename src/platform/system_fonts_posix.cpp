#include <fontconfig/fontconfig.h>

#include <memory>

#include "platform/system_fonts.h"

namespace qv::platform {
namespace {

struct PatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct CharSetDeleter {
  void operator()(FcCharSet* set) const { FcCharSetDestroy(set); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};

bool covers_any(FcPattern* font, std::u32string_view wanted) {
  FcCharSet* charset = nullptr;
  if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch) return false;
  for (const char32_t c : wanted) {
    if (FcCharSetHasChar(charset, FcChar32(c))) return true;
  }
  return false;
}

}  // namespace

std::vector<SystemFontFace> system_font_faces(std::u32string_view wanted) {
  std::vector<SystemFontFace> faces;
  if (wanted.empty()) return faces;
  std::unique_ptr<FcCharSet, CharSetDeleter> charset(FcCharSetCreate());
  std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
  if (!charset || !pattern) return faces;
  for (const char32_t c : wanted) FcCharSetAddChar(charset.get(), FcChar32(c));
  // A sans-serif face at a heavy weight matches the launcher's own font best.
  FcPatternAddCharSet(pattern.get(), FC_CHARSET, charset.get());
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, FC_WEIGHT_BOLD);
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  if (!FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern)) return faces;
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  // Trimmed: a face is listed only when it adds letters that the ones before it lack.
  std::unique_ptr<FcFontSet, FontSetDeleter> sorted(
      FcFontSort(nullptr, pattern.get(), FcTrue, nullptr, &result));
  if (!sorted) return faces;
  for (int i = 0; i < sorted->nfont; ++i) {
    FcPattern* font = sorted->fonts[i];
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
    if (FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    if (!covers_any(font, wanted)) continue;
    // Variable fonts list named instances as index + (instance << 16); the face is the low part.
    faces.push_back({std::filesystem::path(reinterpret_cast<const char*>(file)), index & 0xFFFF});
  }
  return faces;
}

}  // namespace qv::platform
