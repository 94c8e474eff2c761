#include "platform/text_case.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace qv::platform {

std::string to_upper(std::string_view text) {
  // The root locale, so that a Turkish or Lithuanian user locale cannot change the mapping.
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  unicode.toUpper(icu::Locale::getRoot());
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

}  // namespace qv::platform
