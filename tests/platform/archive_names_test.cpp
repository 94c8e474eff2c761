#include <gtest/gtest.h>

#include <string>

#include "archive_unpack.h"
#include "platform/archive.h"
#include "support/run_token.h"
#include "support/temp_dir.h"

namespace qv::platform {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::TempDir;

const fs::path kFixtures = fs::path(QV_SOURCE_DIR) / "tests" / "platform" / "fixtures";

using test_archive::escaped_files;
using test_archive::unpack;

TEST(ArchiveNames, WindowsHostileNamesAreRefusedAndNothingLandsOutside) {
  struct Case {
    const char* archive;
    const char* error;  // the start of the error: the reason, then the entry (as the reader
                        // gives it, which for a backslash differs between the systems)
    // Where the entry would land on Windows if it were written as named (checked on both sides;
    // on Linux these are harmless relative names that must not exist either). Such an archive
    // is written anew for each run, its landing name made the run's own.
    const char* landing;
  };
  const Case cases[] = {
      {"win_drive.zip", "Path has a drive or device prefix: ", "C:\\qv-drive-XXXXXXXXXXXX.txt"},
      {"win_drive.tar.gz", "Path has a drive or device prefix: ", "C:\\qv-drive-XXXXXXXXXXXX.txt"},
      {"win_drive_relative.zip",
       "Path has a drive or device prefix: ", "C:qv-drive-relative-XXXXXXXXXXXX.txt"},
      {"win_rooted.zip", "Path is absolute: ", "\\qv-rooted-XXXXXXXXXXXX.txt"},
      {"win_unc.zip", "Path has a drive or device prefix: ", "C:\\qv-unc-XXXXXXXXXXXX.txt"},
      {"win_device.zip", "Path has a drive or device prefix: ", "C:\\qv-device-XXXXXXXXXXXX.txt"},
      {"win_backslash_parent.zip", "Path contains '..': ", ""},
      {"win_backslash_parent.tar.gz", "Path contains '..': ", ""},
      {"win_trailing_dots.tar.gz", "Path contains '..': ", ""},
      {"win_stream.zip", "Path names an alternate data stream: ", ""},
      {"win_reserved.zip", "Path names a reserved device: ", ""},
      // Made under the extended-length form, such a folder is reached as "Quarnvale" by plain
      // paths (and by Wine in either form).
      {"win_trailing_dot.zip",
       "Path has a part ending in '.' or ' ': top/Quarnvale./qv-trailing-dot.txt", ""},
      {"win_trailing_blank.tar.gz",
       "Path has a part ending in '.' or ' ': top/Quarnvale /qv-trailing-blank.txt", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    TempDir dir;
    fs::path archive = kFixtures / c.archive;
    const std::string landing = test::for_this_run(c.landing);
    if (!landing.empty()) {
      archive = dir / c.archive;
      test::copy_for_this_run(kFixtures / c.archive, archive);
      ASSERT_FALSE(fs::exists(landing)) << landing << " exists before the unpack";
    }
    const auto format = archive.extension() == ".zip" ? ArchiveFormat::Zip : ArchiveFormat::TarGzip;
    // Two levels down, so that an entry climbing out by "..\.." still lands inside `dir`.
    auto unpacked = unpack(archive, format, dir / "data" / "staging");
    ASSERT_FALSE(unpacked);
    EXPECT_TRUE(unpacked.error().message.starts_with(c.error)) << unpacked.error().message;
    EXPECT_EQ(escaped_files(dir.path()), std::vector<fs::path>{});
    // The harmless entry before the hostile one was unpacked, so the unpack did run.
    EXPECT_EQ(read_text(dir / "data" / "staging" / "top" / "ok.txt"), "ok");
    if (!landing.empty()) {
      EXPECT_FALSE(fs::exists(landing)) << landing;
    }
  }
}

TEST(ArchiveNames, NonAsciiNamesArriveInANonAsciiFolder) {
  TempDir dir;
  const fs::path target = dir / fs::path(u8"Zo\u00eb") / "staging";
  auto unpacked = unpack(kFixtures / "non_ascii_names.zip", ArchiveFormat::Zip, target);
  ASSERT_TRUE(unpacked) << unpacked.error().message;
  EXPECT_EQ(read_text(target / "top" / fs::path(u8"caf\u00e9") / fs::path(u8"Zo\u00eb.txt")), "ok");
}

}  // namespace
}  // namespace qv::platform
