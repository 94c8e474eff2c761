#pragma once
// Request targets read by the URI syntax of RFC 3986.
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace qv::platform {

struct Uri {
  // The text after "?" up to any "#", undecoded; none when the target has no "?".
  std::optional<std::string> query;
};

// Parses a request target: a relative reference such as the origin form "/cb?x=1", or an
// absolute URI of any scheme, with or without an authority ("mailto:x?y"). Pure; any thread.
[[nodiscard]] Expected<Uri, UriError> parse_uri(std::string_view text);

}  // namespace qv::platform
