#pragma once
// Which entries with a reparse point are links, on Windows. Internal to the platform layer's
// Windows files.
#include <cstdint>

#include "platform/file_system.h"

namespace qv::platform {

// What an entry is by itself, links not followed, from its attributes (FILE_ATTRIBUTE_*) and,
// when they hold a reparse point, the point's tag. Only a name surrogate (a junction, a symbolic
// link) is a Link: it leads to another entry, so a removal takes it away as an entry of its own
// and never walks through it. Every other reparse point (a cloud file's placeholder, a
// deduplicated file) belongs to the entry itself, which is then the folder or file it says.
// Pure; any thread.
[[nodiscard]] EntryKind own_kind(std::uint32_t attributes, std::uint32_t reparse_tag);

}  // namespace qv::platform
