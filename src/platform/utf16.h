#pragma once
// UTF-8 <-> UTF-16 for the Windows side's wide strings. An unpaired surrogate, which Windows
// allows in names and variables, travels as its three-byte form (WTF-8), so every wide string
// survives the round trip. Pure; any thread.
#include <string>
#include <string_view>

namespace qv::platform {

// UTF-16 to UTF-8; unpaired surrogates become their three-byte forms.
[[nodiscard]] std::string utf8_from_utf16(std::u16string_view wide);
// UTF-8 (with those three-byte surrogate forms) to UTF-16; a byte that starts no valid sequence
// becomes U+FFFD.
[[nodiscard]] std::u16string utf16_from_utf8(std::string_view text);
// Whether `wide` holds no unpaired surrogate.
[[nodiscard]] bool is_valid_utf16(std::u16string_view wide);

}  // namespace qv::platform
