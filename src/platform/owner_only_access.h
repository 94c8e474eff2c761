#pragma once
// The access list of files whose content is a secret, on Windows: only the user this process
// runs as may open them. Windows only; internal to the platform layer.
#include <cstdint>
#include <expected>
#include <system_error>
#include <vector>

namespace qv::platform {

// A security descriptor, in self-relative form, whose access list holds one entry (full access
// for the user this process runs as) and is protected, so that nothing a folder passes down is
// added to it. Reads the process's token; any thread.
[[nodiscard]] std::expected<std::vector<unsigned char>, std::error_code> owner_only_descriptor();

// Replaces the access list of the open file `file` (the system's handle, widened; opened with
// WRITE_DAC) with the one of `descriptor`, protected as it is there. The system's own error code
// when that fails, none when it succeeds. Any thread.
[[nodiscard]] std::error_code restrict_to(std::uintptr_t file,
                                          const std::vector<unsigned char>& descriptor);

}  // namespace qv::platform
