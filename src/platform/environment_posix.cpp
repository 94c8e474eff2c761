#include <cstdlib>

#include "platform/environment.h"

namespace qv::platform {
namespace {

// A variable that is set to the empty text counts as unset for the folder rules.
std::optional<std::string> non_empty(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace

std::optional<std::string> var_os(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::filesystem::path> local_data_dir() {
  // The XDG base directory rules say a relative path in these variables is to be ignored.
  if (auto data_home = non_empty("XDG_DATA_HOME"); data_home && data_home->starts_with('/')) {
    return std::filesystem::path(*data_home);
  }
  if (auto home = non_empty("HOME")) return std::filesystem::path(*home) / ".local" / "share";
  return std::nullopt;
}

}  // namespace qv::platform
