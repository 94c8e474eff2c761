#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "peak_rss.h"

// Peak resident memory is read from the child's own accounting, so the figure is the child's
// alone and not this process's.
int peak_rss(std::vector<char*> command) {
  command.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return 1;
  if (child == 0) {
    ::execvp(command[0], command.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bench: %s failed\n", command[0]);
    return 1;
  }
  std::printf("%ld\n", usage.ru_maxrss);
  return 0;
}
