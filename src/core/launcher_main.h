#pragma once
// The launcher's start: environment, data root, identity, hand-over, then the window.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/shared_data.h"
#include "gate/error.h"
#include "platform/environment.h"

namespace qv {

// Opens the window over the shared data and returns when it has closed, or with the icon's or
// the GUI shell's error. The window layer supplies it, so that core never depends on window.
using WindowRunner = std::function<Result<void>(SharedDataRef shared)>;

// The gate's base address from QUARNVALE_GATE_URL as read: its text, unchanged, when it is set
// and valid UTF-8, else the built-in default. Pure.
[[nodiscard]] std::string gate_base_address(
    const std::expected<std::string, platform::VarProblem>& variable);

// The data root from QUARNVALE_LAUNCHER_DIR (when set, even empty), else the local data folder
// joined with "quarnvale", else "no local data directory"; a relative root (an empty one
// included) is taken from `working_dir`, so that every path under it is absolute. Pure.
[[nodiscard]] Result<std::filesystem::path> data_root_from(
    const std::optional<std::string>& launcher_dir,
    const std::optional<std::filesystem::path>& local_data,
    const std::filesystem::path& working_dir);

// Returns once the window has closed, or with the error that stopped the start. Does not return
// after handing over to the installed launcher. Main thread only.
[[nodiscard]] Result<void> launcher_main(const WindowRunner& run_window);

}  // namespace qv
