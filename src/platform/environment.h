#pragma once
// The process environment and the per-user folders it names. Reads only; any thread.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qv::platform {

enum class VarProblem { Absent, NotUnicode };

// The variable's value when it is set and valid UTF-8, unchanged (an empty value included).
[[nodiscard]] std::expected<std::string, VarProblem> var_text(const std::string& name);
// The variable's value as raw bytes, whatever their encoding; none when it is absent.
[[nodiscard]] std::optional<std::string> var_os(const std::string& name);
// The per-user local application data folder: $XDG_DATA_HOME, else $HOME/.local/share (empty
// values, and a relative XDG_DATA_HOME, count as unset); none when neither is set.
[[nodiscard]] std::optional<std::filesystem::path> local_data_dir();
// Whether `bytes` is well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
// Pure.
[[nodiscard]] bool is_utf8(std::string_view bytes);

}  // namespace qv::platform
