/*
 * Sets SO_REUSEADDR so a restarted listener can bind its port again; failure is ignored.
 */
#include <sys/socket.h>

#include "platform/socket_options.h"

namespace qv::platform {

void claim_port_alone(std::uintptr_t socket) {
  const int on = 1;
  ::setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
}

}  // namespace qv::platform
