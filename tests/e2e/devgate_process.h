#pragma once
// The demo gate as a real child process on 127.0.0.1 with a system-chosen port, for the
// end-to-end tests. It is stopped with its process group when the object goes away.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace qv::test {

class DevGateProcess {
 public:
  // Starts the devgate with `args` besides its port file and waits (at most 10 s) until it
  // listens; port() is 0 when it did not.
  explicit DevGateProcess(std::vector<std::string> args = {});

  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Everything the devgate printed so far, both streams.
  std::string output() const;
  // Writes `json` as the config file at `path` in one rename, as the devgate's --help advises.
  static void write_config(const std::filesystem::path& path, const std::string& json);
  // Stops the devgate now (the gate goes away, as when a server is down).
  void stop() { child_->stop(); }

 private:
  TempDir dir_;
  std::unique_ptr<ChildProcess> child_;
  int port_ = 0;
};

// Signs in over plain HTTP the way the launcher does (PKCE S256) against a devgate started with
// --auto-approve, and returns the session token; empty on failure.
std::string sign_in_directly(const DevGateProcess& gate);

}  // namespace qv::test
