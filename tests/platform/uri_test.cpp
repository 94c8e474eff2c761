#include "platform/uri.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qv::platform {
namespace {

using namespace std::string_literals;

TEST(ParseUri, GivesTheQueryExactlyAsSent) {
  const struct {
    std::string target;
    std::optional<std::string> query;
  } cases[] = {
      {"/cb?state=x&grant=y", "state=x&grant=y"},
      {"/cb?a=b=c%2F+d%2f&%41", "a=b=c%2F+d%2f&%41"},  // no decoding, escapes in either case
      {"/cb??a=/b?", "?a=/b?"},                        // "?" and "/" belong to the query
      {"/cb?a=b#frag", "a=b"},
      {"/cb?#frag", ""},
      {"/cb?", ""},
      {"/cb", std::nullopt},
      {"/cb#f?x", std::nullopt},  // a "?" inside the fragment starts no query
      {"/", std::nullopt},
      {"*", std::nullopt},
      {"?a=b", "a=b"},
      {"cb?a=b", "a=b"},
      {"/../x/./y;p?a=b", "a=b"},  // dot segments in the path leave the query alone
      {"//host/x?a=b", "a=b"},
      {"http://127.0.0.1/cb?state=s", "state=s"},
      {"HTTP://user:pw@[::1]:8080/cb?a=b#f", "a=b"},
      {"quarnvale-app://cb?a=b", "a=b"},  // any scheme, whichever protocols libcurl was built with
      {"file:///x?a=b", "a=b"},
      {"/x?a=[1]&b='@!$()*,;:'", "a=[1]&b='@!$()*,;:'"},
      // a scheme needs no "//" after it
      {"mailto:x?y", "y"},
      {"urn:a:b?q", "q"},
      {"localhost:80", std::nullopt},
      {"a+b.c-d:x?q=1", "q=1"},
      {"x:?q", "q"},
      {"x:", std::nullopt},
      {"http:/x?a=b", "a=b"},
      {"c:x?y", "y"},
      {"x:#f?g", std::nullopt},
      {"x:a/../../b?q", "q"},
      {"a/b:c?d", "d"},  // a colon after the first segment is no scheme's
      // a port is any run of digits
      {"http://h:99999/?a=b", "a=b"},
      {"http://u:p@[::1]:18446744073709551617?a=b", "a=b"},
      {"//h:123456#f?x", std::nullopt},
      {"http://h:/?a=b", "a=b"},
  };
  for (const auto& c : cases) {
    const auto uri = parse_uri(c.target);
    ASSERT_TRUE(uri) << c.target << ": " << uri.error().detail;
    EXPECT_EQ(uri->query, c.query) << c.target;
  }
}

TEST(ParseUri, RefusesBytesNoUriMayHoldAndSaysWhere) {
  const struct {
    std::string target;
    int character;  // 1-based, as the message counts
  } cases[] = {
      {"/cb?state=s&grant=a|b", 20},
      {"/a b?x", 3},
      {"/cb?a=\"b\"", 7},
      {"/cb?a={b}", 7},
      {"/cb?a=<b>", 7},
      {"/cb\\x?a", 4},
      {"/cb?a=^`", 7},
      {"/cb?a=%zz", 7},
      {"/cb?a=%4", 7},
      {"/cb?a=%", 7},
      {"/cb?a=b#c#d", 10},  // a fragment holds no "#"
      {"/cb?a=\xc3\xa9", 7},
      {"/cb?a=b\x01", 8},
      {"/cb?a=b\r\nX: y", 8},
      {"/cb?a=b\0&state=s"s, 8},  // libcurl would stop reading at the NUL
      // a colon in the first segment must end a scheme
      {":x?q", 1},
      {"1a:b?q", 3},
      {"-a:b?q", 3},
      {"a_b:c?d", 4},
  };
  for (const auto& c : cases) {
    const auto uri = parse_uri(c.target);
    ASSERT_FALSE(uri) << c.target;
    EXPECT_EQ(uri.error().message,
              "the address is not a valid URI (at character " + std::to_string(c.character) + ")")
        << c.target;
    EXPECT_EQ(uri.error().detail, "UriError { position: " + std::to_string(c.character - 1) + " }");
  }
}

TEST(ParseUri, RefusesWhatLibcurlFindsMalformed) {
  for (const char* target : {"http://[zz]/?a=b", "http://[zz]:99999/?a=b", "http://[::1/?a=b",
                             "http://h:1x/?a=b", "http://[::1]x/?a=b"}) {
    const auto uri = parse_uri(target);
    ASSERT_FALSE(uri) << target;
    EXPECT_TRUE(uri.error().message.starts_with("the address is not a valid URI (")) << target;
    EXPECT_TRUE(uri.error().detail.starts_with("UriError { code: ")) << uri.error().detail;
  }
}

}  // namespace
}  // namespace qv::platform
