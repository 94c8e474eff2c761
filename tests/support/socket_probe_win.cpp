#include "support/socket_probe.h"

namespace qv::test {

// Windows keeps no per-process list of socket handles to search, and its keep-alive settings
// cannot be read back from a socket; the tests that need this skip there.
bool can_probe_sockets() { return false; }

std::optional<KeepAlive> keep_alive_of_connection_to(int) { return std::nullopt; }

}  // namespace qv::test
