#include "gate/json_record_reader.h"

#include <array>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>

#include "gate/error.h"
#include "platform/utf8.h"

namespace qv {
namespace {

using json = nlohmann::json;

struct Position {
  std::size_t line = 1;
  std::size_t column = 0;  // bytes consumed on the line, as serde counts them
};

// The bytes of a body, held whole or refilled from a stream, with the position of what the
// parser has consumed. The parser reads one byte past a number; `previous` undoes that.
class ByteInput {
 public:
  explicit ByteInput(std::string_view whole) : window_(whole) {}
  explicit ByteInput(std::istream& stream) : stream_(&stream) {}

  bool at_end() {
    hit_end_ = pos_ == window_.size() && !refill();
    return hit_end_;
  }
  char current() const { return window_[pos_]; }
  void advance() {
    const char c = window_[pos_++];
    ++consumed_;
    previous_ = now_;
    if (c == '\n') {
      ++now_.line;
      now_.column = 0;
    } else {
      ++now_.column;
    }
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
      before_last_significant_ = last_significant_;
      last_significant_ = c;
    }
  }

  Position position() const { return now_; }
  std::size_t consumed() const { return consumed_; }
  // Where a number ended: the byte after it was read, unless the body ended there.
  Position number_end() const { return hit_end_ ? now_ : previous_; }
  bool hit_end() const { return hit_end_; }
  bool failed() const { return failed_; }
  // The last two non-blank bytes read, to tell a trailing comma from other faults.
  bool closes_after_comma() const {
    return (last_significant_ == '}' || last_significant_ == ']') &&
           before_last_significant_ == ',';
  }

 private:
  bool refill() {
    if (!stream_) return false;
    stream_->read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    const auto n = static_cast<std::size_t>(stream_->gcount());
    if (n == 0) {
      failed_ = stream_->bad();
      return false;
    }
    window_ = std::string_view(buffer_.data(), n);
    pos_ = 0;
    return true;
  }

  std::string_view window_;
  std::size_t pos_ = 0;
  std::istream* stream_ = nullptr;
  std::array<char, 65536> buffer_{};
  std::size_t consumed_ = 0;
  Position now_;
  Position previous_;
  bool hit_end_ = false;
  bool failed_ = false;
  char last_significant_ = 0;
  char before_last_significant_ = 0;
};

// The parser's view of a ByteInput: equal to the default (end) iterator once the bytes run out.
class InputIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  InputIterator() = default;
  explicit InputIterator(ByteInput& input) : input_(&input) {}
  char operator*() const { return input_->current(); }
  InputIterator& operator++() {
    input_->advance();
    return *this;
  }
  InputIterator operator++(int) {
    InputIterator before = *this;
    ++*this;
    return before;
  }
  friend bool operator==(const InputIterator& a, const InputIterator& b) {
    return a.ended() == b.ended();
  }

 private:
  bool ended() const { return input_ == nullptr || input_->at_end(); }
  ByteInput* input_ = nullptr;
};

// A value as the parser reported it, described the way the reader's messages name it.
struct Found {
  enum class Kind { Null, Boolean, Unsigned, Negative, Float, String, Object, Array };
  Kind kind;
  std::string shown;  // "integer `5`", "string \"x\"", "map", ...
  std::string text;   // the string's contents
  std::uint64_t unsigned_value = 0;
  bool opens() const { return kind == Kind::Object || kind == Kind::Array; }
};

// A hostile gate may send a huge string; the message shows its start only.
std::string shown_string(const std::string& text) {
  constexpr std::size_t kShown = 64;
  if (text.size() <= kShown) return "string " + quoted_literal(text);
  const std::size_t cut = platform::whole_characters_within(text, kShown);
  return "string " + quoted_literal(text.substr(0, cut)) + "...";
}

class RecordReader final : public nlohmann::json_sax<json> {
 public:
  RecordReader(const RecordLayout& layout, ByteInput& input)
      : layout_(layout), input_(input), values_(layout.fields.size()) {}

