#include "support/temp_dir.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "platform/file_system.h"

namespace qv::test {

TempDir::TempDir() {
  // create_directory fails on a name that exists, so two tests never share a folder, as mkdtemp
  // would guarantee where it exists.
  std::random_device seed;
  std::mt19937_64 random(seed());
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("qv-test-" + std::to_string(random() % 1000000000000));
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) {
      std::filesystem::permissions(candidate, std::filesystem::perms::owner_all, error);
      path_ = std::move(candidate);
      return;
    }
  }
  throw std::runtime_error("no temporary directory could be created");
}

// Through the launcher's own removal: the C++ library's cannot list folders deeper than 260
// characters on Windows, and the tests make such folders.
TempDir::~TempDir() { [[maybe_unused]] auto removed = platform::remove_tree(path_); }

void write_text(const std::filesystem::path& path, const std::string& bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace qv::test
