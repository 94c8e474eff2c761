#pragma once
// The fonts installed on this system, as the place to find letters that the launcher's own font
// lacks (an account name in Cyrillic, Greek, Arabic or CJK). fontconfig on Linux, the system font
// folder on Windows. Does file I/O; GUI thread.
#include <filesystem>
#include <string_view>
#include <vector>

namespace qv::platform {

// One face of an installed font file. A collection (.ttc) holds several faces; ALL_FACES stands
// for every face in the file.
struct SystemFontFace {
  static constexpr int ALL_FACES = -1;
  std::filesystem::path file;
  int index = 0;
};

// Installed faces that may hold glyphs for some of `wanted`, the likeliest first; empty when the
// system lists none. Where the system can tell which face has which letter only faces with at
// least one of them are listed; elsewhere every installed font is, and the caller looks inside.
[[nodiscard]] std::vector<SystemFontFace> system_font_faces(std::u32string_view wanted);

}  // namespace qv::platform
