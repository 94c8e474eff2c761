#pragma once
// Faults injected below the launcher's code on Windows: the program's calls into a system library
// go through its import table, whose entry a test points at a stand-in for a while.
#include <windows.h>

namespace qv::test {

// Points the import table's `entry` at `function`; every call through it goes there from now on.
// The table is read-only once the program is loaded, so its page is opened for the change.
template <class Function>
void point_import_at(Function& entry, Function function) {
  DWORD protection = 0;
  VirtualProtect(&entry, sizeof function, PAGE_READWRITE, &protection);
  entry = function;
  VirtualProtect(&entry, sizeof function, protection, &protection);
}

}  // namespace qv::test
