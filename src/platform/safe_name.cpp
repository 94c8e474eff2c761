/*
 * Checks a relative name from outside against Windows and Linux path rules and reports the first
 * rule it breaks. judge_relative_name tests the whole name for emptiness and rooted prefixes by
 * its first two bytes. It then splits the name on either separator and passes each part through
 * the parent-step, stream, device and trailing-letter checks in that order. The verdict is that of
 * the first failing check in the first failing part, and verdict_text turns it into the error
 * wording.
 */
#include "platform/safe_name.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace qv::platform {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Windows opens the device whatever follows the first "." and ignores trailing blanks before it;
// it also takes the superscript digits for COM and LPT ports.
bool is_reserved_device(std::string_view part) {
  // Only the text before the first dot counts, or the whole part when there is none, so "con.txt"
  // and "CON" both reduce to "CON".
  std::string_view base = part.substr(0, part.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  const std::string upper = ascii_upper(base);
  static constexpr std::array<std::string_view, 6> kPlain = {"CON", "PRN",    "AUX",
                                                             "NUL", "CONIN$", "CONOUT$"};
  if (std::ranges::find(kPlain, upper) != kPlain.end()) return true;
  if (!upper.starts_with("COM") && !upper.starts_with("LPT")) return false;
  // What follows the prefix must be exactly one listed entry: "COM1" passes, while "COM10" and
  // "COM" leave "10" and "" and do not.
  const std::string_view digit = std::string_view(upper).substr(3);
  static constexpr std::array<std::string_view, 12> kDigits = {
      "1", "2", "3", "4", "5", "6", "7", "8", "9", "\xc2\xb9", "\xc2\xb2", "\xc2\xb3"};
  return std::ranges::find(kDigits, digit) != kDigits.end();
}

// Windows drops trailing dots and blanks from each part, so "..." and ".. " climb as ".." does.
bool is_parent_step(std::string_view part) {
  if (part == ".") return false;
  const auto kept = part.find_last_not_of(". ");
  // A part of only dots and blanks with at least one dot climbs, e.g. ". ."; a blank-only part has
  // no dot and is left to the trailing-blank check.
  return kept == std::string_view::npos && part.find('.') != std::string_view::npos;
}

}  // namespace

NameVerdict judge_relative_name(std::string_view name) {
  if (name.empty()) return NameVerdict::Empty;
  if (name.size() >= 2 && is_separator(name[0]) && is_separator(name[1])) {
    return NameVerdict::RootPrefix;
  }
  if (is_separator(name[0])) return NameVerdict::Absolute;
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
    return NameVerdict::RootPrefix;
  }
  std::size_t start = 0;
  // With <= one more pass runs past a trailing separator, so "a/" and "a//b" yield empty parts,
  // which pass every check.
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !is_separator(name[end])) ++end;
    const std::string_view part = name.substr(start, end - start);
    if (is_parent_step(part)) return NameVerdict::ParentStep;
    if (part.find(':') != std::string_view::npos) return NameVerdict::DataStream;
    if (is_reserved_device(part)) return NameVerdict::ReservedDevice;
    // "." is exempt because it is an allowed part.
    if (part != "." && (part.ends_with('.') || part.ends_with(' '))) {
      return NameVerdict::TrailingDotOrBlank;
    }
    start = end + 1;
  }
  return NameVerdict::Safe;
}

const char* verdict_text(NameVerdict verdict) {
  switch (verdict) {
    case NameVerdict::Safe:
      return "Path is safe";
    case NameVerdict::Empty:
      return "Path is empty";
    case NameVerdict::Absolute:
      return "Path is absolute";
    case NameVerdict::RootPrefix:
      return "Path has a drive or device prefix";
    case NameVerdict::ParentStep:
      return "Path contains '..'";
    case NameVerdict::DataStream:
      return "Path names an alternate data stream";
    case NameVerdict::ReservedDevice:
      return "Path names a reserved device";
    case NameVerdict::TrailingDotOrBlank:
      return "Path has a part ending in '.' or ' '";
  }
  return "Path is unsafe";
}

}  // namespace qv::platform
