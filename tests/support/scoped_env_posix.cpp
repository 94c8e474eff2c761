/*
 * ScopedEnv's set records each variable's prior value, or none when it was unset, before changing
 * it. The destructor replays those records through put.
 */
#include <cstdlib>

#include "support/scoped_env.h"

namespace qv::test {
namespace {

void put(const std::string& name, const std::optional<std::string>& value) {
  if (value)
    ::setenv(name.c_str(), value->c_str(), 1);
  else
    ::unsetenv(name.c_str());
}

}  // namespace

void ScopedEnv::set(const char* name, const char* value) {
  const char* old = std::getenv(name);
  saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  put(name, value ? std::optional<std::string>(value) : std::nullopt);
}

ScopedEnv::~ScopedEnv() {
  // A name set twice is saved twice, so replaying newest first restores its first value last.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) put(it->first, it->second);
}

}  // namespace qv::test
