// The gate's JSON records, read whole from memory and streamed from a stream: the two forms must
// accept the same bodies with the same values and refuse the rest with the same words.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "gate/records.h"

namespace {

template <class T>
void agree(const qv::platform::Expected<T, qv::platform::JsonError>& buffered,
           const qv::platform::Expected<T, qv::platform::JsonError>& streamed) {
  if (buffered.has_value() != streamed.has_value()) std::abort();
  if (buffered) {
    if (*buffered != *streamed) std::abort();
  } else if (buffered.error().message != streamed.error().message ||
             buffered.error().detail != streamed.error().detail) {
    std::abort();
  }
}

template <class Buffered, class Streamed>
void check(std::string_view body, Buffered buffered, Streamed streamed) {
  std::istringstream stream{std::string(body)};
  agree(buffered(body), streamed(stream));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  check(body, qv::parse_account_buffered, qv::parse_account_streamed);
  check(body, qv::parse_release_buffered, qv::parse_release_streamed);
  check(body, qv::parse_session_buffered, qv::parse_session_streamed);
  return 0;
}
