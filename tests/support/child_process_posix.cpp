/*
 * POSIX side of ChildProcess: fork puts the child in its own process group, applies the
 * environment changes, working folder and redirections, then execs. The parent polls waitpid to
 * wait and signals the whole group to stop. status_ caches the decoded result, so a child is
 * reaped once and later waits return at once, and stop sets pid_ to -1 so a second stop or the
 * destructor does nothing.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "support/child_process.h"

extern char** environ;

namespace qv::test {
namespace {

void redirect(int fd, const std::filesystem::path& path) {
  const int target = ::open(path.empty() ? "/dev/null" : path.c_str(),
                            O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (target >= 0) ::dup2(target, fd);
}

// Maps a wait status to the header's exit code, so a KILL (signal 9) gives 137; a status that is
// neither an exit nor a signal gives -1.
int decode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

ChildProcess::ChildProcess(const ChildOptions& options) {
  if (options.argv.empty()) throw std::invalid_argument("no program");
  std::vector<char*> argv;
  // execvp takes non-const pointers; the strings stay alive in options until exec replaces the
  // process.
  for (const auto& arg : options.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::setpgid(0, 0);
    for (const auto& [name, value] : options.env) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    // 126 means the folder could not be entered, and the 127 below means the program could not be
    // started.
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
    ::close(0);
    ::open("/dev/null", O_RDONLY);
    // The open above takes descriptor 0, the lowest free one, so standard input reads /dev/null;
    // empty output paths also go to /dev/null.
    redirect(1, options.stdout_file);
    redirect(2, options.stderr_file);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::setpgid(pid_, pid_);  // also here, so the group exists before the parent may stop it
}

ChildProcess::~ChildProcess() { stop(); }

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
  if (status_) return status_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    // With WNOHANG waitpid returns 0 while the child runs, so the loop polls every 10 ms until the
    // deadline.
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      status_ = decode(status);
      return status_;
    }
    // An error from waitpid is cached as -1, so later waits do not retry.
    if (done < 0) {
      status_ = -1;
      return status_;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void ChildProcess::stop() {
  if (pid_ <= 0) return;
  // The group may hold grandchildren (a browser, a game) even after the leader has ended.
  ::kill(-pid_, SIGTERM);
  // TERM first with 3 s to end, then KILL and up to 5 s more to reap the leader.
  if (!wait(std::chrono::seconds(3))) {
    ::kill(-pid_, SIGKILL);
    wait(std::chrono::seconds(5));
  }
  ::kill(-pid_, SIGKILL);
  pid_ = -1;
}

void kill_process(int pid) {
  if (pid > 0) ::kill(pid, SIGKILL);
}

Reaper::~Reaper() {
  // A nonzero result means the child has ended and is now reaped, or is not this process's child;
  // only a running child is killed and then reaped with a blocking wait.
  if (pid_ <= 0 || ::waitpid(pid_, nullptr, WNOHANG) != 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

}  // namespace qv::test
