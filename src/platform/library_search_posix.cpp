/*
 * Does nothing here: this platform's library search needs no narrowing.
 */
#include "platform/library_search.h"

namespace qv::platform {

void load_libraries_from_system_folder_only() {}

}  // namespace qv::platform
