#pragma once
// The JSON records the gate answers with. The readers check only the JSON shape and the types.
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace qv {

struct Account {
  std::string name;
  bool operator==(const Account&) const = default;
};

struct Release {
  std::string version;
  std::string archive;
  std::uint64_t size = 0;
  std::string sha256;
  bool operator==(const Release&) const = default;
};

struct Session {
  std::string token;
  bool operator==(const Session&) const = default;
};

// The texts a reading error names when the value in the place of the record is of another kind.
// Account's array form is ["name"], refused when short as "struct Account with 1 element".
[[nodiscard]] std::string_view expected_account_text();  // "struct Account"
[[nodiscard]] std::string_view expected_release_text();  // "struct Release"
[[nodiscard]] std::string_view expected_session_text();  // "struct Session"

// Each reads one whole record; a JsonError's message is "json: " + the reader's words, with line
// and column for faults in the JSON. The buffered and streamed forms accept and refuse the same.
// Pure apart from reading the stream; any thread.
[[nodiscard]] platform::Expected<Account, platform::JsonError> parse_account_buffered(
    std::string_view body);
[[nodiscard]] platform::Expected<Release, platform::JsonError> parse_release_buffered(
    std::string_view body);
[[nodiscard]] platform::Expected<Session, platform::JsonError> parse_session_buffered(
    std::string_view body);
[[nodiscard]] platform::Expected<Account, platform::JsonError> parse_account_streamed(
    std::istream& body);
[[nodiscard]] platform::Expected<Release, platform::JsonError> parse_release_streamed(
    std::istream& body);
[[nodiscard]] platform::Expected<Session, platform::JsonError> parse_session_streamed(
    std::istream& body);

}  // namespace qv
