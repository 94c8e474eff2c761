#pragma once
// Unicode case mapping. Pure: no I/O, callable from any thread.
#include <string>
#include <string_view>

namespace qv::platform {

// `text` (UTF-8) under the full Unicode upper-case mapping, independent of the user's locale:
// one character may become several ("ß" becomes "SS"). Ill-formed bytes become U+FFFD.
[[nodiscard]] std::string to_upper(std::string_view text);

}  // namespace qv::platform
