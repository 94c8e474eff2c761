#pragma once
// Reading UTF-8 by Unicode's rules: no overlong forms, no surrogates, nothing past U+10FFFF, no
// sequence cut short. Every reader of UTF-8 in the program goes through here, so that all of them
// agree on what is broken. A reader that meets a broken sequence skips its first byte alone and
// reads on from the next, so each broken byte counts once. Pure; any thread.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qv::platform {

// Surrogates::Allowed reads the three-byte forms of U+D800..U+DFFF as code points: unpaired
// surrogates, which Windows allows in names and variables, travel in that form (WTF-8).
enum class Surrogates { Broken, Allowed };

struct CodePoint {
  char32_t value;
  std::size_t length;  // the bytes of its sequence, 1 to 4
};

// The code point whose sequence starts at byte `at` (< text.size()) of `text`; none when a broken
// sequence starts there.
[[nodiscard]] std::optional<CodePoint> code_point_at(std::string_view text, std::size_t at,
                                                     Surrogates surrogates = Surrogates::Broken);
// Whether all of `bytes` is well-formed UTF-8.
[[nodiscard]] bool is_utf8(std::string_view bytes);
// `bytes` as UTF-8 text: well-formed sequences kept, each other byte replaced by U+FFFD.
[[nodiscard]] std::string lossy_utf8(std::string_view bytes);
// The length of the longest start of `text` of at most `limit` bytes that splits no well-formed
// sequence, for cutting a text short.
[[nodiscard]] std::size_t whole_characters_within(std::string_view text, std::size_t limit);

}  // namespace qv::platform
