#pragma once
// The stand-in program (see stand_in/stand_in.cpp): copied into place as the game or the
// installed launcher, it records how it was started.
#include <filesystem>
#include <optional>
#include <string>

namespace qv::test {

struct StandInRecord {
  std::string arguments;  // after the program, each in brackets: "[one][two words]"
  std::string program;    // as it was started
  std::string working_directory;
  std::string data_dir;  // QUARNVALE_DATA_DIR, or "<unset>"
};

// Copies the stand-in program to `path` (creating its folders), executable. Throws on failure.
void install_stand_in(const std::filesystem::path& path);
// The record a stand-in in `folder` wrote; none while there is none.
[[nodiscard]] std::optional<StandInRecord> stand_in_record(const std::filesystem::path& folder);

}  // namespace qv::test
