/*
 * Decides whether a text begins with an http or https scheme, comparing byte by byte with ASCII
 * capitals folded.
 */
#include "platform/web_address.h"

namespace qv::platform {
namespace {

bool starts_with_without_case(std::string_view text, std::string_view lower_prefix) {
  // A shorter text, the empty one included, cannot match.
  if (text.size() < lower_prefix.size()) return false;
  for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
    const char c = text[i];
    if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != lower_prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool is_web_address(std::string_view address) {
  return starts_with_without_case(address, "https://") ||
         starts_with_without_case(address, "http://");
}

}  // namespace qv::platform
