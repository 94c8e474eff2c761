/*
 * Checks decode_image and rasterise_svg. The decoding tests turn the built-in pictures into RGBA
 * and reject bytes that are no picture. The rasterising tests draw SVG documents at a requested
 * size with straight, un-premultiplied alpha. Small helpers search for a colour, read the four
 * channels of one pixel, and pass a string view's bytes in as a document. The cases cover how the
 * drawing is fitted and centred, exact colours after layered painting, and the documents and
 * target sizes that must be refused.
 */
#include "platform/image_loader.h"

#include <gtest/gtest.h>

#include <array>
#include <span>
#include <string_view>

#include "assets.h"

namespace qv::platform {
namespace {

// Returns true if any fully opaque pixel is within 3 of the given colour in every channel; the i +
// 3 bound skips an incomplete last pixel.
bool has_colour(const RgbaImage& image, int r, int g, int b) {
  for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    const auto* p = &image.pixels[i];
    if (p[3] == 255 && std::abs(p[0] - r) < 4 && std::abs(p[1] - g) < 4 && std::abs(p[2] - b) < 4)
      return true;
  }
  return false;
}

TEST(DecodeImage, DecodesTheBuiltInPicturesToRgba) {
  auto backdrop = decode_image(assets::backdrop_jpg());
  ASSERT_TRUE(backdrop) << backdrop.error().message;
  EXPECT_EQ(backdrop->width, 1920);
  EXPECT_EQ(backdrop->height, 1080);
  EXPECT_EQ(backdrop->pixels.size(), 1920u * 1080u * 4u);
  auto icon = decode_image(assets::icon_png());  // RGB without alpha comes back opaque RGBA
  ASSERT_TRUE(icon) << icon.error().message;
  EXPECT_EQ(icon->width, 256);
  EXPECT_EQ(icon->pixels[3], 255);
}

TEST(DecodeImage, ReportsBytesThatAreNoPicture) {
  const unsigned char junk[] = {0x89, 'P', 'N', 'G', 0, 1, 2};
  auto image = decode_image(junk);
  ASSERT_FALSE(image);
  EXPECT_FALSE(image.error().message.empty());
}

TEST(RasteriseSvg, FillsTheTargetSizeInTheLogosColoursWithStraightAlpha) {
  auto logo = rasterise_svg(assets::logo_svg(), 350, 58);
  ASSERT_TRUE(logo) << logo.error().message;
  EXPECT_EQ(logo->width, 350);
  EXPECT_EQ(logo->height, 58);
  EXPECT_TRUE(has_colour(*logo, 0xef, 0xe8, 0xdc));
  EXPECT_TRUE(has_colour(*logo, 0xff, 0x3b, 0x1f));
  // Anti-aliased edges keep their colour when un-premultiplied: no dark fringe pixels.
  for (std::size_t i = 0; i < logo->pixels.size(); i += 4) {
    const auto* p = &logo->pixels[i];
    if (p[3] > 0 && p[3] < 255) {
      // Both checked logo colours have a channel of at least 0xef, so any partly transparent pixel
      // must keep a channel above 200; a premultiplied edge pixel would be scaled down below that.
      ASSERT_GT(std::max({p[0], p[1], p[2]}), 200) << i / 4;
    }
  }
}

TEST(RasteriseSvg, ReportsADocumentThatIsNoSvg) {
  const unsigned char junk[] = {'<', 'n', 'o', 'p', 'e'};
  EXPECT_FALSE(rasterise_svg(junk, 10, 10));
}

Expected<RgbaImage, ImageError> rasterise_text(std::string_view svg, int width, int height) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(svg.data());
  return rasterise_svg(std::span(bytes, svg.size()), width, height);
}

