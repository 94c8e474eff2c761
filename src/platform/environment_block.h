#pragma once
// The environment a Windows child is started with. Windows only; internal to the platform layer.
#include <string>
#include <utility>
#include <vector>

namespace qv::platform {

// This process's environment, one "name=value" entry each, as the system keeps it. Any thread.
[[nodiscard]] std::vector<std::wstring> inherited_environment();

// The block CreateProcessW takes: `inherited` with each of `changes` set (a name compares
// without case, as Windows compares names), every entry ended by a zero and the block by another.
// The entries are sorted by name without case, in ordinal order, as Windows requires of a block;
// entries such as "=C:=C:\dir" (a drive's working folder) are kept and come first. Pure.
[[nodiscard]] std::wstring environment_block(
    std::vector<std::wstring> inherited,
    const std::vector<std::pair<std::string, std::string>>& changes);

}  // namespace qv::platform
