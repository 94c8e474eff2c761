#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/environment.h"
#include "platform/os_string.h"

namespace qv::platform {
namespace {

// Sets a variable by its wide value, which the UTF-8 helpers of the tests cannot express (an
// unpaired surrogate), and removes it again.
class WideVariable {
 public:
  WideVariable(const wchar_t* name, const std::wstring& value) : name_(name) {
    SetEnvironmentVariableW(name_, value.c_str());
  }
  ~WideVariable() { SetEnvironmentVariableW(name_, nullptr); }
  WideVariable(const WideVariable&) = delete;
  WideVariable& operator=(const WideVariable&) = delete;

 private:
  const wchar_t* name_;
};

TEST(EnvironmentWin, ReadsVariablesAsTextAndAsLosslessOsStrings) {
  struct Case {
    std::wstring value;
    std::expected<std::string, VarProblem> text;
  };
  const Case cases[] = {
      {L"", ""},  // set but empty: not absent, although the system call returns 0 for it
      {L"C:\\Users\\Zo\u00eb", "C:\\Users\\Zo\xc3\xab"},
      {L"\U0001F3AE", "\xf0\x9f\x8e\xae"},
      {std::wstring(5000, L'x'), std::string(5000, 'x')},  // longer than any first buffer
      {L"a" + std::wstring(1, wchar_t(0xD800)) + L"b", std::unexpected(VarProblem::NotUnicode)},
      {std::wstring(1, wchar_t(0xDC00)), std::unexpected(VarProblem::NotUnicode)},
  };
  for (const Case& c : cases) {
    WideVariable variable(L"QV_TEST_VAR", c.value);
    EXPECT_EQ(var_text("QV_TEST_VAR"), c.text);
    const auto os = var_os("QV_TEST_VAR");
    ASSERT_TRUE(os);
    // The data root is made from the OS string: every unit must come back.
    EXPECT_EQ(path_from_os(*os).native(), c.value);
  }
  EXPECT_EQ(var_text("QV_TEST_VAR"), std::unexpected(VarProblem::Absent));
  EXPECT_EQ(var_os("QV_TEST_VAR"), std::nullopt);
}

TEST(EnvironmentWin, LocalDataFolderIsTheUsersLocalAppData) {
  const auto folder = local_data_dir();
  ASSERT_TRUE(folder);
  EXPECT_TRUE(folder->is_absolute()) << os_from_path(*folder);
  EXPECT_TRUE(std::filesystem::is_directory(*folder)) << os_from_path(*folder);
  // The system also names it in the variable it sets at logon, for the same user.
  const auto variable = var_os("LOCALAPPDATA");
  ASSERT_TRUE(variable);
  EXPECT_TRUE(std::filesystem::equivalent(*folder, path_from_os(*variable)))
      << os_from_path(*folder) << " vs " << *variable;
}

}  // namespace
}  // namespace qv::platform
