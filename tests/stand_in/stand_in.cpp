// A program that tests copy into place as the game or as the installed launcher. It writes what
// it was started with to "record" beside itself, then stays QV_STAND_IN_SECONDS seconds (none
// when unset) and ends with 0. Built for every system the tests run on, so no test depends on a
// shell.
//
// The record, one item a line: the arguments after the program, each in brackets; the program as
// it was started; the working directory; QUARNVALE_DATA_DIR, or "<unset>".
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/environment.h"
#include "platform/os_string.h"
#include "platform/process.h"

int main() {
  namespace fs = std::filesystem;
  using namespace qv::platform;
  const auto arguments = command_line();
  std::string record;
  for (std::size_t i = 1; i < arguments.size(); ++i) record += "[" + arguments[i] + "]";
  record += "\n" + (arguments.empty() ? std::string() : arguments[0]) + "\n";
  record += os_from_path(fs::current_path()) + "\n";
  record += var_os("QUARNVALE_DATA_DIR").value_or("<unset>") + "\n";

  const auto exe = current_exe();
  if (!exe) return 2;
  // Written aside and renamed, so a test never reads half a record.
  const fs::path part = exe->parent_path() / "record.part";
  std::ofstream(part, std::ios::binary | std::ios::trunc) << record;
  std::error_code error;
  fs::rename(part, exe->parent_path() / "record", error);
  if (error) return 3;

  const int seconds = std::stoi(var_os("QV_STAND_IN_SECONDS").value_or("0"));
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  return 0;
}
