/*
 * Finds processes by a mark in their environment through /proc and kills them in rounds.
 * marked_processes reads each numeric /proc entry's environ and cmdline as NUL-separated strings,
 * leaving out this process, the Wine server and programs under c:\windows\; stop_marked_processes
 * scans again after each round of SIGKILL, so a process started meanwhile is caught by the next
 * round.
 */
#include "marked_processes.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// The NUL-separated strings of a /proc file, without the empty ones at its end; empty when it
// cannot be read (the process is gone or belongs to someone else).
std::vector<std::string> proc_strings(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> parts;
  for (std::size_t from = 0; from < text.size();) {
    // When no NUL is left, find gives npos and min turns it into the text's end, so "a\0b" yields
    // "a" and "b".
    const auto end = std::min(text.find('\0', from), text.size());
    parts.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  while (!parts.empty() && parts.back().empty()) parts.pop_back();
  return parts;
}

std::string first_line(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

bool wine_system_program(const std::vector<std::string>& argv) {
  constexpr std::string_view kSystem = "c:\\windows\\";
  if (argv.empty() || argv.front().size() < kSystem.size()) return false;
  // kSystem is already lower case, so only the argv side is lowered: "C:\Windows\system32\x.exe"
  // matches.
  return std::equal(kSystem.begin(), kSystem.end(), argv.front().begin(), [](char a, char b) {
    return a == std::tolower(static_cast<unsigned char>(b));
  });
}

}  // namespace

std::vector<MarkedProcess> marked_processes(const std::string& mark) {
  std::vector<MarkedProcess> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename();
    // Entries such as "self" are skipped here, which also keeps stoi from seeing a non-number.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const int pid = std::stoi(name);
    if (pid == ::getpid()) continue;
    const auto environment = proc_strings(entry.path() / "environ");
    // The whole entry must match, so the mark "QV_TEST_DIR=/tmp/a" does not match
    // "QV_TEST_DIR=/tmp/ab".
    if (std::find(environment.begin(), environment.end(), mark) == environment.end()) continue;
    auto argv = proc_strings(entry.path() / "cmdline");
    // "wineserver64" on 64-bit systems.
    if (first_line(entry.path() / "comm").starts_with("wineserver") || wine_system_program(argv)) {
      continue;
    }
    found.push_back({pid, std::move(argv)});
  }
  return found;
}

void stop_marked_processes(const std::string& mark) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    const auto left = marked_processes(mark);
    // Once 10 s have passed it returns even with processes left.
    if (left.empty() || std::chrono::steady_clock::now() >= deadline) return;
    for (const auto& process : left) ::kill(process.pid, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace qv::test
