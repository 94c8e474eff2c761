/*
 * Checks is_web_address over a table of strings: only http or https, in any letter case and
 * followed by "://", counts as a web address. Other schemes, drive and share paths, a leading
 * space, a scheme cut short and the empty string all do not.
 */
#include "platform/web_address.h"

#include <gtest/gtest.h>

#include <string>

namespace qv::platform {
namespace {

TEST(WebAddress, OnlyHttpAndHttpsInAnyCase) {
  struct Case {
    std::string address;
    bool web;
  };
  const Case cases[] = {
      {"https://gate.example/sign-in?state=x", true},
      {"http://127.0.0.1:49152/callback", true},
      {"HTTPS://GATE.EXAMPLE/", true},
      {"hTtP://x", true},
      {"https:", false},
      {"https:/gate.example", false},
      {"https:gate.example", false},
      {"httpss://gate.example", false},
      {" https://gate.example", false},
      {"file:///C:/Windows/System32/calc.exe", false},
      {"javascript:alert(1)", false},
      {"ftp://gate.example/", false},
      {"mailto:player@example.org", false},
      {"C:\\Windows\\System32\\calc.exe", false},
      {"\\\\server\\share\\setup.exe", false},
      {"calc", false},
      {"", false},
  };
  // Each failure names its address, so the failing row can be told apart.
  for (const Case& c : cases) EXPECT_EQ(is_web_address(c.address), c.web) << c.address;
}

}  // namespace
}  // namespace qv::platform