  bool null() override { return value({Found::Kind::Null, "null", {}}); }
  bool boolean(bool v) override {
    return value({Found::Kind::Boolean, v ? "boolean `true`" : "boolean `false`", {}});
  }
  bool number_integer(number_integer_t v) override {
    // Only numbers with a minus sign come here, so a zero is minus zero: serde reads it as a float.
    if (v == 0) return value({Found::Kind::Float, "floating point `-0`", {}});
    return value({Found::Kind::Negative, "integer `" + std::to_string(v) + "`", {}});
  }
  bool number_unsigned(number_unsigned_t v) override {
    return value({Found::Kind::Unsigned, "integer `" + std::to_string(v) + "`", {}, v});
  }
  bool number_float(number_float_t, const string_t& text) override {
    return value({Found::Kind::Float, "floating point `" + text + "`", {}});
  }
  bool string(string_t& v) override {
    return value({Found::Kind::String, shown_string(v), std::move(v)});
  }
  bool binary(binary_t&) override { return fail("unexpected binary value"); }
  bool start_object(std::size_t) override { return value({Found::Kind::Object, "map", {}}); }
  bool start_array(std::size_t) override { return value({Found::Kind::Array, "sequence", {}}); }
  bool key(string_t& name) override;
  bool end_object() override;
  bool end_array() override;
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override;

  // The values in field order, once the parse has succeeded.
  [[nodiscard]] platform::Expected<FieldValues, platform::JsonError> result();
  [[nodiscard]] platform::JsonError error_from(const std::exception& e) const;
  bool failed() const { return message_.has_value(); }

 private:
  enum class Place { Top, Object, Array, Done };

  bool value(Found found);
  bool take(std::size_t field, Found& found);
  bool fail(std::string message);
  std::string syntax_message(const std::string& what) const;

  const RecordLayout& layout_;
  ByteInput& input_;
  std::vector<std::optional<FieldValue>> values_;
  Place place_ = Place::Top;
  std::size_t skip_depth_ = 0;        // inside the value of an unknown key
  std::optional<std::size_t> field_;  // object form: the field whose value comes next
  std::size_t element_ = 0;           // array form: the elements read so far
  bool at_number_ = false;
  std::optional<std::string> message_;  // the reader's words, once it failed
  Position where_;
  bool positioned_ = true;
};

bool RecordReader::value(Found found) {
  at_number_ = found.kind == Found::Kind::Unsigned || found.kind == Found::Kind::Negative ||
               found.kind == Found::Kind::Float;
  if (skip_depth_ > 0) {
    if (found.opens()) ++skip_depth_;
    return true;
  }
  switch (place_) {
    case Place::Top:
      if (found.kind == Found::Kind::Object)
        place_ = Place::Object;
      else if (found.kind == Found::Kind::Array)
        place_ = Place::Array;
      else
        return fail("invalid type: " + found.shown + ", expected " +
                    std::string(layout_.expecting));
      return true;
    case Place::Object:
      if (field_) return take(*field_, found);
      if (found.opens()) skip_depth_ = 1;
      return true;
    case Place::Array:
      if (element_ == layout_.fields.size()) return fail("trailing characters");
      return take(element_++, found);
    case Place::Done:
      break;
  }
  return fail("trailing characters");
}

bool RecordReader::take(std::size_t field, Found& found) {
  if (layout_.fields[field].kind == FieldKind::Text) {
    if (found.kind != Found::Kind::String) {
      return fail("invalid type: " + found.shown + ", expected a string");
    }
    values_[field] = std::move(found.text);
    return true;
  }
  if (found.kind == Found::Kind::Unsigned) {
    values_[field] = found.unsigned_value;
    return true;
  }
  const char* problem = found.kind == Found::Kind::Negative ? "invalid value: " : "invalid type: ";
  return fail(problem + found.shown + ", expected u64");
}

bool RecordReader::key(string_t& name) {
  at_number_ = false;
  if (skip_depth_ > 0) return true;
  field_.reset();
  for (std::size_t i = 0; i < layout_.fields.size(); ++i) {
    if (layout_.fields[i].key != name) continue;
    if (values_[i]) return fail("duplicate field `" + name + "`");
    field_ = i;
  }
  return true;
}

bool RecordReader::end_object() {
  at_number_ = false;
  if (skip_depth_ > 0) {
    --skip_depth_;
    return true;
  }
  for (std::size_t i = 0; i < layout_.fields.size(); ++i) {
    if (!values_[i]) return fail("missing field `" + std::string(layout_.fields[i].key) + "`");
  }
  place_ = Place::Done;
  return true;
}

bool RecordReader::end_array() {
  at_number_ = false;
  if (skip_depth_ > 0) {
    --skip_depth_;
    return true;
  }
  if (element_ < layout_.fields.size()) {
    return fail("invalid length " + std::to_string(element_) + ", expected " +
                std::string(layout_.array_expecting));
  }
  place_ = Place::Done;
  return true;
}

