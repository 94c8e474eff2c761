#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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

TEST(ExecutableWin, IsAProgramOfTheGuiSubsystem) {
  std::ifstream file(std::filesystem::path(launcher_path()), std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  ASSERT_GT(bytes.size(), sizeof(IMAGE_DOS_HEADER));
  IMAGE_DOS_HEADER dos;
  std::memcpy(&dos, bytes.data(), sizeof dos);
  ASSERT_LE(static_cast<std::size_t>(dos.e_lfanew) + sizeof(IMAGE_NT_HEADERS64), bytes.size());
  IMAGE_NT_HEADERS64 nt;
  std::memcpy(&nt, bytes.data() + dos.e_lfanew, sizeof nt);
  EXPECT_EQ(nt.OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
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
