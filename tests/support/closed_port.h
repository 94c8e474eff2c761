#pragma once
// A loopback address that nobody listens on, for a gate or server that cannot be reached.
#include <string>

namespace qv::test {

// "http://127.0.0.1:<port>" with a port the system just handed out and that is closed again, so
// connecting to it is refused. Starts and stops a listener on loopback.
std::string closed_gate_url();

}  // namespace qv::test
