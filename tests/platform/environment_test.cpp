#include "platform/environment.h"

#include <gtest/gtest.h>

#include "support/scoped_env.h"

namespace qv::platform {
namespace {

using test::ScopedEnv;

TEST(Utf8, AcceptsWellFormedTextOnly) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ascii", true},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xae", true},  // é € and an emoji
      {"\xf4\x8f\xbf\xbf", true},                           // U+10FFFF
      {"\xff", false},
      {"\xc3", false},              // cut short
      {"\xc0\xaf", false},          // overlong "/"
      {"\xe0\x80\xaf", false},      // overlong "/"
      {"\xed\xa0\x80", false},      // a lone surrogate, U+D800
      {"\xf4\x90\x80\x80", false},  // past U+10FFFF
      {"\xe2\x82", false},
      {"a\x80", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_utf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

TEST(Environment, ReadsTextAndTellsAnEmptyValueFromAnAbsentOne) {
  ScopedEnv env;
  env.set("QV_TEST_VAR", "caf\xc3\xa9 \xe2\x82\xac");
  EXPECT_EQ(var_text("QV_TEST_VAR"), "caf\xc3\xa9 \xe2\x82\xac");
  EXPECT_EQ(var_os("QV_TEST_VAR"), "caf\xc3\xa9 \xe2\x82\xac");
  env.set("QV_TEST_VAR", "");
  EXPECT_EQ(var_text("QV_TEST_VAR"), "");
  EXPECT_EQ(var_os("QV_TEST_VAR"), "");
  env.set("QV_TEST_VAR", nullptr);
  EXPECT_EQ(var_text("QV_TEST_VAR"), std::unexpected(VarProblem::Absent));
  EXPECT_EQ(var_os("QV_TEST_VAR"), std::nullopt);
}

}  // namespace
}  // namespace qv::platform
