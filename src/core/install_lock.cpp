#include "core/install_lock.h"

#include <map>
#include <string>
#include <system_error>

namespace qv {
namespace {

// The key under which two spellings of one data root meet. A root that cannot be made absolute
// (no working directory) is keyed by its lexical form alone.
std::filesystem::path::string_type root_key(const std::filesystem::path& data_root) {
  std::error_code code;
  std::filesystem::path absolute = std::filesystem::absolute(data_root, code);
  if (code) absolute = data_root;
  std::filesystem::path key = absolute.lexically_normal();
  // "a/b/" and "a/b" name the same directory.
  if (!key.has_filename() && key.has_parent_path() && key != key.root_path()) {
    key = key.parent_path();
  }
  return key.native();
}

// The launcher uses a handful of data roots per run at most, so the locks are never freed: the
// map's nodes keep each mutex at a stable address, and since detached workers may still hold
// one while the process exits, the registry is never destroyed either.
std::mutex& lock_for(const std::filesystem::path& data_root) {
  static auto* registry_mutex = new std::mutex;
  static auto* registry = new std::map<std::filesystem::path::string_type, std::mutex>;
  std::lock_guard guard(*registry_mutex);
  return (*registry)[root_key(data_root)];
}

}  // namespace

std::unique_lock<std::mutex> lock_data_root(const std::filesystem::path& data_root) {
  return std::unique_lock(lock_for(data_root));
}

}  // namespace qv
