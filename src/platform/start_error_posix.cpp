/*
 * Any open standard error descriptor counts as a stream; no dialog is shown.
 */
#include <fcntl.h>
#include <unistd.h>

#include "platform/start_error.h"

namespace qv::platform {

bool has_error_stream() { return ::fcntl(STDERR_FILENO, F_GETFD) != -1; }

void show_error_box(std::string_view) {}

}  // namespace qv::platform