bool RecordReader::fail(std::string message) {
  where_ = at_number_ ? input_.number_end() : input_.position();
  message_ = std::move(message);
  return false;
}

// nlohmann's own text says which token it wanted; the common faults get serde's short names.
std::string RecordReader::syntax_message(const std::string& what) const {
  const auto has = [&](std::string_view part) { return what.find(part) != std::string::npos; };
  if (input_.hit_end()) {
    if (has("missing closing quote")) return "EOF while parsing a string";
    if (has("while parsing object")) return "EOF while parsing an object";
    if (has("while parsing array")) return "EOF while parsing a list";
    return "EOF while parsing a value";
  }
  if (place_ == Place::Done || has("expected end of input")) return "trailing characters";
  if (input_.closes_after_comma()) return "trailing comma";
  if (has("expected '[', '{', or a literal") || has("invalid literal")) return "expected value";
  if (has("; expected string literal")) return "key must be a string";
  if (has("; expected ':'")) return "expected `:`";
  if (has("; expected '}'")) return "expected `,` or `}`";
  if (has("; expected ']'")) return "expected `,` or `]`";
  // "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error while ..."
  std::string text = what;
  if (const auto colon = text.find(": "); colon != std::string::npos) text.erase(0, colon + 2);
  if (const auto dash = text.find(" - "); dash != std::string::npos) text.erase(0, dash + 3);
  if (const auto read = text.find("; last read:"); read != std::string::npos) {
    const auto wanted = text.find("; expected", read);
    text.erase(read, wanted == std::string::npos ? std::string::npos : wanted - read);
  }
  return text;
}

bool RecordReader::parse_error(std::size_t position, const std::string&,
                               const nlohmann::detail::exception& e) {
  if (input_.failed()) {
    positioned_ = false;
    message_ = "the answer could not be read to its end";
    return false;
  }
  // The parser counts the end of the body as a byte read, and gives back a byte it read ahead.
  at_number_ = position < input_.consumed();
  return fail(syntax_message(e.what()));
}

platform::JsonError make_json_error(const std::string& message, std::optional<Position> where) {
  std::string text = "json: " + message;
  std::string detail = "JsonError { message: " + quoted_literal(message);
  if (where) {
    const std::string at = std::to_string(where->line) + " column " + std::to_string(where->column);
    text += " at line " + at;
    detail +=
        ", line: " + std::to_string(where->line) + ", column: " + std::to_string(where->column);
  }
  detail += " }";
  return platform::JsonError{{std::move(text), std::move(detail)}};
}

platform::Expected<FieldValues, platform::JsonError> RecordReader::result() {
  if (message_) {
    return std::unexpected(
        make_json_error(*message_, positioned_ ? std::optional(where_) : std::nullopt));
  }
  FieldValues out;
  out.reserve(values_.size());
  for (auto& v : values_) out.push_back(std::move(*v));
  return out;
}

platform::JsonError RecordReader::error_from(const std::exception& e) const {
  return make_json_error(std::string("the reader failed: ") + e.what(), input_.position());
}

platform::Expected<FieldValues, platform::JsonError> read(const RecordLayout& layout,
                                                          ByteInput& input) {
  RecordReader reader(layout, input);
  try {
    const bool ok = json::sax_parse(InputIterator(input), InputIterator(), &reader,
                                    json::input_format_t::json, /*strict=*/true);
    if (!ok && !reader.failed()) {
      // The parser stopped without saying why; never hand back a half-read record.
      return std::unexpected(make_json_error("the answer is not valid JSON", input.position()));
    }
    return reader.result();
  } catch (const std::exception& e) {
    // The parser and the stream may throw (bad_alloc, a stream with exceptions enabled).
    return std::unexpected(reader.error_from(e));
  }
}

}  // namespace

platform::Expected<FieldValues, platform::JsonError> read_json_record(const RecordLayout& layout,
                                                                      std::string_view body) {
  ByteInput input(body);
  return read(layout, input);
}

platform::Expected<FieldValues, platform::JsonError> read_json_record(const RecordLayout& layout,
                                                                      std::istream& body) {
  try {
    auto input = std::make_unique<ByteInput>(body);  // 64 KiB buffer: keep it off the stack
    return read(layout, *input);
  } catch (const std::exception& e) {
    return std::unexpected(
        make_json_error(std::string("the reader failed: ") + e.what(), std::nullopt));
  }
}

}  // namespace qv
