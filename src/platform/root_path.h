#pragma once
// A folder named from outside the program (the data root), in the one form that the system's own
// path rules give it, so that every path below it starts from what the system keeps.
#include <filesystem>

namespace qv::platform {

// On Windows `path` made full by the system's own rules (GetFullPathNameW): against the working
// directory, or the named drive's working folder ("D:games"); "." and ".." resolved; "/" read
// as "\"; a trailing "." or " " dropped where Windows drops it. The file calls reach what lies
// below the root in the extended-length form, which keeps such a "." or " ", and the game is
// given the plain form, which drops it; from the resolved root both name the same folders. A
// path the system gives no answer for stays as it is. On Linux `path` unchanged. Reads the
// working directory only; any thread.
[[nodiscard]] std::filesystem::path resolved_root(const std::filesystem::path& path);

}  // namespace qv::platform
