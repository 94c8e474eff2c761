#include "platform/text_case.h"

#include <gtest/gtest.h>

namespace qv::platform {
namespace {

TEST(ToUpper, UsesTheFullUnicodeMapping) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Ready to play", "READY TO PLAY"},
      {"Straße", "STRASSE"},  // one character becomes two
      {"ﬁnal", "FINAL"},      // a ligature splits
      {"émile ñandú", "ÉMILE ÑANDÚ"},
      {"istanbul", "ISTANBUL"},  // no Turkish dotted capital I
      {"ǆ", "Ǆ"},
      {"1 / 2 MB", "1 / 2 MB"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(to_upper(c.in), c.out) << c.in;
}

TEST(ToUpper, ReplacesIllFormedBytes) { EXPECT_EQ(to_upper("a\xff"), "A\xEF\xBF\xBD"); }

}  // namespace
}  // namespace qv::platform
