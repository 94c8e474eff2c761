/*
 * On POSIX the socket error is simply the thread's errno.
 */
#include <cerrno>

#include "platform/socket_error.h"

namespace qv::platform {

void clear_socket_error() { errno = 0; }

int last_socket_error() { return errno; }

}  // namespace qv::platform
