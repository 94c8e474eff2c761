/*
 * On Linux the data root is used exactly as it is given.
 */
#include "platform/root_path.h"

namespace qv::platform {

std::filesystem::path resolved_root(const std::filesystem::path& path) { return path; }

}  // namespace qv::platform
