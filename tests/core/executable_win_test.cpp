#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace qv {
namespace {

// The built launcher, as the system sees its file.
std::wstring launcher_path() {
  const std::string utf8 = QV_LAUNCHER_EXE;
  const int size = static_cast<int>(utf8.size());
  std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), static_cast<int>(wide.size()));
  return wide;
}

// The launcher's file as it lies on disk, with its headers found; empty bytes when unreadable.
struct Image {
  std::string bytes;
  IMAGE_NT_HEADERS64 nt{};

  Image() {
    std::ifstream file(std::filesystem::path(launcher_path()), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    IMAGE_DOS_HEADER dos{};
    if (bytes.size() >= sizeof dos) std::memcpy(&dos, bytes.data(), sizeof dos);
    if (bytes.size() < sizeof dos || dos.e_lfanew < 0 ||
        bytes.size() < std::size_t(dos.e_lfanew) + sizeof nt) {
      bytes.clear();
      return;
    }
    std::memcpy(&nt, bytes.data() + dos.e_lfanew, sizeof nt);
    sections = bytes.data() + dos.e_lfanew + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
               nt.FileHeader.SizeOfOptionalHeader;
  }

  // The file offset of a relative virtual address, through the section that holds it.
  std::size_t offset_of(DWORD rva) const {
    for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
      IMAGE_SECTION_HEADER section;
      std::memcpy(&section, sections + i * sizeof section, sizeof section);
      if (rva >= section.VirtualAddress && rva < section.VirtualAddress + section.SizeOfRawData)
        return rva - section.VirtualAddress + section.PointerToRawData;
    }
    return bytes.size();
  }

  // The libraries named in the import table, in lower case.
  std::vector<std::string> imported_libraries() const {
    std::vector<std::string> names;
    const auto& directory = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (std::size_t at = offset_of(directory.VirtualAddress);
         at + sizeof(IMAGE_IMPORT_DESCRIPTOR) <= bytes.size();
         at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
      IMAGE_IMPORT_DESCRIPTOR entry;
      std::memcpy(&entry, bytes.data() + at, sizeof entry);
      if (entry.Name == 0) break;
      const std::size_t name = offset_of(entry.Name);
      if (name >= bytes.size()) break;
      std::string text(bytes.data() + name, strnlen(bytes.data() + name, bytes.size() - name));
      std::transform(text.begin(), text.end(), text.begin(),
                     [](unsigned char c) { return char(std::tolower(c)); });
      names.push_back(text);
    }
    return names;
  }

 private:
  const char* sections = nullptr;
};

