/*
 * Describes the three gate records as field layouts and hands each body to `read_json_record`.
 * Each struct is then built from the values, which arrive in layout order. The `to_` builders
 * index those values by position, so a layout's field order and its builder's argument order must
 * agree.
 */
#include "gate/records.h"

#include <array>
#include <utility>

#include "gate/json_record_reader.h"

namespace qv {
namespace {

constexpr std::array kAccountFields{FieldLayout{"name", FieldKind::Text}};
// This order is also the array form, for example ["1.0", "a.zip", 5, "abc"].
constexpr std::array kReleaseFields{
    FieldLayout{"version", FieldKind::Text}, FieldLayout{"archive", FieldKind::Text},
    FieldLayout{"size", FieldKind::U64}, FieldLayout{"sha256", FieldKind::Text}};
constexpr std::array kSessionFields{FieldLayout{"token", FieldKind::Text}};

// `array_expecting` spells out the element count by hand, so it must be changed together with the
// field array.
const RecordLayout kAccount{"struct Account", "struct Account with 1 element", kAccountFields};
const RecordLayout kRelease{"struct Release", "struct Release with 4 elements", kReleaseFields};
const RecordLayout kSession{"struct Session", "struct Session with 1 element", kSessionFields};

// `std::get` cannot fail on a successful read: the reader stores a string only for Text fields and
// an unsigned value only for U64 fields, and it succeeds only when every field is set.
std::string take_text(FieldValue& value) { return std::move(std::get<std::string>(value)); }

Account to_account(FieldValues values) { return Account{take_text(values[0])}; }
// Indices 0 to 3 follow `kReleaseFields`: version, archive, size, sha256.
Release to_release(FieldValues values) {
  return Release{take_text(values[0]), take_text(values[1]), std::get<std::uint64_t>(values[2]),
                 take_text(values[3])};
}
Session to_session(FieldValues values) { return Session{take_text(values[0])}; }

// A reading error is passed through unchanged, and the builder runs only on a full set of values.
template <class Record>
platform::Expected<Record, platform::JsonError> make(
    platform::Expected<FieldValues, platform::JsonError> values, Record (*build)(FieldValues)) {
  if (!values) return std::unexpected(std::move(values.error()));
  return build(std::move(*values));
}

}  // namespace

std::string_view expected_account_text() { return kAccount.expecting; }
std::string_view expected_release_text() { return kRelease.expecting; }
std::string_view expected_session_text() { return kSession.expecting; }

platform::Expected<Account, platform::JsonError> parse_account_buffered(std::string_view body) {
  return make(read_json_record(kAccount, body), to_account);
}
platform::Expected<Release, platform::JsonError> parse_release_buffered(std::string_view body) {
  return make(read_json_record(kRelease, body), to_release);
}
platform::Expected<Session, platform::JsonError> parse_session_buffered(std::string_view body) {
  return make(read_json_record(kSession, body), to_session);
}
platform::Expected<Account, platform::JsonError> parse_account_streamed(std::istream& body) {
  return make(read_json_record(kAccount, body), to_account);
}
platform::Expected<Release, platform::JsonError> parse_release_streamed(std::istream& body) {
  return make(read_json_record(kRelease, body), to_release);
}
platform::Expected<Session, platform::JsonError> parse_session_streamed(std::istream& body) {
  return make(read_json_record(kSession, body), to_session);
}

}  // namespace qv
