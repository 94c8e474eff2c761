#include "platform/variable_font.h"

#include <gtest/gtest.h>

#include "assets.h"

namespace qv::platform {
namespace {

float advance_of(char32_t c, std::vector<AxisValue> axes) {
  auto font = VariableFont::open(assets::font(), axes);
  EXPECT_TRUE(font) << (font ? "" : font.error().message);
  if (!font) return 0;
  auto glyph = font->glyph(c, 48);
  EXPECT_TRUE(glyph);
  return glyph ? glyph->advance : 0;
}

// The built-in font is WOFF2; FreeType reads it only when built with brotli.
TEST(VariableFont, OpensTheBuiltInFontAndAppliesItsAxes) {
  const float narrow = advance_of('M', {{"wdth", 50}, {"wght", 800}});
  const float wide = advance_of('M', {{"wdth", 125}, {"wght", 800}});
  const float light = advance_of('M', {{"wdth", 50}, {"wght", 100}});
  EXPECT_GT(narrow, 0);
  EXPECT_LT(narrow, wide);
  EXPECT_LT(light, narrow);  // heavier strokes need more room
}

TEST(VariableFont, GlyphSitsOnTheBaselineOfItsLine) {
  auto font = VariableFont::open(assets::font(), std::vector<AxisValue>{});
  ASSERT_TRUE(font);
  auto h = font->glyph('H', 48);
  ASSERT_TRUE(h);
  EXPECT_GT(h->height, 10);
  EXPECT_GT(h->offset_y, 0);                  // below the top of the line
  EXPECT_LT(h->offset_y + h->height, 48.0f);  // above its bottom
  EXPECT_EQ(h->coverage.size(), std::size_t(h->width) * h->height);
  EXPECT_FALSE(font->glyph(U'\u4E2D', 48));  // no CJK in a Latin subset
}

TEST(VariableFont, RejectsBytesThatAreNoFont) {
  const unsigned char junk[] = {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'};
  EXPECT_FALSE(VariableFont::open(junk, std::vector<AxisValue>{}));
}

}  // namespace
}  // namespace qv::platform
