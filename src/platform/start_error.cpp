/*
 * Writes a start error to stderr and, when there is no error stream, also shows it through the
 * outlet's dialog.
 */
#include "platform/start_error.h"

#include <cstdio>
#include <string>

namespace qv::platform {

void report_start_error(std::string_view line, const ErrorOutlets& outlets) {
  const std::string text = std::string(line) + "\n";
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
  if (!outlets.has_stream()) outlets.show(line);
}

}  // namespace qv::platform
