// Release archives from a hostile gate, unpacked as both kinds into a temporary folder: whatever
// the bytes, nothing may appear beside the target folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "platform/archive.h"

namespace fs = std::filesystem;

namespace {

// Removes `path` also when an archive packed folders without the owner's permissions.
void remove_tree(const fs::path& path) {
  std::error_code ignored;
  if (fs::is_directory(fs::symlink_status(path, ignored))) {
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (const auto& entry : fs::directory_iterator(path, ignored)) remove_tree(entry.path());
  }
  fs::remove(path, ignored);
}

// One folder per fuzzing process, removed when it ends.
struct Scratch {
  fs::path root;
  Scratch()
      : root(fs::temp_directory_path() /
             ("qv-archive-fuzz-" + std::to_string(std::random_device{}()))) {
    remove_tree(root);
    fs::create_directories(root / "beside");
  }
  ~Scratch() { remove_tree(root); }
};

void expect_nothing_beside(const Scratch& scratch) {
  for (const auto& entry : fs::directory_iterator(scratch.root)) {
    const auto name = entry.path().filename();
    if (name != "archive" && name != "target" && name != "beside") std::abort();
  }
  if (!fs::is_empty(scratch.root / "beside")) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Scratch scratch;
  const fs::path archive = scratch.root / "archive";
  {
    std::ofstream out(archive, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
  }
  for (const auto format :
       {qv::platform::ArchiveFormat::TarGzip, qv::platform::ArchiveFormat::Zip}) {
    const fs::path target = scratch.root / "target";
    {
      auto file = qv::platform::ArchiveFile::open(archive);
      if (!file) std::abort();
      (void)file->unpack(format, target / "game");
    }
    expect_nothing_beside(scratch);
    remove_tree(target);
  }
  return 0;
}
