/*
 * Checks query_param on raw query strings: it returns the value of the first pair whose key
 * matches exactly and case-sensitively, undecoded, skipping a bare key, so "a&a=2" gives "2" and
 * "%61=1" never matches "a".
 */
#include "gate/query_param.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qv {
namespace {

TEST(QueryParam, ReadsTheFirstExactKeyUndecoded) {
  struct Case {
    std::string query, name;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"", "a", std::nullopt},     {"a=1", "a", "1"},           {"a=", "a", ""},
      {"a", "a", std::nullopt},    {"a&a=2", "a", "2"},         {"a=1&a=2", "a", "1"},
      {"b=1&&a=x=y", "a", "x=y"},  {"A=1&a=2", "a", "2"},       {"%61=1", "a", std::nullopt},
      {"ab=1", "a", std::nullopt}, {"a=%2F+ b", "a", "%2F+ b"}, {"=1&a=2", "", "1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(query_param(c.query, c.name), c.value) << c.query << " / " << c.name;
}

}  // namespace
}  // namespace qv
