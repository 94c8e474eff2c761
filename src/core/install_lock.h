#pragma once
// Keeps runs of flows that overlap in time from writing the same archive, install directories or
// launcher names at once: a stale worker beside a newer one, and the workers of two launchers
// started on one data root. One lock file per data root, respected by every launcher process.
#include <filesystem>
#include <optional>

#include "gate/error.h"
#include "platform/file_lock.h"

namespace qv {

// Creates the data root when it is missing, then blocks until the calling thread holds its lock.
// Any worker thread; not recursive: a second call on a thread that holds it waits for ever.
[[nodiscard]] Result<platform::FileLock> lock_data_root(const std::filesystem::path& data_root);

// The lock when nobody holds it; none while another run holds it, when the data root does not
// exist (nothing is created) or when the lock cannot be taken. Never waits.
[[nodiscard]] std::optional<platform::FileLock> try_lock_data_root(
    const std::filesystem::path& data_root);

}  // namespace qv
