#include <uriparser/Uri.h>

#include "platform/uri.h"

namespace qv::platform {
namespace {

UriError parse_error(std::string_view text, const char* stop) {
  const auto position = static_cast<std::size_t>(stop - text.data());
  UriError error;
  error.message =
      "the address is not a valid URI (at character " + std::to_string(position + 1) + ")";
  error.detail = "UriError { position: " + std::to_string(position) + " }";
  return error;
}

}  // namespace

Expected<Uri, UriError> parse_uri(std::string_view text) {
  // uriparser wants a pointer range; an empty view may have a null data pointer.
  static constexpr char empty[] = "";
  const char* first = text.empty() ? empty : text.data();
  const char* after_last = first + text.size();
  UriUriA parsed;
  const char* stop = nullptr;
  if (uriParseSingleUriExA(&parsed, first, after_last, &stop) != URI_SUCCESS) {
    return std::unexpected(parse_error(std::string_view(first, text.size()), stop ? stop : first));
  }
  Uri uri;
  if (parsed.query.first != nullptr) uri.query.emplace(parsed.query.first, parsed.query.afterLast);
  uriFreeUriMembersA(&parsed);
  return uri;
}

}  // namespace qv::platform
