#pragma once
// The data compiled into the launcher. Every function returns a view of static bytes that live
// for the whole run; none does I/O.
#include <cstddef>
#include <span>

namespace qv::assets {

std::span<const unsigned char> ca_bundle();     // PEM roots handed to the HTTPS client
std::span<const unsigned char> font();          // the Saira italic variable font (WOFF2), Latin
std::span<const unsigned char> font_ext();      // the same font's Latin Extended letters (WOFF2)
std::span<const unsigned char> backdrop_jpg();  // 1920 by 1080 JPEG
std::span<const unsigned char> logo_svg();
std::span<const unsigned char> icon_png();  // 256 by 256 window icon

}  // namespace qv::assets
