// quarnvale-devgate: a gate on loopback for development, `make run`, the end-to-end tests and the
// benchmarks. See --help for the options and the config file.
#include <httplib.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "demo_archive.h"
#include "options.h"
#include "routes.h"

namespace fs = std::filesystem;
using namespace qv::devgate;

namespace {

// A directory for the demo archive: the one asked for, or a fresh temporary one that is removed
// again when the devgate stops.
struct WorkDir {
  fs::path path;
  bool owned = false;
  WorkDir() = default;
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;
  ~WorkDir() {
    std::error_code ignored;
    if (owned) fs::remove_all(path, ignored);
  }
};

bool make_work_dir(const Options& options, WorkDir& dir) {
  std::error_code ec;
  if (!options.work_dir.empty()) {
    dir.path = options.work_dir;
    fs::create_directories(dir.path, ec);
    return !ec;
  }
  std::string pattern = (fs::temp_directory_path(ec) / "quarnvale-devgate-XXXXXX").string();
  if (ec || ::mkdtemp(pattern.data()) == nullptr) return false;
  dir.path = pattern;
  dir.owned = true;
  return true;
}

std::optional<Publication> initial_publication(const Options& options, const fs::path& demo) {
  if (options.config.empty()) {
    return Publication{options.account, PublishedRelease{"1.0.0", demo, kDemoArchiveName, {}, {}},
                       std::nullopt};
  }
  std::string error;
  auto publication = load_publication(options.config, demo, options.account, error);
  if (!publication) std::fprintf(stderr, "devgate: %s\n", error.c_str());
  return publication;
}

// Written whole under a temporary name first, so a reader never sees half a number.
bool write_port_file(const fs::path& path, int port) {
  const fs::path partial = path.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::trunc);
    out << port << '\n';
    if (!out.flush()) return false;
  }
  std::error_code ec;
  fs::rename(partial, path, ec);
  return !ec;
}

// SIGINT and SIGTERM are taken by one thread that stops the server, so the main thread can clean
// up after listening ends. Must be called before any other thread starts.
void stop_on_signals(httplib::Server& server) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  std::thread([set, &server] {
    int signal = 0;
    sigwait(&set, &signal);
    server.stop();
  }).detach();
}

void log_requests(httplib::Server& server) {
  // The path only: queries carry sign-in values, and headers carry tokens.
  server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    std::fprintf(stderr, "devgate: %s %s %d\n", req.method.c_str(), req.path.c_str(), res.status);
  });
}

int serve(const Options& options, PublicationSource& publication) {
  httplib::Server server;
  FileDigests digests;
  SignInStore sign_ins;
  stop_on_signals(server);
  add_routes(server, publication, digests, sign_ins, {options.auto_approve, options.deny});
  if (!options.quiet) log_requests(server);
  const int port = options.port == 0
                       ? server.bind_to_any_port(options.host)
                       : (server.bind_to_port(options.host, options.port) ? options.port : -1);
  if (port <= 0) {
    std::fprintf(stderr, "devgate: cannot listen on %s:%u\n", options.host.c_str(), options.port);
    return 1;
  }
  if (!options.port_file.empty() && !write_port_file(options.port_file, port)) {
    std::fprintf(stderr, "devgate: cannot write %s\n", options.port_file.c_str());
    return 1;
  }
  std::printf("devgate: listening on http://%s:%d\n", options.host.c_str(), port);
  std::fflush(stdout);
  server.listen_after_bind();
  return 0;
}

int run(const Options& options) {
  WorkDir work;
  if (!make_work_dir(options, work)) {
    std::fprintf(stderr, "devgate: cannot make a work directory\n");
    return 1;
  }
  const fs::path demo = work.path / kDemoArchiveName;
  std::string error;
  if (!write_demo_archive(demo, options.game, error)) {
    std::fprintf(stderr, "devgate: %s\n", error.c_str());
    return 1;
  }
  auto initial = initial_publication(options, demo);
  if (!initial) return 1;
  PublicationSource publication =
      options.config.empty()
          ? PublicationSource(std::move(*initial))
          : PublicationSource(std::move(*initial), options.config, demo, options.account);
  return serve(options, publication);
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto options = parse_options(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::fprintf(stderr, "devgate: %s (see --help)\n", error.c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(help_text().c_str(), stdout);
    return 0;
  }
  return run(*options);
}
