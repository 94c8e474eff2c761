// The request target a browser sends to the sign-in's loopback callback: the URI parser and the
// query reading behind it. Any target must be answered without a crash, and what they hand back
// must come from the target itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "gate/query_param.h"
#include "platform/uri.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view target(reinterpret_cast<const char*>(data), size);
  const auto uri = qv::platform::parse_uri(target);
  if (!uri || !uri->query) return 0;
  const std::string& query = *uri->query;
  if (target.find("?" + query) == std::string_view::npos) std::abort();
  if (query.find('#') != std::string::npos) std::abort();
  for (const char* name : {"state", "grant", "error", ""}) {
    const auto value = qv::query_param(query, name);
    if (!value) continue;
    if (value->find('&') != std::string::npos) std::abort();
    if (query.find(std::string(name) + "=" + *value) == std::string::npos) std::abort();
  }
  return 0;
}
