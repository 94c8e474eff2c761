/*
 * Gives the text form of an environment variable, built on var_os.
 */
#include "platform/environment.h"

#include "platform/utf8.h"

namespace qv::platform {

// Absence is checked first, so an unset variable never reports NotUnicode; an empty value is valid
// UTF-8 and comes back as it is.
std::expected<std::string, VarProblem> var_text(const std::string& name) {
  std::optional<std::string> value = var_os(name);
  if (!value) return std::unexpected(VarProblem::Absent);
  if (!is_utf8(*value)) return std::unexpected(VarProblem::NotUnicode);
  return std::move(*value);
}

}  // namespace qv::platform
