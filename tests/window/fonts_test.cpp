#include "window/fonts.h"

#include <gtest/gtest.h>

#include <string>

#include "assets.h"
#include "headless_gui.h"

namespace qv {
namespace {

using platform::AxisValue;
using platform::FontBytes;
using platform::GlyphBitmap;
using platform::VariableFont;

// The glyph Saira's own file draws for `c` at the launcher's axes, on a line `size` pixels high.
GlyphBitmap saira_glyph(FontBytes file, char32_t c, float size) {
  const std::vector<AxisValue> axes = {{"wdth", 50}, {"wght", 800}};
  auto font = VariableFont::open(file, axes);
  EXPECT_TRUE(font);
  auto glyph = font ? font->glyph(c, size) : std::nullopt;
  EXPECT_TRUE(glyph);
  return glyph ? *glyph : GlyphBitmap{};
}

// The baked glyph's coverage as it lies in the atlas.
std::vector<std::uint8_t> atlas_coverage(const ImFontGlyph& glyph) {
  const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  const int x0 = int(glyph.U0 * float(atlas.TexWidth) + 0.5f);
  const int y0 = int(glyph.V0 * float(atlas.TexHeight) + 0.5f);
  const int width = int(glyph.X1 - glyph.X0);
  const int height = int(glyph.Y1 - glyph.Y0);
  std::vector<std::uint8_t> out;
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = atlas.TexPixelsAlpha8 + std::size_t(y0 + y) * atlas.TexWidth + x0;
    out.insert(out.end(), row, row + width);
  }
  return out;
}

// Latin Extended letters come from Saira's second file, not from the toolkit's bitmap font;
// the Latin ones still come from the first file, unchanged.
TEST(InstallFonts, BakesSairaGlyphsFromBothFilesAtEverySize) {
  test::HeadlessGui gui;
  struct Case {
    char32_t c;
    bool in_latin;
  };
  const Case cases[] = {{U'A', true},       {U'\u00D3', true},  {U'\u0141', false},
                        {U'\u0150', false}, {U'\u017B', false}, {U'\u0218', false},
                        {U'\u01C4', false}};
  for (float size : TEXT_SIZES) {
    const ImFont* font = gui.toolkit().font(size);
    ASSERT_NE(font, nullptr);
    for (const Case& test : cases) {
      SCOPED_TRACE(std::to_string(size) + " U+" + std::to_string(std::uint32_t(test.c)));
      const ImFontGlyph* baked = font->FindGlyphNoFallback(ImWchar(test.c));
      ASSERT_NE(baked, nullptr);
      const GlyphBitmap saira =
          saira_glyph(test.in_latin ? assets::font() : assets::font_ext(), test.c, size);
      EXPECT_EQ(baked->AdvanceX, saira.advance);
      EXPECT_EQ(baked->Y0, saira.offset_y);
      EXPECT_EQ(atlas_coverage(*baked), saira.coverage);
    }
  }
}

}  // namespace
}  // namespace qv
