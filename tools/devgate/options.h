#pragma once
// The devgate's command line.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qv::devgate {

struct Options {
  std::string host = "127.0.0.1";
  std::uint16_t port = 0;  // 0: the system chooses
  std::filesystem::path port_file;
  std::filesystem::path config;    // empty: publish the demo game only
  std::filesystem::path work_dir;  // empty: a fresh temporary directory, removed at exit
  std::filesystem::path game;      // empty: the built-in demo script is the game's executable
  std::string account = "Demo Player";
  bool auto_approve = false;
  bool deny = false;
  bool quiet = false;
  bool help = false;
};

// The options from argv (without the program name), or the reason they are wrong. Pure.
[[nodiscard]] std::optional<Options> parse_options(const std::vector<std::string>& args,
                                                   std::string& error);
// The text that --help prints.
[[nodiscard]] std::string help_text();

}  // namespace qv::devgate
