#pragma once
// The process environment and the per-user folders it names. Reads only; any thread.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace qv::platform {

enum class VarProblem { Absent, NotUnicode };

// The variable's value when it is set and valid Unicode, as UTF-8, unchanged (an empty value
// included); a value holding an unpaired surrogate (Windows) or invalid UTF-8 is NotUnicode.
[[nodiscard]] std::expected<std::string, VarProblem> var_text(const std::string& name);
// The variable's value as an OS string (os_string.h), whatever it holds; none when it is absent.
[[nodiscard]] std::optional<std::string> var_os(const std::string& name);
// The per-user local application data folder: on Windows the known folder LocalAppData; on
// Linux $XDG_DATA_HOME, else $HOME/.local/share (empty values, and a relative XDG_DATA_HOME,
// count as unset). None when the system does not tell.
[[nodiscard]] std::optional<std::filesystem::path> local_data_dir();

}  // namespace qv::platform
