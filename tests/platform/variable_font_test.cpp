#include "platform/variable_font.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "assets.h"
#include "platform/file.h"
#include "support/temp_dir.h"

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
  const FontBytes good_then_junk[] = {assets::font(), junk};
  EXPECT_FALSE(VariableFont::open(good_then_junk, std::vector<AxisValue>{}));
  EXPECT_FALSE(VariableFont::open(std::span<const FontBytes>{}, std::vector<AxisValue>{}));
}

std::optional<GlyphBitmap> glyph_of(std::span<const FontBytes> files, char32_t c) {
  const std::vector<AxisValue> axes = {{"wdth", 50}, {"wght", 800}};
  auto font = VariableFont::open(files, axes);
  EXPECT_TRUE(font) << (font ? "" : font.error().message);
  return font ? font->glyph(c, 48) : std::nullopt;
}

void expect_same_glyph(const GlyphBitmap& a, const GlyphBitmap& b) {
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.offset_x, b.offset_x);
  EXPECT_EQ(a.offset_y, b.offset_y);
  EXPECT_EQ(a.advance, b.advance);
  EXPECT_EQ(a.coverage, b.coverage);
}

// Saira comes split by script: Latin Extended letters are only in the second file.
TEST(VariableFont, TakesEachGlyphFromTheFirstFileThatHasIt) {
  const FontBytes latin[] = {assets::font()};
  const FontBytes ext[] = {assets::font_ext()};
  const FontBytes both[] = {assets::font(), assets::font_ext()};
  struct Case {
    char32_t c;
    bool in_latin;
  };
  const Case cases[] = {{U'A', true},       {U'\u00C9', true},  {U'\u0141', false},
                        {U'\u0150', false}, {U'\u017D', false}, {U'\u0218', false}};
  for (const Case& test : cases) {
    SCOPED_TRACE(std::to_string(std::uint32_t(test.c)));
    auto glyph = glyph_of(both, test.c);
    ASSERT_TRUE(glyph);
    auto alone = glyph_of(test.in_latin ? latin : ext, test.c);
    ASSERT_TRUE(alone);
    expect_same_glyph(*glyph, *alone);
    if (!test.in_latin) {
      EXPECT_FALSE(glyph_of(latin, test.c));
    }
  }
}

// The fixture font has only a box "A" and is much taller than Saira: ascender 2000, descender
// -500 on a 1000-unit em.
TEST(VariableFont, LaysOutEveryFileByTheFirstFilesMetrics) {
  const auto fixture =
      std::filesystem::path(QV_SOURCE_DIR) / "tests/platform/fixtures/tall_metrics.ttf";
  auto tall = read_file(fixture);
  ASSERT_TRUE(tall) << fixture;
  const auto* data = reinterpret_cast<const unsigned char*>(tall->data());
  const FontBytes both[] = {FontBytes(data, tall->size()), assets::font_ext()};
  const FontBytes ext[] = {assets::font_ext()};

  // On a 48-pixel line the em is 48 * 1000 / 2500 = 19.2 pixels and the baseline at
  // 48 * 2000 / 2500 = 38.4, rounded to 38; Saira alone has a 30.5-pixel em.
  auto box = glyph_of(both, U'A');
  ASSERT_TRUE(box);
  // The fixture's "A", not Saira's: a solid box 400 by 700 units.
  EXPECT_NEAR(box->width, 400 * 19.2f / 1000, 1.5f);  // edges may touch one more pixel each
  EXPECT_NEAR(box->height, 700 * 19.2f / 1000, 1.5f);
  EXPECT_EQ(box->coverage[std::size_t(box->height / 2 * box->width + box->width / 2)], 255);
  EXPECT_NEAR(box->offset_y + box->height, 38, 1);

  auto stroke = glyph_of(both, U'\u0141');  // from the second file, on the first one's line
  auto alone = glyph_of(ext, U'\u0141');
  ASSERT_TRUE(stroke && alone);
  EXPECT_NEAR(stroke->offset_y + stroke->height, 38, 1);
  EXPECT_NEAR(float(stroke->height) / float(alone->height), 19.2f / 30.5f, 0.08f);
}

// An installed font is opened from its file, a face of a collection by its index; what is not a
// scalable face is refused.
TEST(VariableFont, OpensAFaceOfAFontFile) {
  const auto fixtures = std::filesystem::path(QV_SOURCE_DIR) / "tests/platform/fixtures";
  const struct {
    std::filesystem::path file;
    int index;
    bool opens;
  } cases[] = {
      {fixtures / "tall_metrics.ttf", 0, true},
      {fixtures / "tall_metrics.ttf", 1, false},  // a single font holds one face
      {fixtures / "make_tall_font.py", 0, false},
      {fixtures / "missing.ttf", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.filename().string() + " #" + std::to_string(c.index));
    auto font = VariableFont::open_file(c.file, c.index, {});
    ASSERT_EQ(font.has_value(), c.opens);
    if (!font) continue;
    EXPECT_EQ(font->faces_in_file(), 1);
    EXPECT_TRUE(font->has_glyph(U'A'));
    EXPECT_FALSE(font->has_glyph(U'\u6F22'));
    auto glyph = font->glyph(U'A', 48);
    ASSERT_TRUE(glyph);
    EXPECT_GT(glyph->width, 0);
  }
}

// Fonts folders can be named in any letters, also outside the ANSI code page on Windows; the
// glyphs are read from the file after it is opened, so they come through the same name.
TEST(VariableFont, OpensAFontFileWhosePathHasLettersOfAnyScript) {
  namespace fs = std::filesystem;
  const fs::path font = fs::path(QV_SOURCE_DIR) / "tests/platform/fixtures/tall_metrics.ttf";
  const test::TempDir dir;
  const struct {
    const char* label;
    fs::path folder;
    fs::path name;
  } cases[] = {
      {"Latin and Han folder", fs::path(u8"Zo\u00eb \u5b57"), "tall.ttf"},
      {"Greek and Han file", "fonts",
       fs::path(u8"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u660e\u671d.ttf")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path file = dir / c.folder / c.name;
    fs::create_directories(file.parent_path());
    fs::copy_file(font, file);
    auto opened = VariableFont::open_file(file, 0, {});
    ASSERT_TRUE(opened) << opened.error().message;
    EXPECT_TRUE(opened->has_glyph(U'A'));
    auto glyph = opened->glyph(U'A', 48);
    ASSERT_TRUE(glyph);
    EXPECT_GT(glyph->width, 0);
  }
}

}  // namespace
}  // namespace qv::platform
