#pragma once
// The calling thread's last socket error, which Windows keeps apart from errno. Internal to the
// platform layer.

namespace qv::platform {

// Forgets the last socket error, so that a failure which leaves none can be told apart. No I/O.
void clear_socket_error();
// The last socket error as the system's code (errno; WSAGetLastError on Windows), for
// system_message; 0 when there is none. No I/O.
[[nodiscard]] int last_socket_error();

}  // namespace qv::platform
