#pragma once
// A strict reader of one flat JSON record (an object of named fields, or an array of the fields in
// order) that checks the shape and the types and nothing else. Its messages follow the familiar
// serde wording so that a player who reports one gives the gate's developers something they know.
#include <cstdint>
#include <istream>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/error.h"

namespace qv {

enum class FieldKind { Text, U64 };

struct FieldLayout {
  std::string_view key;
  FieldKind kind;
};

struct RecordLayout {
  std::string_view expecting;        // named when the value is of the wrong kind: "struct Release"
  std::string_view array_expecting;  // named when the array form is short: "... with 4 elements"
  std::span<const FieldLayout> fields;  // the field order: array order and missing-field order
};

// One value per field, in field order: a std::string for Text, a std::uint64_t for U64.
using FieldValue = std::variant<std::string, std::uint64_t>;
using FieldValues = std::vector<FieldValue>;

// Reads one whole record from `body`. The error's message is "json: " + the reader's words, with
// "at line L column C" for a fault in the JSON. Pure; any thread.
[[nodiscard]] platform::Expected<FieldValues, platform::JsonError> read_json_record(
    const RecordLayout& layout, std::string_view body);
// The same from a stream read to its end; a failed read is a JsonError without a position.
// Reads from `body` on the calling thread.
[[nodiscard]] platform::Expected<FieldValues, platform::JsonError> read_json_record(
    const RecordLayout& layout, std::istream& body);

}  // namespace qv
