#include <gtest/gtest.h>

#include <string>

#include "platform/browser.h"
#include "platform/os_string.h"
#include "support/temp_dir.h"

namespace qv::platform {
namespace {

// Under Wine the shell's "open" reaches the host's own opener, so only addresses that open
// nothing even when handed on are tried here: files and programs that do not exist. Had the shell
// been asked, it would have failed with its own code instead. The rule for each scheme is
// WebAddress's.
TEST(BrowserWin, RefusesWhatIsNotAWebAddressBeforeAskingTheShell) {
  test::TempDir dir;
  const std::string missing = os_from_path(dir / "missing.exe");
  for (const std::string& address : {missing, std::string("qv-no-such-program")}) {
    auto opened = open_browser(address);
    ASSERT_FALSE(opened) << address;
    EXPECT_EQ(opened.error().message, "the browser could not be opened: not a web address")
        << address;
  }
}

}  // namespace
}  // namespace qv::platform
