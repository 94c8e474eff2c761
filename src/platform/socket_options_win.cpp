/*
 * Sets SO_EXCLUSIVEADDRUSE, passed as a BOOL through Winsock's char pointer; failure is ignored.
 */
#include <winsock2.h>

#include "platform/socket_options.h"

namespace qv::platform {

void claim_port_alone(std::uintptr_t socket) {
  const BOOL on = TRUE;
  ::setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
               reinterpret_cast<const char*>(&on), sizeof on);
}

}  // namespace qv::platform
