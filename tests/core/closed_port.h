#pragma once
// A loopback address that nobody listens on, for a gate that cannot be reached.
#include <string>

namespace qv::test {

// "http://127.0.0.1:<port>" with a port the system handed out and that was closed again.
std::string closed_gate_url();

}  // namespace qv::test
