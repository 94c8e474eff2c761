#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/environment_block.h"

namespace qv::platform {
namespace {

std::vector<std::wstring> entries_of(const std::wstring& block) {
  std::vector<std::wstring> entries;
  std::size_t start = 0;
  for (std::size_t end; (end = block.find(L'\0', start)) != start && end != std::wstring::npos;
       start = end + 1) {
    entries.push_back(block.substr(start, end - start));
  }
  EXPECT_EQ(start, block.size() - 1) << "the block ends in two zeros, and only there";
  return entries;
}

// Windows requires a child's block sorted by name, without case, in ordinal order: as if both
// names were in upper case, so "_" (after "Z") sorts after every letter, and by the name alone,
// so "QV" comes before "QV-B" although "-" sorts before "=".
TEST(EnvironmentBlock, SetsTheChangesAndSortsByNameWithoutCase) {
  const std::vector<std::wstring> inherited = {
      L"zeta=1",  L"Path=C:\\bin",       L"=C:=C:\\w", L"_under=2", L"QV-B=3",
      L"alpha=4", L"=ExitCode=00000000", L"QV=5",      L"Beta=6",
  };
  const std::wstring block =
      environment_block(inherited, {{"path", "D:\\y"}, {"Gamma", "7"}, {"ALPHA", "8"}});
  const std::vector<std::wstring> expected = {
      L"=C:=C:\\w", L"=ExitCode=00000000", L"ALPHA=8", L"Beta=6",
      L"Gamma=7",   L"path=D:\\y",         L"QV=5",    L"QV-B=3",
      L"zeta=1",    L"_under=2",
  };
  EXPECT_EQ(entries_of(block), expected);
}

}  // namespace
}  // namespace qv::platform
