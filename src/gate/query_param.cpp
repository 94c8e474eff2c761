/*
 * Walks the query piece by piece, split on '&', and returns the raw value of the first piece named
 * exactly as asked.
 */
#include "gate/query_param.h"

namespace qv {

std::optional<std::string> query_param(std::string_view query, std::string_view name) {
  for (;;) {
    const auto end = query.find('&');
    const auto piece = query.substr(0, end);
    const auto equals = piece.find('=');
    // A piece without '=' never matches, and "a=b=c" with name "a" gives "b=c".
    if (equals != std::string_view::npos && piece.substr(0, equals) == name) {
      return std::string(piece.substr(equals + 1));
    }
    if (end == std::string_view::npos) return std::nullopt;
    query.remove_prefix(end + 1);
  }
}

}  // namespace qv
