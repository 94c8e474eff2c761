#include "platform/start_error.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qv::platform {
namespace {

// The message box comes up exactly when there is no error stream, and shows the same line.
TEST(StartError, ShowsTheLineInTheBoxOnlyWithoutAnErrorStream) {
  for (const bool stream : {true, false}) {
    std::vector<std::string> shown;
    const ErrorOutlets outlets{.has_stream = [&] { return stream; },
                               .show = [&](std::string_view text) { shown.emplace_back(text); }};
    report_start_error("Error: \"no local data directory\"", outlets);
    if (stream) {
      EXPECT_TRUE(shown.empty());
    } else {
      EXPECT_EQ(shown, std::vector<std::string>{"Error: \"no local data directory\""});
    }
  }
}

}  // namespace
}  // namespace qv::platform
