#pragma once
// Keeps runs of flows that overlap in time (a stale worker beside a newer one) from writing the
// same archive, install directories or launcher names at once: one lock per data root.
#include <filesystem>
#include <mutex>

namespace qv {

// Blocks until the calling thread holds the lock of `data_root`, and returns it. Roots that are
// the same path once made absolute and lexically normal share one lock. Process-wide; any
// thread; the lock is not recursive.
[[nodiscard]] std::unique_lock<std::mutex> lock_data_root(const std::filesystem::path& data_root);

}  // namespace qv
