/*
 * On Windows the socket error lives in Winsock's own error slot.
 */
#include <winsock2.h>

#include "platform/socket_error.h"

namespace qv::platform {

void clear_socket_error() { ::WSASetLastError(0); }

int last_socket_error() { return ::WSAGetLastError(); }

}  // namespace qv::platform
