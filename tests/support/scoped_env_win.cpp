#include <windows.h>

#include <cstdlib>

#include "platform/wide.h"
#include "support/scoped_env.h"

namespace qv::test {
namespace {

std::optional<std::string> get(const std::string& name) {
  const std::wstring key = platform::wide_from_utf8(name);
  ::SetLastError(ERROR_SUCCESS);
  const DWORD size = ::GetEnvironmentVariableW(key.c_str(), nullptr, 0);
  if (size == 0) {
    if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(size, L'\0');
  value.resize(::GetEnvironmentVariableW(key.c_str(), value.data(), size));
  return platform::utf8_from_wide(value);
}

// The process environment is what the code under test and every child read; the C runtime keeps
// a copy of its own for getenv, so both are changed.
void put(const std::string& name, const std::optional<std::string>& value) {
  const std::wstring key = platform::wide_from_utf8(name);
  const std::wstring text = value ? platform::wide_from_utf8(*value) : std::wstring();
  ::SetEnvironmentVariableW(key.c_str(), value ? text.c_str() : nullptr);
  // The runtime removes a variable set to an empty text; Windows itself keeps it.
  ::_wputenv_s(key.c_str(), text.c_str());
  if (value && text.empty()) ::SetEnvironmentVariableW(key.c_str(), L"");
}

}  // namespace

void ScopedEnv::set(const char* name, const char* value) {
  saved_.emplace_back(name, get(name));
  put(name, value ? std::optional<std::string>(value) : std::nullopt);
}

ScopedEnv::~ScopedEnv() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) put(it->first, it->second);
}

}  // namespace qv::test
