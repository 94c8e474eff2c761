// The POSIX forms: values as raw bytes, the XDG data folder.
#include <gtest/gtest.h>

#include "platform/environment.h"
#include "support/scoped_env.h"

namespace qv::platform {
namespace {

using test::ScopedEnv;

// A POSIX value is bytes in no set encoding.
TEST(Environment, ReadsRawBytesThatAreNoText) {
  ScopedEnv env;
  env.set("QV_TEST_VAR", "\xff");
  EXPECT_EQ(var_text("QV_TEST_VAR"), std::unexpected(VarProblem::NotUnicode));
  EXPECT_EQ(var_os("QV_TEST_VAR"), "\xff");
}

TEST(Environment, LocalDataFolder) {
  struct Case {
    const char* xdg;
    const char* home;
    std::optional<std::filesystem::path> expected;
  };
  const Case cases[] = {
      {"/x/data", "/home/a", "/x/data"},
      {"", "/home/a", "/home/a/.local/share"},
      {nullptr, "/home/a", "/home/a/.local/share"},
      {nullptr, "", std::nullopt},
      {nullptr, nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    ScopedEnv env;
    env.set("XDG_DATA_HOME", c.xdg);
    env.set("HOME", c.home);
    EXPECT_EQ(local_data_dir(), c.expected);
  }
}

}  // namespace
}  // namespace qv::platform
