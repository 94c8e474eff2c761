#include "window/fonts.h"

#include <gtest/gtest.h>

#include <string>

#include "assets.h"
#include "headless_gui.h"
#include "window/draw_window.h"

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
// the Latin ones, and the ellipsis that ends a text cut short, still come from the first file,
// unchanged.
TEST(InstallFonts, BakesSairaGlyphsFromBothFilesAtEverySize) {
  test::HeadlessGui gui;
  struct Case {
    char32_t c;
    bool in_latin;
  };
  const Case cases[] = {{U'A', true},       {U'\u00D3', true},  {U'\u0141', false},
                        {U'\u0150', false}, {U'\u017B', false}, {U'\u0218', false},
                        {U'\u01C4', false}, {U'\u2026', true}};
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

// An account name in another script is drawn with letters from the installed fonts (the set-up
// installs one with Cyrillic, Greek and CJK), baked once the name has been shown and only for
// the letters shown; the built-in font keeps every letter it has.
TEST(InstallFonts, BakesLettersOfShownTextsFromTheSystemsFonts) {
  test::HeadlessGui gui;
  const State ready = states::Ready{"Ann Женя Ωμέγα 漢字", "1.0"};
  const auto draw = [&](platform::UiArea& ui) { (void)draw_window(ui, ready, false); };
  gui.frame(ImVec2(0, 0), false, draw);
  gui.frame(ImVec2(0, 0), false, draw);  // the letters noted in the first are baked before it

  struct Case {
    char32_t c;
    bool baked;
  };
  const Case cases[] = {
      {U'\u0416', true},  {U'\u0415', true},  {U'\u042F', true},  // ЖЕЯ, upper-cased as shown
      {U'\u03A9', true},  {U'\u039C', true},                      // ΩΜ
      {U'\u6F22', true},  {U'\u5B57', true},                      // 漢字
      {U'\u0436', false}, {U'\u03C9', false},                     // жω: shown upper-cased only
      {U'\u8A9E', false},                                         // 語: never shown
  };
  for (float size : TEXT_SIZES) {
    const ImFont* font = gui.toolkit().font(size);
    for (const Case& test : cases) {
      SCOPED_TRACE(std::to_string(size) + " U+" + std::to_string(std::uint32_t(test.c)));
      const ImFontGlyph* baked = font->FindGlyphNoFallback(ImWchar(test.c));
      ASSERT_EQ(baked != nullptr, test.baked);
      if (baked) {
        EXPECT_GT(baked->X1, baked->X0);  // drawn, not blank
      }
    }
    // Latin letters still come from Saira.
    const ImFontGlyph* a = font->FindGlyphNoFallback(ImWchar('A'));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->AdvanceX, saira_glyph(assets::font(), U'A', size).advance);
  }
  // Shown again, the same letters are not looked for again.
  gui.frame(ImVec2(0, 0), false, draw);
  EXPECT_FALSE(gui.toolkit().refresh_fonts());
}

}  // namespace
}  // namespace qv
