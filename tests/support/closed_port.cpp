#include "support/closed_port.h"

#include "support/test_gate.h"

namespace qv::test {

std::string closed_gate_url() {
  // The test gate already knows how to take a free port on every system; once it is gone the
  // port is closed.
  std::string url;
  {
    TestGate gate;
    url = gate.url();
  }
  return url;
}

}  // namespace qv::test
