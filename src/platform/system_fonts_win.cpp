#include <windows.h>
// After windows.h, which it needs.
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <system_error>

#include "platform/system_fonts.h"

namespace qv::platform {
namespace {

// The system font folder (C:\Windows\Fonts); empty when the system does not tell.
std::filesystem::path fonts_folder() {
  PWSTR folder = nullptr;
  std::filesystem::path path;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Fonts, 0, nullptr, &folder))) path = folder;
  CoTaskMemFree(folder);  // owed even when the call failed
  return path;
}

std::wstring lower(std::wstring text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](wchar_t c) { return wchar_t(std::towlower(c)); });
  return text;
}

bool is_font_file(const std::filesystem::path& file) {
  const std::wstring extension = lower(file.extension().wstring());
  return extension == L".ttf" || extension == L".otf" || extension == L".ttc";
}

// The bold faces of the system's own broad fonts, which between them hold most scripts (Latin,
// Cyrillic, Greek, Arabic, Hebrew, Chinese, Japanese, Korean): looked in first, so that a name is
// usually served after a few files instead of the whole folder.
constexpr const wchar_t* PREFERRED[] = {L"segoeuib.ttf", L"tahomabd.ttf", L"arialbd.ttf",
                                        L"msyhbd.ttc",   L"yugothb.ttc",  L"malgunbd.ttf"};

std::size_t rank(const std::filesystem::path& file) {
  const std::wstring name = lower(file.filename().wstring());
  return std::size_t(std::find(std::begin(PREFERRED), std::end(PREFERRED), name) -
                     std::begin(PREFERRED));
}

}  // namespace

// Windows keeps no index of which font has which letter that a program may ask without
// DirectWrite, so every font file of the folder is listed, the broad ones first and the rest in
// name order so that the choice does not change between runs; the caller opens them and looks
// for the letters itself.
std::vector<SystemFontFace> system_font_faces(std::u32string_view wanted) {
  std::vector<SystemFontFace> faces;
  if (wanted.empty()) return faces;
  const std::filesystem::path folder = fonts_folder();
  if (folder.empty()) return faces;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->is_regular_file(error) && is_font_file(entry->path())) {
      faces.push_back({entry->path(), SystemFontFace::ALL_FACES});
    }
  }
  std::sort(faces.begin(), faces.end(), [](const SystemFontFace& a, const SystemFontFace& b) {
    const std::size_t rank_a = rank(a.file), rank_b = rank(b.file);
    return rank_a != rank_b ? rank_a < rank_b : a.file < b.file;
  });
  return faces;
}

}  // namespace qv::platform
