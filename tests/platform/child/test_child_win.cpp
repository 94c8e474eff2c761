// The child of the Windows process tests: it reports what it was started with, as it received
// it. Into the file named by QV_CHILD_OUT it writes, as UTF-16 with a zero unit after each item:
// its working folder, the value of QV_CHILD_VALUE, "open" or "closed" for the handle whose
// number QV_CHILD_HANDLE gives, its arguments after the program name as the C runtime split
// them, then "|", then the same as the platform layer's command_line() gives them (as UTF-8
// turned back into UTF-16). It then waits until the file QV_CHILD_WAIT_FOR exists (a minute at
// most, so that a failed test leaves nothing behind for long) and exits with QV_CHILD_EXIT. With
// QV_CHILD_EXIT_PROCESS it instead prints "unflushed" without a line end and ends through
// exit_process with that code.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "platform/process.h"
#include "platform/wide.h"

namespace {

std::wstring variable(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value != nullptr ? value : L"";
}

std::wstring handle_state(const std::wstring& number) {
  if (number.empty()) return L"";
  const auto value = static_cast<std::uintptr_t>(std::wcstoull(number.c_str(), nullptr, 10));
  DWORD flags = 0;
  return GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) ? L"open" : L"closed";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (const std::wstring code = variable(L"QV_CHILD_EXIT_PROCESS"); !code.empty()) {
    std::printf("unflushed");
    qv::platform::exit_process(static_cast<int>(std::wcstol(code.c_str(), nullptr, 10)));
  }
  std::wstring report;
  const auto add = [&](const std::wstring& item) { report.append(item).push_back(L'\0'); };
  std::wstring folder(GetCurrentDirectoryW(0, nullptr), L'\0');
  folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
  add(folder);
  add(variable(L"QV_CHILD_VALUE"));
  add(handle_state(variable(L"QV_CHILD_HANDLE")));
  for (int i = 1; i < argc; ++i) add(argv[i]);
  add(L"|");
  const auto line = qv::platform::command_line();
  for (std::size_t i = 1; i < line.size(); ++i) add(qv::platform::wide_from_utf8(line[i]));

  if (const std::wstring out = variable(L"QV_CHILD_OUT"); !out.empty()) {
    if (FILE* file = _wfopen(out.c_str(), L"wb")) {
      std::fwrite(report.data(), sizeof(wchar_t), report.size(), file);
      std::fclose(file);
    }
  }
  if (const std::wstring wait_for = variable(L"QV_CHILD_WAIT_FOR"); !wait_for.empty()) {
    for (int i = 0; i < 6000 && GetFileAttributesW(wait_for.c_str()) == INVALID_FILE_ATTRIBUTES;
         ++i) {
      Sleep(10);
    }
  }
  return static_cast<int>(std::wcstol(variable(L"QV_CHILD_EXIT").c_str(), nullptr, 10));
}
