/*
 * Hands out the compiled-in bytes as spans: each asset's array and size are declared extern here
 * and supplied at link time, and each accessor pairs the two, so callers never name the raw
 * symbols.
 */
#include "assets.h"

namespace qv::assets {
namespace data {
// Declares both symbols per asset from one name, e.g. QV_ASSET(font) gives font and font_size.
#define QV_ASSET(name)               \
  extern const unsigned char name[]; \
  extern const std::size_t name##_size;
QV_ASSET(ca_bundle)
QV_ASSET(font)
QV_ASSET(font_ext)
QV_ASSET(backdrop_jpg)
QV_ASSET(logo_svg)
QV_ASSET(icon_png)
#undef QV_ASSET
}  // namespace data

std::span<const unsigned char> ca_bundle() { return {data::ca_bundle, data::ca_bundle_size}; }
std::span<const unsigned char> font() { return {data::font, data::font_size}; }
std::span<const unsigned char> font_ext() { return {data::font_ext, data::font_ext_size}; }
std::span<const unsigned char> backdrop_jpg() {
  return {data::backdrop_jpg, data::backdrop_jpg_size};
}
std::span<const unsigned char> logo_svg() { return {data::logo_svg, data::logo_svg_size}; }
std::span<const unsigned char> icon_png() { return {data::icon_png, data::icon_png_size}; }

}  // namespace qv::assets
