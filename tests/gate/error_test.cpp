/*
 * Checks how gate errors present themselves. A message error shows its text unchanged for display
 * and as a quoted, escaped literal for debugging. The offline error is recognised by its type
 * rather than by its wording.
 */
#include "gate/error.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(MessageError, DebugFormIsAQuotedLiteral) {
  const struct {
    std::string text;
    std::string debug;
  } cases[] = {
      {"no local data directory", "\"no local data directory\""},
      {"say \"hi\" \\ there", "\"say \\\"hi\\\" \\\\ there\""},
      {"tab\tcr\rlf\nnul" + std::string(1, '\0'), "\"tab\\tcr\\rlf\\nnul\\0\""},
      {"bell\x07 del\x7f", "\"bell\\u{7} del\\u{7f}\""},
      {"zero\u200bwidth", "\"zero\\u{200b}width\""},
      {"Grüße ß 日本", "\"Grüße ß 日本\""},
  };
  for (const auto& c : cases) {
    MessageError error(c.text);
    EXPECT_EQ(error.debug(), c.debug) << c.text;
    EXPECT_EQ(error.display(), c.text);
  }
}

TEST(LauncherError, OfflineIsToldByTypeNotByText) {
  ErrorPtr offline = offline_error();
  ErrorPtr lookalike = message_error("the gate could not be reached");
  // Wrapping an HTTP error that carries the offline wording keeps its HTTP type, so is_offline
  // must still report false for it.
  ErrorPtr passed = pass_on(platform::HttpError{{"the gate could not be reached", "x"}});
  EXPECT_TRUE(is_offline(*offline));
  EXPECT_FALSE(is_offline(*lookalike));
  EXPECT_FALSE(is_offline(*passed));
  EXPECT_EQ(offline->display(), "the gate could not be reached");
  EXPECT_EQ(offline->debug(), "Offline");
  EXPECT_TRUE(is<platform::HttpError>(*passed));
}

}  // namespace
}  // namespace qv