TEST(ExecutableWin, IsAProgramOfTheGuiSubsystem) {
  const Image image;
  ASSERT_FALSE(image.bytes.empty());
  EXPECT_EQ(image.nt.OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

// The loader resolves the import table before the program runs, from the program's folder first,
// except for the system's "known DLLs", which always come from the system folder. Every other
// library (BCrypt, CryptoAPI, OpenGL) is loaded later by name, after the program has limited the
// search to the system folder, so a library planted beside it cannot be taken.
TEST(ExecutableWin, ImportsOnlyLibrariesTheSystemAlwaysTakesFromItsOwnFolder) {
  // Windows 10's and 11's known DLLs that a program may import.
  const std::set<std::string> known = {
      "advapi32.dll", "clbcatq.dll",  "combase.dll", "comdlg32.dll", "coml2.dll",   "gdi32.dll",
      "gdiplus.dll",  "imagehlp.dll", "imm32.dll",   "kernel32.dll", "msctf.dll",   "msvcrt.dll",
      "normaliz.dll", "nsi.dll",      "ole32.dll",   "oleaut32.dll", "psapi.dll",   "rpcrt4.dll",
      "sechost.dll",  "setupapi.dll", "shcore.dll",  "shell32.dll",  "shlwapi.dll", "user32.dll",
      "wldap32.dll",  "ws2_32.dll"};
  const Image image;
  ASSERT_FALSE(image.bytes.empty());
  const std::vector<std::string> imported = image.imported_libraries();
  ASSERT_FALSE(imported.empty());
  for (const std::string& name : imported) EXPECT_TRUE(known.contains(name)) << name;
}

// Windows reads the manifest when it starts the program: paths past 260 characters are allowed
// where the system allows them. Wine's own manifest reader answers here.
TEST(ExecutableWin, DeclaresInItsManifestThatItHandlesLongPaths) {
  const std::wstring path = launcher_path();
  ACTCTXW request{};
  request.cbSize = sizeof request;
  request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  request.lpSource = path.c_str();
  request.lpResourceName = MAKEINTRESOURCEW(1);  // CREATEPROCESS_MANIFEST_RESOURCE_ID
  const HANDLE context = CreateActCtxW(&request);
  ASSERT_NE(context, INVALID_HANDLE_VALUE) << "no readable manifest, error " << GetLastError();
  wchar_t value[16] = L"";
  SIZE_T written = 0;
  const BOOL found =
      QueryActCtxSettingsW(0, context, L"http://schemas.microsoft.com/SMI/2016/WindowsSettings",
                           L"longPathAware", value, std::size(value), &written);
  ReleaseActCtx(context);
  ASSERT_TRUE(found) << GetLastError();
  EXPECT_EQ(std::wstring(value), L"true");
}

struct Resources {
  HMODULE module = LoadLibraryExW(launcher_path().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ~Resources() {
    if (module != nullptr) FreeLibrary(module);
  }
  std::string bytes(const wchar_t* name, const wchar_t* type) const {
    HRSRC found = FindResourceW(module, name, type);
    if (found == nullptr) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const auto* data = static_cast<const char*>(LockResource(loaded));
    return data != nullptr ? std::string(data, SizeofResource(module, found)) : std::string();
  }
};

#pragma pack(push, 2)
struct GroupHeader {
  WORD reserved, type, count;
};
struct GroupEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bits;
  DWORD size;
  WORD id;
};
#pragma pack(pop)

// The shell shows the file with this group, and GLFW gives the group of this name to the window.
TEST(ExecutableWin, HoldsTheIconGroupAsThreeTrueColourPngs) {
  const Resources resources;
  ASSERT_NE(resources.module, nullptr);
  const std::string group = resources.bytes(L"GLFW_ICON", MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  ASSERT_GE(group.size(), sizeof(GroupHeader));
  GroupHeader header;
  std::memcpy(&header, group.data(), sizeof header);
  ASSERT_EQ(header.count, 3);
  ASSERT_EQ(group.size(), sizeof header + 3 * sizeof(GroupEntry));
  std::vector<int> sizes;
  for (int i = 0; i < 3; ++i) {
    GroupEntry entry;
    std::memcpy(&entry, group.data() + sizeof header + i * sizeof entry, sizeof entry);
    sizes.push_back(entry.width == 0 ? 256 : entry.width);
    EXPECT_EQ(entry.bits, 24);
    const std::string image = resources.bytes(MAKEINTRESOURCEW(entry.id), MAKEINTRESOURCEW(3));
    // A PNG whose header says: this size square, 8 bits per sample, RGB without alpha.
    ASSERT_GE(image.size(), 26u);
    EXPECT_EQ(image.substr(0, 8), "\x89PNG\r\n\x1a\n");
    const auto big_endian = [&](std::size_t at) {
      const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(image[k]); };
      return byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
    };
    EXPECT_EQ(big_endian(16), sizes.back());
    EXPECT_EQ(big_endian(20), sizes.back());
    EXPECT_EQ(image[24], 8);
    EXPECT_EQ(image[25], 2);
  }
  EXPECT_EQ(sizes, (std::vector<int>{32, 128, 256}));
}

TEST(ExecutableWin, HoldsTheVersionBlock) {
  const Resources resources;
  ASSERT_NE(resources.module, nullptr);
  const std::string block =
      resources.bytes(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(16));  // RT_VERSION
  ASSERT_FALSE(block.empty());
  // The fixed part sits behind the block's header and its key, aligned to four bytes.
  const std::size_t at = block.find(std::string("\xbd\x04\xef\xfe", 4));  // its signature
  ASSERT_NE(at, std::string::npos);
  VS_FIXEDFILEINFO fixed;
  ASSERT_LE(at + sizeof fixed, block.size());
  std::memcpy(&fixed, block.data() + at, sizeof fixed);
  EXPECT_EQ(fixed.dwFileVersionMS, MAKELONG(1, 0));  // 0.1
  EXPECT_EQ(fixed.dwFileVersionLS, 0u);              // .0.0
  EXPECT_EQ(fixed.dwProductVersionMS, MAKELONG(1, 0));
  EXPECT_EQ(fixed.dwProductVersionLS, 0u);
  // The texts are UTF-16, each behind its key.
  const auto wide = [](std::wstring_view text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
  };
  const auto value_of = [&](std::wstring_view key) {
    const std::size_t found = block.find(wide(key));
    if (found == std::string::npos) return std::wstring();
    std::size_t value = found + (key.size() + 1) * sizeof(wchar_t);
    value = (value + 3) & ~std::size_t{3};
    std::wstring text;
    for (; value + 1 < block.size(); value += 2) {
      wchar_t c;
      std::memcpy(&c, block.data() + value, sizeof c);
      if (c == L'\0') break;
      text += c;
    }
    return text;
  };
  EXPECT_EQ(value_of(L"FileDescription"), L"launcher");
  EXPECT_EQ(value_of(L"ProductName"), L"launcher");
  EXPECT_EQ(value_of(L"FileVersion"), L"0.1.0");
  EXPECT_EQ(value_of(L"ProductVersion"), L"0.1.0");
}

}  // namespace
}  // namespace qv
