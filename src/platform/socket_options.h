#pragma once
// The one socket option on which the systems differ. Internal to the platform layer.
#include <cstdint>

namespace qv::platform {

// Makes a listening socket (the system's socket handle, widened) the only one that can take its
// port: SO_REUSEADDR on Linux, where that only eases a restart; SO_EXCLUSIVEADDRUSE on Windows,
// whose SO_REUSEADDR would let another program bind the same port. Best effort; no I/O.
void claim_port_alone(std::uintptr_t socket);

}  // namespace qv::platform
