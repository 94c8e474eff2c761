#include "platform/environment.h"

namespace qv::platform {
namespace {

// The length of the sequence led by `lead`, and the range its second byte must fall in (which
// is what rules out overlong forms, surrogates and code points past U+10FFFF). 0 when invalid.
struct Lead {
  int length;
  unsigned char low;
  unsigned char high;
};

Lead classify(unsigned char lead) {
  if (lead < 0x80) return {1, 0, 0};
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace

bool is_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const Lead lead = classify(static_cast<unsigned char>(bytes[i]));
    if (lead.length == 0 || bytes.size() - i < static_cast<std::size_t>(lead.length)) return false;
    for (int k = 1; k < lead.length; ++k) {
      const auto byte = static_cast<unsigned char>(bytes[i + k]);
      const unsigned char low = k == 1 ? lead.low : 0x80;
      const unsigned char high = k == 1 ? lead.high : 0xBF;
      if (byte < low || byte > high) return false;
    }
    i += lead.length;
  }
  return true;
}

std::expected<std::string, VarProblem> var_text(const std::string& name) {
  std::optional<std::string> value = var_os(name);
  if (!value) return std::unexpected(VarProblem::Absent);
  if (!is_utf8(*value)) return std::unexpected(VarProblem::NotUnicode);
  return std::move(*value);
}

}  // namespace qv::platform
