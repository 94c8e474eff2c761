#include <windows.h>

#include "platform/library_search.h"

namespace qv::platform {

void load_libraries_from_system_folder_only() {
  // It fails only for flags it does not know; this one every supported Windows knows.
  ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace qv::platform
