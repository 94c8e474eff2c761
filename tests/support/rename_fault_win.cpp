#include <windows.h>

#include <string>

#include "platform/extended_path.h"
#include "support/import_entry_win.h"
#include "support/rename_fault.h"

// The import table's entry through which the program calls MoveFileExW.
extern "C" decltype(&MoveFileExW) __imp_MoveFileExW;

namespace qv::test {
namespace {

decltype(&MoveFileExW) real_move = nullptr;
std::wstring faulty_from;
std::wstring faulty_to;

WINBOOL WINAPI faulty_move(LPCWSTR from, LPCWSTR to, DWORD flags) {
  if (to != nullptr && faulty_from == from && faulty_to == to) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  return real_move(from, to, flags);
}

}  // namespace

// The launcher renames in the extended-length form, so the paths are compared in it.
RenameFault::RenameFault(const std::filesystem::path& from, const std::filesystem::path& to) {
  faulty_from = platform::extended_path(from);
  faulty_to = platform::extended_path(to);
  real_move = __imp_MoveFileExW;
  point_import_at(__imp_MoveFileExW, faulty_move);
}

RenameFault::~RenameFault() { point_import_at(__imp_MoveFileExW, real_move); }

std::error_code RenameFault::code() { return {ERROR_SHARING_VIOLATION, std::system_category()}; }

}  // namespace qv::test
