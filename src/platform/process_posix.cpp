#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/process.h"

extern char** environ;

namespace qv::platform {
namespace {

// The inherited environment with each given variable set; a later pair wins over an earlier one.
std::vector<std::string> child_environment(
    const std::vector<std::pair<std::string, std::string>>& changes) {
  std::vector<std::string> result;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    result.emplace_back(*entry);
  }
  for (const auto& [name, value] : changes) {
    std::erase_if(result, [&](const std::string& e) { return e.starts_with(name + "="); });
    result.push_back(name + "=" + value);
  }
  return result;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (auto& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

struct FileActions {
  posix_spawn_file_actions_t actions;
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
};

int exit_status(int raw) {
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return WEXITSTATUS(raw);
}

}  // namespace

struct Process::Impl {
  pid_t pid = -1;
  std::optional<int> status;  // kept once reaped: the id may already belong to another process

  Expected<std::optional<int>, IoError> reap(bool block) {
    if (status) return status;
    int raw = 0;
    pid_t result = 0;
    do {
      result = ::waitpid(pid, &raw, block ? 0 : WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result < 0) return std::unexpected(errno_error(errno));
    if (result == 0) return std::nullopt;
    status = exit_status(raw);
    return status;
  }
};

Process::Process(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Process::Process(Process&& other) noexcept = default;
Process& Process::operator=(Process&& other) noexcept = default;
// The child is left to run on; it is reaped when the launcher itself ends.
Process::~Process() = default;

int Process::id() const { return impl_ ? impl_->pid : -1; }

Expected<std::optional<int>, IoError> Process::poll() {
  if (!impl_) return std::unexpected(errno_error(ECHILD));
  return impl_->reap(false);
}

Expected<int, IoError> Process::wait() {
  if (!impl_) return std::unexpected(errno_error(ECHILD));
  auto status = impl_->reap(true);
  if (!status) return std::unexpected(std::move(status.error()));
  return status->value_or(-1);
}

Expected<Process, IoError> spawn(const SpawnOptions& options) {
  const std::string program_text = options.program.string();
  const bool search_path = program_text.find('/') == std::string::npos;
  // A relative path with "/" means relative to our directory, not the child's new one.
  std::error_code ec;
  const std::string program =
      search_path ? program_text : std::filesystem::absolute(options.program, ec).string();
  if (ec) return std::unexpected(io_error(ec, options.program));

  FileActions actions;
  // Libraries open sockets without close-on-exec (the sign-in's listener among them); a child
  // that inherited one would keep the port bound for as long as it runs.
  if (const int err = posix_spawn_file_actions_addclosefrom_np(&actions.actions, 3); err != 0) {
    return std::unexpected(errno_error(err, options.program));
  }
  if (options.working_directory) {
    const int err =
        posix_spawn_file_actions_addchdir_np(&actions.actions, options.working_directory->c_str());
    if (err != 0) return std::unexpected(errno_error(err, *options.working_directory));
  }
  std::vector<std::string> argv_strings{program_text};
  argv_strings.insert(argv_strings.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> env_strings = child_environment(options.environment);
  auto argv = pointers(argv_strings);
  auto envp = pointers(env_strings);

  pid_t pid = -1;
  // glibc reports a failed chdir or exec in the child through this return value.
  const int err =
      search_path
          ? posix_spawnp(&pid, program.c_str(), &actions.actions, nullptr, argv.data(), envp.data())
          : posix_spawn(&pid, program.c_str(), &actions.actions, nullptr, argv.data(), envp.data());
  if (err != 0) return std::unexpected(errno_error(err, options.program));
  auto impl = std::make_unique<Process::Impl>();
  impl->pid = pid;
  return Process(std::move(impl));
}

Expected<std::filesystem::path, IoError> current_exe() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected(io_error(ec, "/proc/self/exe"));
  return path;
}

std::vector<std::string> command_line() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find('\0', start);
    arguments.push_back(bytes.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return arguments;
}

void exit_process(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace qv::platform
