/*
 * Checks that var_text and var_os both return a set value's UTF-8 bytes unchanged, and an empty
 * value as empty text.
 */
#include "platform/environment.h"

#include <gtest/gtest.h>

#include "support/scoped_env.h"

namespace qv::platform {
namespace {

using test::ScopedEnv;

TEST(Environment, ReadsTextAndTellsAnEmptyValueFromAnAbsentOne) {
  ScopedEnv env;
  env.set("QV_TEST_VAR", "caf\xc3\xa9 \xe2\x82\xac");
  EXPECT_EQ(var_text("QV_TEST_VAR"), "caf\xc3\xa9 \xe2\x82\xac");
  EXPECT_EQ(var_os("QV_TEST_VAR"), "caf\xc3\xa9 \xe2\x82\xac");
  env.set("QV_TEST_VAR", "");
  EXPECT_EQ(var_text("QV_TEST_VAR"), "");
  EXPECT_EQ(var_os("QV_TEST_VAR"), "");
  // A null value removes the variable, which both readers must report as absent, not as empty.
  env.set("QV_TEST_VAR", nullptr);
  EXPECT_EQ(var_text("QV_TEST_VAR"), std::unexpected(VarProblem::Absent));
  EXPECT_EQ(var_os("QV_TEST_VAR"), std::nullopt);
}

}  // namespace
}  // namespace qv::platform
