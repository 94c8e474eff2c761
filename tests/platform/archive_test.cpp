/*
 * Unpacks tar.gz and zip archives made by test::pack and checks the tree that comes out, the
 * target directories the unpack creates, and the errors for archives that are damaged,
 * mislabelled, self-contradicting or missing. Each test works in its own temporary directory. The
 * self-contradicting archives are fixtures from the source tree, and each has a first entry,
 * top/ok.txt, that must be unpacked before the failing one. Errors are compared by their message
 * text, in the reader's or the file system's words.
 */
#include "platform/archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive_unpack.h"
#include "support/pack.h"
#include "support/temp_dir.h"

namespace qv::platform {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::TempDir;
using test::write_text;

// A small game tree: a file at the top and one in a subdirectory.
void make_tree(const fs::path& source) {
  // The script's bytes are compared exactly after the unpack, so both formats must carry the text
  // unchanged.
  write_text(source / "top" / "run.sh", "#!/bin/sh\necho hi\n");
  write_text(source / "top" / "sub" / "data.txt", "data");
}

using test_archive::unpack;

TEST(ArchiveFile, UnpacksBothKindsIntoATargetItCreates) {
  const struct {
    const char* name;
    ArchiveFormat format;
  } cases[] = {{"game.tar.gz", ArchiveFormat::TarGzip}, {"game.zip", ArchiveFormat::Zip}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    make_tree(dir / "source");
    test::pack(dir / "source", dir / c.name, {"top"});
    // None of the three levels exists yet, so the unpack has to create all of them.
    const auto target = dir / "not" / "yet" / "there";
    auto unpacked = unpack(dir / c.name, c.format, target);
    ASSERT_TRUE(unpacked) << unpacked.error().message;
    EXPECT_EQ(read_text(target / "top" / "sub" / "data.txt"), "data");
    EXPECT_EQ(read_text(target / "top" / "run.sh"), "#!/bin/sh\necho hi\n");
  }
}

TEST(ArchiveFile, AnEmptyArchiveStillCreatesTheTarget) {
  TempDir dir;
  // An empty entry list gives archives with no entries, which must still leave their target
  // directory behind.
  test::pack(dir / "source", dir / "empty.tar.gz", {});
  test::pack(dir / "source", dir / "empty.zip", {});
  ASSERT_TRUE(unpack(dir / "empty.tar.gz", ArchiveFormat::TarGzip, dir / "a" / "b"));
  ASSERT_TRUE(unpack(dir / "empty.zip", ArchiveFormat::Zip, dir / "c" / "d"));
  EXPECT_TRUE(fs::is_directory(dir / "a" / "b"));
  EXPECT_TRUE(fs::is_directory(dir / "c" / "d"));
}

TEST(ArchiveFile, DamagedOrMislabelledArchivesAreReadersErrors) {
  TempDir dir;
  make_tree(dir / "source");
  test::pack(dir / "source", dir / "game.tar.gz", {"top"});
  test::pack(dir / "source", dir / "plain.tar", {"top"});
  test::pack(dir / "source", dir / "game.zip", {"top"});
  const std::string whole = read_text(dir / "game.tar.gz");
  // Keeping only the first half of the gzip bytes ends the stream early, so the reader fails
  // partway through.
  write_text(dir / "truncated.tar.gz", whole.substr(0, whole.size() / 2));
  write_text(dir / "noise", std::string(4096, 'x'));
  // Each case is damage or a format that does not match the bytes: a plain tar read as gzip, a zip
  // read as tar.gz and the reverse, a cut stream, and 4096 'x' bytes read as each format. The
  // wording belongs to the reader, so only a non-empty message is required.
  const struct {
    fs::path archive;
    ArchiveFormat format;
  } cases[] = {
      {dir / "plain.tar", ArchiveFormat::TarGzip},
      {dir / "game.zip", ArchiveFormat::TarGzip},
      {dir / "game.tar.gz", ArchiveFormat::Zip},
      {dir / "truncated.tar.gz", ArchiveFormat::TarGzip},
      {dir / "noise", ArchiveFormat::TarGzip},
      {dir / "noise", ArchiveFormat::Zip},
  };
  for (const auto& c : cases) {
    auto unpacked = unpack(c.archive, c.format, dir / "out");
    ASSERT_FALSE(unpacked) << c.archive;
    EXPECT_FALSE(unpacked.error().message.empty());
  }
}

// A gate's digest matches such an archive: only the unpack can tell that an entry is not what
// the archive declares, and it fails with the reader's reason and the entry where it has one.
TEST(ArchiveFile, AnArchiveThatContradictsItselfIsRefused) {
  const fs::path fixtures = fs::path(QV_SOURCE_DIR) / "tests" / "platform" / "fixtures";
  const struct {
    const char* archive;
    std::string error;
  } cases[] = {
      {"bad_crc.zip", "ZIP bad CRC: 0xc6085323 should be 0x12345678: top/file.txt"},
      {"wrong_sizes.zip",
       "ZIP uncompressed data is wrong size (read 1024, expected 1025): "
       "top/file.txt"},
      {"inconsistent_sizes.zip",
       "Inconsistent uncompressed size: 1024 in central directory, 1025 in local header: "
       "top/file.txt"},
      {"damaged_header.tar.gz", "Damaged tar archive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    TempDir dir;
    const fs::path archive = fixtures / c.archive;
    // The format follows the extension, so damaged_header.tar.gz is read as tar with gzip.
    const auto format = archive.extension() == ".zip" ? ArchiveFormat::Zip : ArchiveFormat::TarGzip;
    const auto unpacked = unpack(archive, format, dir / "out");
    // Turning a success into a marker string lets one comparison report both an unexpected success
    // and a wrong message.
    EXPECT_EQ(unpacked ? "<unpacked>" : unpacked.error().message, c.error);
    EXPECT_EQ(read_text(dir / "out" / "top" / "ok.txt"), "ok") << "the entry before was unpacked";
  }
}

TEST(ArchiveFile, OpeningAMissingFileIsTheFileSystemsError) {
  TempDir dir;
  auto file = ArchiveFile::open(dir / "missing.zip");
  ASSERT_FALSE(file);
  // The expected text joins the system's wording with the full path that failed to open.
  EXPECT_EQ(file.error().message, "No such file or directory: " + (dir / "missing.zip").string());
}

}  // namespace
}  // namespace qv::platform
