// The quoting that puts a gate's or a file's text into error messages: whatever the bytes, the
// result is one quoted, valid UTF-8 literal without a raw control character in it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "gate/error.h"
#include "platform/utf8.h"

namespace {

bool plain(const std::string& text) {
  for (const char c : text) {
    if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string quoted = qv::quoted_literal(text);
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') std::abort();
  if (!qv::platform::is_utf8(quoted)) std::abort();
  for (const char c : quoted) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
  }
  // An unescaped quote would end the literal early.
  for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
    if (quoted[i] == '\\')
      ++i;
    else if (quoted[i] == '"')
      std::abort();
  }
  if (plain(text) && quoted != "\"" + text + "\"") std::abort();
  return 0;
}
