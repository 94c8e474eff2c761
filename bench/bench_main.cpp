// quarnvale-bench: the launcher's own side of the benchmarks in bench/run.sh, which times these
// commands against the standard tools on the same files.
//   quarnvale-bench download BASE_URL DIR   verified download of the gate's launcher archive
//   quarnvale-bench install ARCHIVE ROOT    game install of ARCHIVE under the data root ROOT
//   quarnvale-bench rss COMMAND...          runs COMMAND and prints its peak resident KiB
//   quarnvale-bench now                     prints the monotonic clock in seconds
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/install.h"
#include "gate/download.h"
#include "gate/gate_client.h"
#include "peak_rss.h"

namespace {

int report(const qv::LauncherError& error) {
  std::fprintf(stderr, "bench: %s\n", error.display().c_str());
  return 1;
}

int download(const std::string& base_url, const std::filesystem::path& dir) {
  const qv::GateClient gate = qv::create_gate_client(base_url);
  auto release = qv::get_launcher_release(gate);
  if (!release) return report(*release.error());
  if (!*release) {
    std::fprintf(stderr, "bench: the gate publishes no launcher release\n");
    return 1;
  }
  auto target = qv::create_download_file(dir, (*release)->archive);
  if (!target) return report(*target.error());
  auto done = qv::download_launcher(gate, **release, target->file, [](std::uint64_t) {});
  if (!done) return report(*done.error());
  if (auto closed = target->file.close(); !closed) {
    std::fprintf(stderr, "bench: %s\n", closed.error().message.c_str());
    return 1;
  }
  return 0;
}

int install(const std::filesystem::path& archive, const std::filesystem::path& data_root) {
  auto done = qv::install_archive(data_root, archive, "bench");
  return done ? 0 : report(*done.error());
}

// The shell has no monotonic clock of its own, and wall-clock time can jump while a run is timed.
int now() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  std::printf("%.6f\n", std::chrono::duration<double>(since).count());
  return 0;
}

int usage() {
  std::fputs(
      "usage: quarnvale-bench download BASE_URL DIR | install ARCHIVE ROOT | rss COMMAND... | "
      "now\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "download") return download(args[1], args[2]);
  if (args.size() == 3 && args[0] == "install") return install(args[1], args[2]);
  if (args.size() >= 2 && args[0] == "rss") return peak_rss({argv + 2, argv + argc});
  if (args.size() == 1 && args[0] == "now") return now();
  return usage();
}
