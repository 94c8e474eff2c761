/*
 * Checks judge_relative_name against a table of entry names, each paired with the verdict it must
 * return under the path rules of both POSIX and Windows. The rows cover both separator kinds,
 * absolute roots, drive and UNC prefixes, parent steps, alternate data streams, reserved device
 * names and trailing dots or blanks. Safe rows include near misses for each rule, such as names
 * that only start with dots or a device word inside a longer first part.
 */
#include "platform/safe_name.h"

#include <gtest/gtest.h>

namespace qv::platform {
namespace {

TEST(SafeName, JudgesNamesByTheRulesOfBothSystems) {
  // One row: the name as raw bytes and the single verdict expected for it.
  struct Case {
    const char* name;
    NameVerdict verdict;
  };
  // When a name breaks several rules, the row fixes which verdict wins. For example, "top/..." and
  // "top/.. /evil" give ParentStep rather than TrailingDotOrBlank, so a part made only of dots and
  // blanks counts as a parent step. "top/c.." and "top/.x." keep other characters and give
  // TrailingDotOrBlank.
  const Case cases[] = {
      {"game.tar.gz", NameVerdict::Safe},
      {"top/bin/quarnvale.exe", NameVerdict::Safe},
      {"top\\data\\file.pak", NameVerdict::Safe},
      {"./top/", NameVerdict::Safe},
      {"top//x", NameVerdict::Safe},
      {"..hidden/a..b/c", NameVerdict::Safe},
      {"./top/./x", NameVerdict::Safe},
      {".config/x", NameVerdict::Safe},
      {"console.log", NameVerdict::Safe},  // only the whole first part names a device
      {"COM10", NameVerdict::Safe},
      {"LPT0.txt", NameVerdict::Safe},
      {"Zo\xc3\xab/caf\xc3\xa9.txt", NameVerdict::Safe},
      {"", NameVerdict::Empty},
      {"/etc/passwd", NameVerdict::Absolute},
      {"\\Windows\\win.ini", NameVerdict::Absolute},
      {"C:", NameVerdict::RootPrefix},
      {"C:evil.exe", NameVerdict::RootPrefix},
      {"c:\\Windows\\evil.dll", NameVerdict::RootPrefix},
      {"z:/evil", NameVerdict::RootPrefix},
      {"\\\\server\\share\\evil", NameVerdict::RootPrefix},
      {"//server/share/evil", NameVerdict::RootPrefix},
      {"\\\\?\\C:\\evil", NameVerdict::RootPrefix},
      {"\\\\.\\PhysicalDrive0", NameVerdict::RootPrefix},
      {"..", NameVerdict::ParentStep},
      {"../evil", NameVerdict::ParentStep},
      {"top/../../evil", NameVerdict::ParentStep},
      {"top\\..\\..\\evil", NameVerdict::ParentStep},
      {"top/..\\evil", NameVerdict::ParentStep},
      {"top/...", NameVerdict::ParentStep},  // Windows trims trailing dots and blanks
      {"top/.. /evil", NameVerdict::ParentStep},
      {"top/file.txt:hidden", NameVerdict::DataStream},
      {"top/file.txt::$DATA", NameVerdict::DataStream},
      {"top:stream/file", NameVerdict::DataStream},
      {"CON", NameVerdict::ReservedDevice},
      {"top/nul", NameVerdict::ReservedDevice},
      {"top/Aux.txt", NameVerdict::ReservedDevice},
      {"prn.tar.gz", NameVerdict::ReservedDevice},
      {"top/com1", NameVerdict::ReservedDevice},
      {"top\\LPT9.log", NameVerdict::ReservedDevice},
      {"top/CON .txt", NameVerdict::ReservedDevice},
      {"top/com\xc2\xb9", NameVerdict::ReservedDevice},  // COM + superscript one
      {"CONOUT$", NameVerdict::ReservedDevice},
      {"nul/file", NameVerdict::ReservedDevice},
      // Windows drops these from plain paths, so one entry would have two names there.
      {"session.", NameVerdict::TrailingDotOrBlank},
      {"game.zip ", NameVerdict::TrailingDotOrBlank},
      {"Quarnvale./quarnvale.exe", NameVerdict::TrailingDotOrBlank},
      {"Quarnvale /", NameVerdict::TrailingDotOrBlank},
      {"top\\data.\\file", NameVerdict::TrailingDotOrBlank},
      {"top/c..", NameVerdict::TrailingDotOrBlank},
      {"top/.x.", NameVerdict::TrailingDotOrBlank},
  };
  for (const Case& c : cases) {
    // Streaming the name into the failure message tells which row failed, since the loop reports
    // no index.
    EXPECT_EQ(judge_relative_name(c.name), c.verdict) << c.name;
  }
}

}  // namespace
}  // namespace qv::platform
