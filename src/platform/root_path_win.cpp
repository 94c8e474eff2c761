/*
 * Makes the data root full through the system's path rules; an empty root stays empty.
 */
#include "platform/extended_path.h"
#include "platform/root_path.h"

namespace qv::platform {

std::filesystem::path resolved_root(const std::filesystem::path& path) {
  if (path.empty()) return path;
  return std::filesystem::path(plain_full_path(path.native()));
}

}  // namespace qv::platform
