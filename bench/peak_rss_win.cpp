#include <cstdio>

#include "peak_rss.h"

// The Windows program's memory is measured from the Linux side (bench/run.sh reads the Wine
// process's figures in /proc), so the Windows build does not offer this command.
int peak_rss(std::vector<char*>) {
  std::fputs("bench: rss is measured by the Linux build\n", stderr);
  return 1;
}
