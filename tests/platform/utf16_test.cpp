#include "platform/utf16.h"

#include <gtest/gtest.h>

namespace qv::platform {
namespace {

TEST(Utf16, WideStringsSurviveTheRoundTrip) {
  struct Case {
    std::u16string wide;
    std::string utf8;
    bool valid;
  };
  const Case cases[] = {
      {u"", "", true},
      {u"C:\\Users\\Zo\u00eb", "C:\\Users\\Zo\xc3\xab", true},
      {u"\u20ac \U0001F3AE", "\xe2\x82\xac \xf0\x9f\x8e\xae", true},  // a surrogate pair
      {u"\uFFFF", "\xef\xbf\xbf", true},
      // Unpaired surrogates, which Windows allows in names and variables, in their 3-byte form.
      {std::u16string(1, char16_t(0xD800)), "\xed\xa0\x80", false},
      {u"a" + std::u16string(1, char16_t(0xDFFF)) + u"b",
       "a\xed\xbf\xbf"
       "b",
       false},
      {std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "\xed\xb0\x80\xed\xa0\x80", false},
      // A high surrogate before a unit that is no low surrogate stays unpaired; the unit after
      // it is not swallowed into a pair.
      {std::u16string{char16_t(0xD800), u'a'},
       "\xed\xa0\x80"
       "a",
       false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8_from_utf16(c.wide), c.utf8) << testing::PrintToString(c.utf8);
    EXPECT_EQ(utf16_from_utf8(c.utf8), c.wide) << testing::PrintToString(c.utf8);
    EXPECT_EQ(is_valid_utf16(c.wide), c.valid) << testing::PrintToString(c.utf8);
  }
}

TEST(Utf16, MalformedUtf8BecomesReplacementCharacters) {
  struct Case {
    std::string utf8;
    std::u16string wide;
  };
  const Case cases[] = {
      {"\xff", u"\uFFFD"},
      {"a\xc3", u"a\uFFFD"},          // cut short
      {"\xc0\xaf", u"\uFFFD\uFFFD"},  // overlong "/": it must not turn into a separator
      {"\xe0\x80\xaf", u"\uFFFD\uFFFD\uFFFD"},
      {"\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\xe2\x28\xa1", u"\uFFFD(\uFFFD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf16_from_utf8(c.utf8), c.wide) << testing::PrintToString(c.utf8);
  }
}

}  // namespace
}  // namespace qv::platform
