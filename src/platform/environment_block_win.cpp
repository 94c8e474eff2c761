/*
 * Reads this process's environment and builds the block a Windows child is started with.
 * inherited_environment splits the system's zero-separated block into entries. environment_block
 * replaces entries by name, sorts them by name and joins them back with zeros.
 */
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string_view>

#include "platform/environment_block.h"
#include "platform/wide.h"

namespace qv::platform {
namespace {

// The name ends at the first "=" after its first letter, which may itself be a "=".
std::wstring_view name_of(std::wstring_view entry) { return entry.substr(0, entry.find(L'=', 1)); }

// The final TRUE makes the ordinal comparison ignore case, so "Path" and "PATH" compare CSTR_EQUAL
// and one replaces the other.
int compare_names(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE);
}

}  // namespace

std::vector<std::wstring> inherited_environment() {
  std::vector<std::wstring> entries;
  if (wchar_t* block = GetEnvironmentStringsW(); block != nullptr) {
    // Each entry ends in its own zero; an empty entry, a zero straight after another zero, ends
    // the block.
    for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
      entries.emplace_back(entry);
    }
    FreeEnvironmentStringsW(block);
  }
  return entries;
}

std::wstring environment_block(std::vector<std::wstring> inherited,
                               const std::vector<std::pair<std::string, std::string>>& changes) {
  for (const auto& [name, value] : changes) {
    const std::wstring wide_name = wide_from_utf8(name);
    // An entry with no "=" after its first character has no name to match, so it is kept.
    std::erase_if(inherited, [&](const std::wstring& entry) {
      return entry.find(L'=', 1) != std::wstring::npos &&
             compare_names(name_of(entry), wide_name) == CSTR_EQUAL;
    });
    // The new entry is appended; the stable sort below moves it into place by name.
    inherited.push_back(wide_name + L"=" + wide_from_utf8(value));
  }
  // By the names alone: "A=1" comes before "A-B=2", although "-" sorts before "=".
  std::stable_sort(inherited.begin(), inherited.end(),
                   [](const std::wstring& a, const std::wstring& b) {
                     return compare_names(name_of(a), name_of(b)) == CSTR_LESS_THAN;
                   });
  std::wstring block;
  for (const auto& entry : inherited) block.append(entry).push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

}  // namespace qv::platform
