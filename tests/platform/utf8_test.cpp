#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace qv::platform {
namespace {

using Reads = std::vector<std::optional<char32_t>>;
constexpr std::nullopt_t BROKEN = std::nullopt;

// What reading `text` from its start gives: each code point, and BROKEN for each broken byte,
// which is skipped alone.
Reads reads(std::string_view text, Surrogates surrogates = Surrogates::Broken) {
  Reads out;
  for (std::size_t at = 0; at < text.size();) {
    const std::optional<CodePoint> c = code_point_at(text, at, surrogates);
    out.push_back(c ? std::optional(c->value) : std::nullopt);
    at += c ? c->length : 1;
  }
  return out;
}

TEST(Utf8, ReadsWellFormedSequencesOnly) {
  const struct {
    std::string bytes;
    Reads expected;
  } cases[] = {
      {"", {}},
      {std::string(1, '\0'), {0}},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xae",
       {U'c', U'a', U'f', 0xE9, U' ', 0x20AC, U' ', 0x1F3AE}},
      // The edges of each length.
      {"\x7f", {0x7F}},
      {"\xc2\x80", {0x80}},
      {"\xdf\xbf", {0x7FF}},
      {"\xe0\xa0\x80", {0x800}},
      {"\xef\xbf\xbf", {0xFFFF}},
      {"\xf0\x90\x80\x80", {0x10000}},
      {"\xf4\x8f\xbf\xbf", {0x10FFFF}},
      {"\xf4\x90\x80\x80", {BROKEN, BROKEN, BROKEN, BROKEN}},  // U+110000
      // Around the surrogates.
      {"\xed\x9f\xbf", {0xD7FF}},
      {"\xed\xa0\x80", {BROKEN, BROKEN, BROKEN}},  // U+D800
      {"\xed\xbf\xbf", {BROKEN, BROKEN, BROKEN}},  // U+DFFF
      {"\xee\x80\x80", {0xE000}},
      // Stray continuation bytes.
      {"\x80", {BROKEN}},
      {"a\xbf"
       "b",
       {U'a', BROKEN, U'b'}},
      {"\xc3\xa9\xa9", {0xE9, BROKEN}},
      // Bytes that lead no sequence, whatever follows.
      {"\xc0\x80", {BROKEN, BROKEN}},
      {"\xc1\xbf", {BROKEN, BROKEN}},
      {"\xf5\x80\x80\x80", {BROKEN, BROKEN, BROKEN, BROKEN}},
      {"\xf7\xbf\xbf\xbf", {BROKEN, BROKEN, BROKEN, BROKEN}},
      {"\xf8\x88\x80\x80\x80", {BROKEN, BROKEN, BROKEN, BROKEN, BROKEN}},
      {"\xfc\x84\x80\x80\x80\x80", Reads(6, BROKEN)},
      {"\xfe", {BROKEN}},
      {"\xff", {BROKEN}},
      // Overlong forms: "/" in two, three and four bytes, and the largest value of each shorter
      // form one byte longer.
      {"\xc0\xaf", {BROKEN, BROKEN}},
      {"\xe0\x80\xaf", {BROKEN, BROKEN, BROKEN}},
      {"\xf0\x80\x80\xaf", {BROKEN, BROKEN, BROKEN, BROKEN}},
      {"\xe0\x9f\xbf", {BROKEN, BROKEN, BROKEN}},
      {"\xf0\x8f\xbf\xbf", {BROKEN, BROKEN, BROKEN, BROKEN}},
      // Cut short at the end.
      {"\xc3", {BROKEN}},
      {"a\xe2\x82", {U'a', BROKEN, BROKEN}},
      {"\xf0\x9f\x8e", {BROKEN, BROKEN, BROKEN}},
      // Cut short in the middle: what follows is read on its own.
      {"\xe2\x82x", {BROKEN, BROKEN, U'x'}},
      {"\xe2\x28\xa1", {BROKEN, U'(', BROKEN}},
      {"\xf0\x9f\x8e\xc3\xa9", {BROKEN, BROKEN, BROKEN, 0xE9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(reads(c.bytes), c.expected);
    const bool whole = std::all_of(c.expected.begin(), c.expected.end(),
                                   [](const auto& read) { return read.has_value(); });
    EXPECT_EQ(is_utf8(c.bytes), whole);
  }
}

// The form in which Windows' unpaired surrogates travel; every other rule still holds.
TEST(Utf8, SurrogateFormsReadWhereAllowed) {
  const struct {
    std::string bytes;
    Reads expected;
  } cases[] = {
      {"\xed\x9f\xbf", {0xD7FF}},
      {"\xed\xa0\x80", {0xD800}},
      {"\xed\xbf\xbf", {0xDFFF}},
      {"\xee\x80\x80", {0xE000}},
      {"\xed\xa0", {BROKEN, BROKEN}},
      {"\xe0\x80\xaf", {BROKEN, BROKEN, BROKEN}},
      {"\xf4\x90\x80\x80", {BROKEN, BROKEN, BROKEN, BROKEN}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reads(c.bytes, Surrogates::Allowed), c.expected) << testing::PrintToString(c.bytes);
  }
}

TEST(Utf8, LossyRepairReplacesEachBrokenByte) {
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"", ""},
      {"caf\xc3\xa9 \xf0\x9f\x8e\xae", "caf\xc3\xa9 \xf0\x9f\x8e\xae"},
      {"game.\xff", "game.\xef\xbf\xbd"},
      {"\xe2\x82x", "\xef\xbf\xbd\xef\xbf\xbdx"},
      {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},
      {"\xed\xa0\x80!", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd!"},
      {"\xf0\x9f\x8e\xae\xf0\x9f\x8e", "\xf0\x9f\x8e\xae\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lossy_utf8(c.bytes), c.text) << testing::PrintToString(c.bytes);
  }
}

TEST(Utf8, CutsShortBetweenCharacters) {
  const struct {
    std::string text;
    std::size_t limit;
    std::size_t cut;
  } cases[] = {
      {"abc", 2, 2},
      {"abc", 9, 3},
      {"a\xc3\xa9", 2, 1},
      {"a\xc3\xa9", 3, 3},
      {"\xf0\x9f\x8e\xae", 3, 0},
      {"\xff\xff", 1, 1},  // a broken byte stands alone
  };
  for (const auto& c : cases) {
    EXPECT_EQ(whole_characters_within(c.text, c.limit), c.cut)
        << testing::PrintToString(c.text) << " within " << c.limit;
  }
}

}  // namespace
}  // namespace qv::platform
