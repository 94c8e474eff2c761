/*
 * Converts between UTF-16 and UTF-8 one unit or code point at a time. A high surrogate followed by
 * a low one joins into one supplementary code point, while any other surrogate unit is encoded
 * alone, so lone surrogates cross in both directions. The UTF-8 side is read with code_point_at
 * under Surrogates::Allowed, which accepts those three-byte forms back. is_valid_utf16 applies the
 * same pairing rule as utf8_from_utf16.
 */
#include "platform/utf16.h"

#include "platform/utf8.h"

namespace qv::platform {
namespace {

bool is_high(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void append_utf8(std::string& out, char32_t c) {
  // The thresholds choose 1 to 4 bytes: U+00E9 gives C3 A9, and a lone U+D800 falls in the
  // three-byte branch as ED A0 80.
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void append_utf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    c -= 0x10000;
    // Splits the 20 bits left after subtracting 0x10000: U+1F600 leaves 0xF600, giving D83D then
    // DE00.
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

}  // namespace

std::string utf8_from_utf16(std::u16string_view wide) {
  std::string out;
  // A lower bound, since each unit yields at least one byte.
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t c = wide[i];
    if (is_high(c) && i + 1 < wide.size() && is_low(wide[i + 1])) {
      // For example, D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
      ++i;
    }
    append_utf8(out, c);
  }
  return out;
}

std::u16string utf16_from_utf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    // Surrogate forms carry the unpaired units that a wide string may hold.
    const std::optional<CodePoint> c = code_point_at(text, at, Surrogates::Allowed);
    append_utf16(out, c ? c->value : 0xFFFD);
    // Stepping one byte past a failure skips only the bad lead byte, so each broken byte yields
    // one U+FFFD.
    at += c ? c->length : 1;
  }
  return out;
}

bool is_valid_utf16(std::u16string_view wide) {
  for (std::size_t i = 0; i < wide.size(); ++i) {
    if (is_high(wide[i]) && i + 1 < wide.size() && is_low(wide[i + 1])) {
      ++i;
    } else if (is_high(wide[i]) || is_low(wide[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace qv::platform
