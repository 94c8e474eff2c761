#include "platform/utf8.h"

namespace qv::platform {
namespace {

// The lead byte fixes the length of a sequence and the range its second byte must fall in; that
// range is what rules out overlong forms, surrogates and code points past U+10FFFF (Unicode's
// table of well-formed byte sequences). Later bytes may be any continuation byte.
struct Lead {
  std::size_t length;  // 0 for a byte that leads no sequence
  unsigned char low;
  unsigned char high;
};

Lead lead_of(unsigned char byte, Surrogates surrogates) {
  if (byte < 0x80) return {1, 0, 0};
  if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
  if (byte == 0xE0) return {3, 0xA0, 0xBF};
  if (byte == 0xED && surrogates == Surrogates::Broken) return {3, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF};
  if (byte == 0xF0) return {4, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
  if (byte == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace

std::optional<CodePoint> code_point_at(std::string_view text, std::size_t at,
                                       Surrogates surrogates) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
  const Lead lead = lead_of(byte(0), surrogates);
  if (lead.length == 0 || text.size() - at < lead.length) return std::nullopt;
  if (lead.length == 1) return CodePoint{byte(0), 1};
  // The lead keeps 5, 4 or 3 bits of the value; each further byte gives 6.
  char32_t value = byte(0) & (0x7F >> lead.length);
  for (std::size_t k = 1; k < lead.length; ++k) {
    const unsigned char low = k == 1 ? lead.low : 0x80;
    const unsigned char high = k == 1 ? lead.high : 0xBF;
    if (byte(k) < low || byte(k) > high) return std::nullopt;
    value = value << 6 | (byte(k) & 0x3F);
  }
  return CodePoint{value, lead.length};
}

bool is_utf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const std::optional<CodePoint> c = code_point_at(bytes, at);
    if (!c) return false;
    at += c->length;
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    if (const std::optional<CodePoint> c = code_point_at(bytes, at)) {
      text.append(bytes.substr(at, c->length));
      at += c->length;
    } else {
      text.append("\xEF\xBF\xBD");
      ++at;
    }
  }
  return text;
}

std::size_t whole_characters_within(std::string_view text, std::size_t limit) {
  std::size_t end = 0;
  while (end < text.size()) {
    const std::optional<CodePoint> c = code_point_at(text, end);
    const std::size_t next = end + (c ? c->length : 1);
    if (next > limit) break;
    end = next;
  }
  return end;
}

}  // namespace qv::platform
