#pragma once
// The launcher's error object. Failing operations create one and hand it up; the caller owns it.
// Errors are values: no exception crosses a module border.
#include <expected>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "platform/error.h"

namespace qv {

class LauncherError {
 public:
  virtual ~LauncherError() = default;
  // The text written on the error stream when the start fails.
  [[nodiscard]] virtual std::string debug() const = 0;
  // The text shown to the player.
  [[nodiscard]] virtual std::string display() const = 0;
  // Which concrete kind this is; for a passed-on error, the component's own error type.
  [[nodiscard]] virtual std::type_index type() const = 0;
};

using ErrorPtr = std::unique_ptr<LauncherError>;
template <class T>
using Result = std::expected<T, ErrorPtr>;

// A text of the launcher's own. Its debug form is the text as a quoted literal.
class MessageError final : public LauncherError {
 public:
  explicit MessageError(std::string text) : text_(std::move(text)) {}
  std::string debug() const override;
  std::string display() const override { return text_; }
  std::type_index type() const override { return typeid(MessageError); }

 private:
  std::string text_;
};

// A gate request that got no response at all.
class OfflineError final : public LauncherError {
 public:
  std::string debug() const override { return "Offline"; }
  std::string display() const override { return "the gate could not be reached"; }
  std::type_index type() const override { return typeid(OfflineError); }
};

// Another component's error, taken over whole and never reworded.
template <class E>
class PassedOnError final : public LauncherError {
 public:
  explicit PassedOnError(E error) : error_(std::move(error)) {}
  std::string debug() const override { return error_.detail; }
  std::string display() const override { return error_.message; }
  std::type_index type() const override { return typeid(E); }
  const E& error() const { return error_; }

 private:
  E error_;
};

// `text` as a quoted literal: quotes and backslashes escaped, \t \r \n \0 for those controls,
// \u{hex} for every other control or non-printable character. Pure.
std::string quoted_literal(const std::string& text);

inline ErrorPtr message_error(std::string text) {
  return std::make_unique<MessageError>(std::move(text));
}
inline ErrorPtr offline_error() { return std::make_unique<OfflineError>(); }
template <class E>
ErrorPtr pass_on(E error) {
  return std::make_unique<PassedOnError<E>>(std::move(error));
}
// An unexpected-value shorthand for returning any of the above from a Result function.
inline std::unexpected<ErrorPtr> fail(ErrorPtr error) { return std::unexpected(std::move(error)); }

template <class Kind>
bool is(const LauncherError& error) {
  return error.type() == std::type_index(typeid(Kind));
}
inline bool is_offline(const LauncherError& error) { return is<OfflineError>(error); }

}  // namespace qv
