#pragma once
// Environment variables changed for one test and put back when it ends, also when it fails.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv::test {

class ScopedEnv {
 public:
  ScopedEnv() = default;
  // Sets `name` to `value` at once.
  ScopedEnv(const char* name, const std::string& value) { set(name, value.c_str()); }
  // Restores every variable to what it was before its first change, latest change first.
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  // Sets `name` to `value`, or unsets it when `value` is null. Not thread-safe, like the
  // environment itself.
  void set(const char* name, const char* value);

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace qv::test
