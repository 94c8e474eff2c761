#include "gate/error.h"

#include <cstdio>
#include <optional>

#include "platform/utf8.h"

namespace qv {
namespace {

// Controls, and the invisible format and separator characters that would hide in a terminal.
bool needs_escape(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xAD || (cp >= 0x200B && cp <= 0x200F) ||
         (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x2064) || cp == 0xFEFF ||
         (cp >= 0xFFF9 && cp <= 0xFFFB);
}

std::string hex_escape(char32_t cp) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(cp));
  return buffer;
}

}  // namespace

std::string quoted_literal(const std::string& text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const std::optional<platform::CodePoint> cp = platform::code_point_at(text, i);
    if (!cp) {
      out += hex_escape(0xFFFD);
      ++i;
      continue;
    }
    switch (cp->value) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (needs_escape(cp->value))
          out += hex_escape(cp->value);
        else
          out.append(text, i, cp->length);
    }
    i += cp->length;
  }
  out += '"';
  return out;
}

std::string MessageError::debug() const { return quoted_literal(text_); }

}  // namespace qv
