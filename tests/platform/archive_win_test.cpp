// Links in archives on Windows. libarchive's Windows writer (3.6.2) does not keep later entries
// from being written through a link it made, so no link entry may reach it. Wine makes no links
// (its CreateSymbolicLinkW answers success and creates nothing), but the writer still removes
// what stands at a link's name before it makes the link: an entry there that outlives the unpack
// shows that the writer never saw the link.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive_unpack.h"
#include "platform/archive.h"
#include "support/temp_dir.h"

namespace qv::platform {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::TempDir;
using test_archive::escaped_files;
using test_archive::unpack;

const fs::path kFixtures = fs::path(QV_SOURCE_DIR) / "tests" / "platform" / "fixtures";

// Each holds the file "top/s", then "top/s" as a link three folders up, then a file through it.
TEST(ArchiveLinks, ALinkEntryFailsTheUnpackBeforeTheWriterSeesIt) {
  const struct {
    const char* archive;
    ArchiveFormat format;
  } cases[] = {{"win_symlink.tar.gz", ArchiveFormat::TarGzip},
               {"win_symlink.zip", ArchiveFormat::Zip}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    TempDir dir;
    const fs::path staging = dir / "data" / "staging";
    auto unpacked = unpack(kFixtures / c.archive, c.format, staging);
    ASSERT_FALSE(unpacked);
    EXPECT_EQ(unpacked.error().message, "Symbolic links are not unpacked on Windows: top/s");
    EXPECT_EQ(read_text(staging / "top" / "s"), "kept");
    EXPECT_EQ(escaped_files(dir.path()), std::vector<fs::path>{});
  }
}

}  // namespace
}  // namespace qv::platform
