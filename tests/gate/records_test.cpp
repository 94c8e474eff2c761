/*
 * Checks that the JSON readers for Account, Release and Session give the same outcome whether they
 * read a whole string or a stream. Each row of one table names a record kind, a body and the
 * expected outcome as text. read_buffered and read_streamed dispatch on the kind to the matching
 * parser and turn its result into that text through shown and a describe function. Two further
 * tests check that long strings are shortened in messages and that a stream failing mid-read gives
 * a JSON error with no position.
 */
#include "gate/records.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>

namespace qv {
namespace {

// Selects which parser both readers call; the trailing empty returns after the switches are
// reached only for a value outside this enum.
enum class Kind { Account, Release, Session };

// A record or the error's message, whichever a reading gave, as one comparable text.
template <class Record>
std::string shown(const platform::Expected<Record, platform::JsonError>& result,
                  std::string (*describe)(const Record&)) {
  // The "error: " prefix matches how kCases spells expected failures, so a record and an error can
  // never compare equal.
  return result ? describe(*result) : "error: " + result.error().message;
}

std::string describe_account(const Account& a) { return "Account{" + a.name + "}"; }
std::string describe_release(const Release& r) {
  return "Release{" + r.version + "," + r.archive + "," + std::to_string(r.size) + "," + r.sha256 +
         "}";
}
std::string describe_session(const Session& s) { return "Session{" + s.token + "}"; }

std::string read_buffered(Kind kind, const std::string& body) {
  switch (kind) {
    case Kind::Account:
      return shown(parse_account_buffered(body), describe_account);
    case Kind::Release:
      return shown(parse_release_buffered(body), describe_release);
    case Kind::Session:
      return shown(parse_session_buffered(body), describe_session);
  }
  return {};
}

std::string read_streamed(Kind kind, const std::string& body) {
  // The stream holds the same body as the buffered read, so any difference between the two
  // outcomes comes from the parsers.
  std::istringstream stream(body);
  switch (kind) {
    case Kind::Account:
      return shown(parse_account_streamed(stream), describe_account);
    case Kind::Release:
      return shown(parse_release_streamed(stream), describe_release);
    case Kind::Session:
      return shown(parse_session_streamed(stream), describe_session);
  }
  return {};
}

// The expected text is compared in full, so an error's message, line and column must all match
// exactly.
struct Case {
  Kind kind;
  std::string body;
  std::string expected;  // the record, or "error: " and the whole message
};

// Duplicate keys are refused only for a known field: "name" twice fails, while "id" twice is
// skipped like any unknown key. Missing fields are named in declaration order, so "version" is
// reported even when "archive" is missing too. Columns count to the last character read:
// {"Name":"Ada"} is 14 characters, and its missing field is reported at column 14. A size one past
// the u64 range, or written as -0, is read as floating point and refused.
const Case kCases[] = {
    // Object form: unknown keys of every kind are skipped, at any depth.
    {Kind::Account,
     R"({"id":1,"x":{"name":[1,{"a":null}]},"name":"Ada","t":true,"n":null,"f":1.5})",
     "Account{Ada}"},
    {Kind::Account, R"({"Name":"Ada"})", "error: json: missing field `name` at line 1 column 14"},
    {Kind::Account, R"({"name":"a","name":"a"})",
     "error: json: duplicate field `name` at line 1 column 18"},
    {Kind::Account, R"({"id":1,"id":2,"name":"a"})", "Account{a}"},
    {Kind::Account, R"({"name":null})",
     "error: json: invalid type: null, expected a string at line 1 column 12"},
    {Kind::Account, R"(["Ada"])", "Account{Ada}"},
    {Kind::Account, R"([])",
     "error: json: invalid length 0, expected struct Account with 1 element at line 1 column 2"},
    {Kind::Account, "null",
     "error: json: invalid type: null, expected struct Account at line 1 column 4"},
    {Kind::Account, R"("Ada")",
     "error: json: invalid type: string \"Ada\", expected struct Account at line 1 column 5"},
    {Kind::Session, R"({"\u0074oken":"t"})", "Session{t}"},
    {Kind::Session, R"({"token":""})", "Session{}"},
    {Kind::Session, R"(["t"])", "Session{t}"},
    {Kind::Session, R"([])",
     "error: json: invalid length 0, expected struct Session with 1 element at line 1 column 2"},
    {Kind::Session, "7",
     "error: json: invalid type: integer `7`, expected struct Session at line 1 column 1"},
    // Release: key order, missing-field order, the array form.
    {Kind::Release, R"({"sha256":"h","size":3,"archive":"a.zip","version":"v"})",
     "Release{v,a.zip,3,h}"},
    {Kind::Release, "{}", "error: json: missing field `version` at line 1 column 2"},
    {Kind::Release, R"({"size":1,"sha256":"h"})",
     "error: json: missing field `version` at line 1 column 23"},
    {Kind::Release, R"({"version":"v","sha256":"h"})",
     "error: json: missing field `archive` at line 1 column 28"},
    {Kind::Release, R"(["v","a",3,"h"])", "Release{v,a,3,h}"},
    {Kind::Release, R"(["v","a",3])",
     "error: json: invalid length 3, expected struct Release with 4 elements at line 1 column 11"},
    {Kind::Release, R"(["v","a",3,"h","x"])",
     "error: json: trailing characters at line 1 column 18"},
    {Kind::Release, R"(["v","a",3,"h",])", "error: json: trailing comma at line 1 column 16"},
    {Kind::Release, R"({"version":"","archive":"","size":0,"sha256":""})", "Release{,,0,}"},
    // size: only an unsigned 64-bit integer literal.
    {Kind::Release, R"(["v","a",18446744073709551615,"h"])", "Release{v,a,18446744073709551615,h}"},
    {Kind::Release, R"(["v","a",18446744073709551616,"h"])",
     "error: json: invalid type: floating point `18446744073709551616`, expected u64 at line 1 "
     "column 29"},
    {Kind::Release, R"(["v","a",-1,"h"])",
     "error: json: invalid value: integer `-1`, expected u64 at line 1 column 11"},
    {Kind::Release, R"(["v","a",-0,"h"])",
     "error: json: invalid type: floating point `-0`, expected u64 at line 1 column 11"},
    {Kind::Release, R"(["v","a",1.0,"h"])",
     "error: json: invalid type: floating point `1.0`, expected u64 at line 1 column 12"},
    {Kind::Release, R"(["v","a",1e3,"h"])",
     "error: json: invalid type: floating point `1e3`, expected u64 at line 1 column 12"},
    {Kind::Release, R"(["v","a","123","h"])",
     "error: json: invalid type: string \"123\", expected u64 at line 1 column 14"},
    {Kind::Release, R"(["v","a",null,"h"])",
     "error: json: invalid type: null, expected u64 at line 1 column 13"},
    {Kind::Release, R"({"version":"v","archive":"a","size":{},"sha256":"h"})",
     "error: json: invalid type: map, expected u64 at line 1 column 37"},
    // After the record, and malformed JSON.
    {Kind::Session, "\n {\"token\":\"t\"} \n\t\r\n", "Session{t}"},
    {Kind::Session, R"({"token":"t"} x)", "error: json: trailing characters at line 1 column 15"},
    {Kind::Session, R"({"token":"t"}{})", "error: json: trailing characters at line 1 column 14"},
    {Kind::Session, R"({"token":"t",})", "error: json: trailing comma at line 1 column 14"},
    {Kind::Session, "", "error: json: EOF while parsing a value at line 1 column 0"},
    {Kind::Session, "{\n\"token\":", "error: json: EOF while parsing a value at line 2 column 8"},
    {Kind::Session, R"({"token":"t")",
     "error: json: EOF while parsing an object at line 1 column 12"},
    {Kind::Session, R"(["t")", "error: json: EOF while parsing a list at line 1 column 4"},
    {Kind::Session, R"({"token":"t)",
     "error: json: EOF while parsing a string at line 1 column 11"},
    {Kind::Session, "{\n  \"token\": tru }", "error: json: expected value at line 2 column 15"},
    {Kind::Account, R"({"name":"a" "x":1})",
     "error: json: expected `,` or `}` at line 1 column 15"},
    {Kind::Session, R"(["t" "u"])", "error: json: expected `,` or `]` at line 1 column 8"},
    {Kind::Session, R"({"token" "t"})", "error: json: expected `:` at line 1 column 12"},
    {Kind::Session, R"({1:2})", "error: json: key must be a string at line 1 column 2"},
    {Kind::Session, "[\"\\q\"]",
     "error: json: invalid string: forbidden character after backslash at line 1 column 4"},
};

// The buffered outcome is checked against the table, and the streamed one only against the
// buffered one, so a table error is reported once.
TEST(Records, BufferedAndStreamedReadingGiveTheSameOutcome) {
  for (const auto& c : kCases) {
    const std::string buffered = read_buffered(c.kind, c.body);
    EXPECT_EQ(buffered, c.expected) << c.body;
    EXPECT_EQ(read_streamed(c.kind, c.body), buffered) << c.body;
  }
}

TEST(Records, LongStringsAreShortenedInMessages) {
  // A bare string of 100000 characters is the wrong type for Account; the message must still name
  // the expected struct yet stay under 200 characters, so the quoted value has to be cut short.
  const std::string body = "\"" + std::string(100000, 'x') + "\"";
  auto account = parse_account_buffered(body);
  ASSERT_FALSE(account);
  EXPECT_LT(account.error().message.size(), 200u);
  EXPECT_NE(account.error().message.find("expected struct Account"), std::string::npos);
}

// A body that breaks off after its first bytes, as a lost connection would.
class BreakingBuffer : public std::streambuf {
 public:
  // The get area spans the stored start, so reads return those bytes first and only then call
  // underflow.
  explicit BreakingBuffer(std::string start) : start_(std::move(start)) {
    setg(start_.data(), start_.data(), start_.data() + start_.size());
  }

 protected:
  // Throwing here stands for a lost connection: the parser meets an exception instead of a clean
  // end of input.
  int_type underflow() override { throw std::runtime_error("connection reset"); }

 private:
  std::string start_;
};

TEST(Records, AStreamThatBreaksOffIsAJsonErrorWithoutAPosition) {
  BreakingBuffer buffer(R"({"token":"abc)");
  std::istream stream(&buffer);
  auto session = parse_session_streamed(stream);
  ASSERT_FALSE(session);
  EXPECT_EQ(session.error().message.rfind("json: ", 0), 0u);
  // The message must start with "json: " yet carry no line and column, which tells a broken stream
  // apart from the positioned EOF errors in kCases.
  EXPECT_EQ(session.error().message.find(" at line "), std::string::npos)
      << session.error().message;
}

}  // namespace
}  // namespace qv
