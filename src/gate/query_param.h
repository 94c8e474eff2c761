#pragma once
// Reading one parameter from the query of a request target, as the sign-in's callback needs it.
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The value of the first "name=value" piece of `query` whose name matches exactly; undecoded.
// Pure.
std::optional<std::string> query_param(std::string_view query, std::string_view name);

}  // namespace qv
