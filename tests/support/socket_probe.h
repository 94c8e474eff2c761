#pragma once
// Reads the options of a connection this very process holds, for tests of what a client sets
// on its sockets that no peer can see (keep-alive probes are answered by the system on loopback).
#include <optional>

namespace qv::test {

struct KeepAlive {
  bool enabled = false;
  int idle_seconds = 0;      // silence before the first probe
  int interval_seconds = 0;  // between unanswered probes
  int probes = 0;            // unanswered probes before the connection is declared dead
};

// Whether this system lets a test find and read its own connections. Pure.
[[nodiscard]] bool can_probe_sockets();
// The keep-alive settings of this process's connection to 127.0.0.1:`port` (the client's end);
// none when there is no such connection or the system does not tell. Any thread.
[[nodiscard]] std::optional<KeepAlive> keep_alive_of_connection_to(int port);

}  // namespace qv::test
