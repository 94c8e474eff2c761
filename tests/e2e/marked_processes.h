#pragma once
// Processes found by a mark in their environment. Wine starts a launcher's game and its restarted
// successor outside the test's process tree (detached into sessions of their own), so a test
// finds everything that its launcher caused by a variable that all of them inherit.
#include <string>
#include <vector>

namespace qv::test {

struct MarkedProcess {
  int pid = 0;
  std::vector<std::string> argv;  // as /proc shows it; Wine shows a program's Windows arguments
};

// The running processes whose environment holds `mark` ("NAME=value") as one entry, leaving out
// this process, the Wine server and Wine's own programs from C:\windows, which every test of a
// run shares. Reads /proc.
std::vector<MarkedProcess> marked_processes(const std::string& mark);

// Kills every process that marked_processes finds, until none is left (at most 10 s).
void stop_marked_processes(const std::string& mark);

}  // namespace qv::test