std::array<int, 4> pixel(const RgbaImage& image, int x, int y) {
  // Pixels are stored row by row, four bytes each: in a 40-wide image, x 3 and y 2 start at byte
  // (2 * 40 + 3) * 4 = 332.
  const auto* p = &image.pixels[(std::size_t(y) * image.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST(RasteriseSvg, FitsTheDocumentCentredWithItsAspectRatio) {
  // A document of 2 by 1 that it fills whole.
  constexpr std::string_view svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="-5 3 20 10">)"
      R"(<rect x="-5" y="3" width="20" height="10" fill="#fff"/></svg>)";
  const struct {
    int width, height;
    int left, top, right, bottom;  // the opaque box; everything else is clear
  } cases[] = {
      {40, 20, 0, 0, 40, 20},
      {40, 40, 0, 10, 40, 30},
      {20, 40, 0, 15, 20, 25},
      {80, 20, 20, 0, 60, 20},
  };
  // The 20 by 10 view box is scaled to fit and then centred. At 40x40 the scale is 2, so the
  // drawing is 40x20 and sits from row 10 to row 30. At 20x40 it is 20x10 and sits from row 15 to
  // row 25. At 80x20 it is 40x20 and sits from column 20 to column 60.
  for (const auto& c : cases) {
    const auto image = rasterise_text(svg, c.width, c.height);
    ASSERT_TRUE(image) << image.error().message;
    ASSERT_EQ(image->width, c.width);
    ASSERT_EQ(image->height, c.height);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
        ASSERT_EQ(pixel(*image, x, y)[3], inside ? 255 : 0)
            << c.width << "x" << c.height << " at " << x << "," << y;
      }
    }
  }
}

TEST(RasteriseSvg, PaintsInDocumentOrderWithExactStraightColours) {
  constexpr std::string_view svg =
      R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 10">
    <linearGradient id="g"><stop offset="0" stop-color="#f00"/><stop offset="1" stop-color="#00f"/></linearGradient>
    <rect width="10" height="10" fill="#204080"/>
    <rect x="5" width="10" height="10" fill="#ff0000" fill-opacity="0.5"/>
    <rect x="15" width="5" height="10" fill="#efe8dc" opacity="0.02"/>
    <rect x="21" y="1" width="8" height="8" fill="#204080" stroke="#fff" stroke-width="2"/>
    <rect x="30" width="10" height="10" fill="url(#g)"/></svg>)svg";
  const auto image = rasterise_text(svg, 40, 10);
  ASSERT_TRUE(image) << image.error().message;
  // At x 12 the half-opaque red covers nothing, so straight alpha keeps red at 255 with an alpha
  // of 128. At x 17, an opacity of 0.02 gives an alpha of about 5 (0.02 * 255) with the colour
  // intact. A stroke of width 2 on the rect at x 21 covers columns 20 to 22. The gradient runs
  // from red to blue across x 30 to 40, which is why those checks have wider tolerances.
  const struct {
    int x, y;
    std::array<int, 4> rgba;
    int tolerance;
  } cases[] = {
      {2, 5, {0x20, 0x40, 0x80, 255}, 1},
      {7, 5, {0x8f, 0x20, 0x40, 255}, 2},  // half red over the blue: (255 + 32) / 2, ...
      {12, 5, {255, 0, 0, 128}, 2},        // half red alone keeps its full colour
      {17, 5, {0xef, 0xe8, 0xdc, 5}, 2},   // a faint fill is not darkened
      {21, 5, {255, 255, 255, 255}, 1},    // the stroke lies over its own fill
      {25, 5, {0x20, 0x40, 0x80, 255}, 1},
      {30, 5, {255, 0, 0, 255}, 16},
      {35, 5, {128, 0, 128, 255}, 16},
      {39, 5, {0, 0, 255, 255}, 32},
  };
  for (const auto& c : cases) {
    const auto got = pixel(*image, c.x, c.y);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(got[i], c.rgba[i], c.tolerance) << "channel " << i << " at " << c.x << "," << c.y;
    }
  }
}

TEST(RasteriseSvg, ReportsDocumentsWithoutAUsableSize) {
  // The cases are: no view box or size, a view box of zero width, a width of 1e39 (beyond what a
  // float can hold), and an empty document.
  for (
      std::string_view svg : {
          R"(<svg xmlns="http://www.w3.org/2000/svg"/>)",
          R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 0 10"/>)",
          R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1e39 10"><rect width="5" height="5"/></svg>)",
          "",
      }) {
    EXPECT_FALSE(rasterise_text(svg, 10, 10)) << svg;
  }
}

TEST(RasteriseSvg, RefusesTargetSizesOutOfRange) {
  const struct {
    int width, height;
  } cases[] = {{0, 10}, {10, 0}, {-1, 10}, {40000, 1}, {1, 40000}};
  for (const auto& c : cases) {
    EXPECT_FALSE(rasterise_svg(assets::logo_svg(), c.width, c.height))
        << c.width << "x" << c.height;
  }
}

}  // namespace
}  // namespace qv::platform
