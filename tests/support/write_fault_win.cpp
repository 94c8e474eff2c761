/*
 * While a WriteFault lives, the program's import-table entry for WriteFile points at faulty_write,
 * and the destructor points it back at the saved original. faulty_write passes every call through
 * except the first non-empty write to a handle whose final path matches the target, compared
 * without regard to case. That write fails with ERROR_DISK_FULL; for AfterPart, the first such
 * write writes half its bytes and the next one fails.
 */
#include <windows.h>

#include <string>

#include "platform/extended_path.h"
#include "support/import_entry_win.h"
#include "support/write_fault.h"

// The import table's entry through which the program calls WriteFile.
extern "C" decltype(&WriteFile) __imp_WriteFile;

namespace qv::test {
namespace {

decltype(&WriteFile) real_write = nullptr;
std::wstring faulty_file;
WriteFault::Kind faulty_kind = WriteFault::Kind::Whole;
bool part_written = false;

// The file that `handle` has open, in the extended-length form; empty for anything else.
std::wstring file_of(HANDLE handle) {
  std::wstring name(MAX_PATH, L'\0');
  // When the buffer is too small, the call returns the size needed with the null included, so the
  // loop grows the buffer and tries again; a 300-character path gives 301, then 300.
  for (;;) {
    const DWORD length =
        GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()), 0);
    if (length == 0) return {};
    if (length < name.size()) {
      name.resize(length);
      return name;
    }
    name.resize(length);
  }
}

WINBOOL WINAPI faulty_write(HANDLE handle, LPCVOID buffer, DWORD count, LPDWORD written,
                            LPOVERLAPPED overlapped) {
  if (faulty_file.empty() || count == 0 ||
      CompareStringOrdinal(file_of(handle).c_str(), -1, faulty_file.c_str(), -1, TRUE) !=
          CSTR_EQUAL) {
    return real_write(handle, buffer, count, written, overlapped);
  }
  if (faulty_kind == WriteFault::Kind::AfterPart && !part_written) {
    part_written = true;
    return real_write(handle, buffer, count / 2, written, overlapped);
  }
  faulty_file.clear();
  if (written != nullptr) *written = 0;
  SetLastError(ERROR_DISK_FULL);
  return FALSE;
}

}  // namespace

WriteFault::WriteFault(const std::filesystem::path& file, Kind kind) {
  faulty_file = platform::extended_path(file);
  faulty_kind = kind;
  part_written = false;
  real_write = __imp_WriteFile;
  point_import_at(__imp_WriteFile, faulty_write);
}

WriteFault::~WriteFault() {
  point_import_at(__imp_WriteFile, real_write);
  faulty_file.clear();
}

}  // namespace qv::test
