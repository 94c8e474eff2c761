/*
 * Quotes one argument so that the C runtime's splitting gives it back unchanged.
 */
#include "platform/argument_quoting.h"

#include <cstddef>

namespace qv::platform {

void append_quoted_argument(std::wstring& line, std::wstring_view argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // A backslash run before a quote is doubled plus one so the quote stays literal: two
    // backslashes then a quote become five backslashes then the quote.
    if (c == L'"') backslashes = backslashes * 2 + 1;
    line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

}  // namespace qv::platform
