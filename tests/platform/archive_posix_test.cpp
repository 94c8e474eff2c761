// Archives made by the packing tools of a POSIX system, executable bits included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive_unpack.h"
#include "platform/archive.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace qv::platform {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::TempDir;
using test::write_text;

// Runs a packing tool in `cwd`; the archive it makes is what the test unpacks.
void pack(const fs::path& cwd, std::vector<std::string> argv) {
  test::ChildOptions options;
  options.argv = std::move(argv);
  options.cwd = cwd;
  const auto result = test::run_program(options, std::chrono::seconds(30));
  ASSERT_EQ(result.exit_code, 0) << options.argv[0] << ": " << result.err;
}

// A small game tree: an executable script and a file in a subdirectory.
void make_tree(const fs::path& source) {
  write_text(source / "top" / "run.sh", "#!/bin/sh\necho hi\n");
  fs::permissions(source / "top" / "run.sh", fs::perms::owner_all | fs::perms::group_read |
                                                 fs::perms::group_exec | fs::perms::others_read |
                                                 fs::perms::others_exec);
  write_text(source / "top" / "sub" / "data.txt", "data");
}

using test_archive::unpack;

struct ToolCase {
  std::string name;
  std::vector<std::string> argv;  // packs "top" of the source directory into ../archive
  ArchiveFormat format;
};

TEST(ArchiveFile, UnpacksArchivesMadeByRealToolsKeepingExecutableBits) {
  const ToolCase cases[] = {
      {"tar with gzip", {"tar", "-czf", "../archive", "top"}, ArchiveFormat::TarGzip},
      {"bsdtar zip", {"bsdtar", "--format", "zip", "-cf", "../archive", "top"}, ArchiveFormat::Zip},
      {"python zipfile",
       {"/usr/bin/python3", "-m", "zipfile", "-c", "../archive", "top"},
       ArchiveFormat::Zip},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    make_tree(dir / "source");
    pack(dir / "source", c.argv);
    const auto target = dir / "not" / "yet" / "there";
    auto unpacked = unpack(dir / "archive", c.format, target);
    ASSERT_TRUE(unpacked) << unpacked.error().message;
    EXPECT_EQ(read_text(target / "top" / "sub" / "data.txt"), "data");
    EXPECT_EQ(read_text(target / "top" / "run.sh"), "#!/bin/sh\necho hi\n");
    const auto perms = fs::status(target / "top" / "run.sh").permissions();
    EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);
  }
}

}  // namespace
}  // namespace qv::platform
