// The launcher's entry point: run the launcher, report a start error in one line.
#include <cstdio>
#include <string>

#include "core/launcher_main.h"
#include "window/run_window.h"

int main() {
  qv::Result<void> outcome = qv::launcher_main(qv::run_window);
  if (outcome) return 0;
  const std::string line = "Error: " + outcome.error()->debug() + "\n";
  std::fputs(line.c_str(), stderr);
  return 1;
}
