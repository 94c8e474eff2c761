/*
 * Windows side of ChildProcess: the command line is built from quoted UTF-8 arguments, and the
 * environment is the inherited block with the changes applied. The child is created suspended, put
 * in a job that ends its members when the job's handle closes, and only then resumed. Handles owns
 * the process and job handles. wait reads the exit code through the process handle and caches it
 * in status_, and stop terminates the job and drops the handles, after which wait only returns the
 * cached status.
 */
#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <stdexcept>

#include "platform/argument_quoting.h"
#include "platform/wide.h"
#include "support/child_process.h"

namespace qv::test {
namespace {

// towupper leaves characters without an upper-case form as they are, so both sides of a comparison
// change alike.
std::wstring upper(std::wstring name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](wchar_t c) { return wchar_t(std::towupper(c)); });
  return name;
}

// The inherited environment with `changes` applied, as the block CreateProcessW takes. Names
// compare without case, as Windows compares them.
std::wstring environment_block(const EnvChanges& changes) {
  std::vector<std::wstring> entries;
  // The block is a run of NUL-terminated entries ended by an empty one; it is copied into strings
  // and freed at once.
  if (wchar_t* strings = ::GetEnvironmentStringsW()) {
    for (const wchar_t* entry = strings; *entry; entry += std::wcslen(entry) + 1)
      entries.emplace_back(entry);
    ::FreeEnvironmentStringsW(strings);
  }
  for (const auto& [name, value] : changes) {
    const std::wstring key = upper(platform::wide_from_utf8(name));
    // Every entry of that name, in any letter case, is removed, so a change never leaves two
    // copies of a variable.
    std::erase_if(entries, [&](const std::wstring& entry) {
      // Entries such as "=C:=C:\\" name the drives' folders and start with '='.
      const std::size_t equals = entry.find(L'=', 1);
      return upper(entry.substr(0, equals)) == key;
    });
    // A value adds the variable back under the name as given; an empty optional leaves it removed.
    if (value)
      entries.push_back(platform::wide_from_utf8(name) + L"=" + platform::wide_from_utf8(*value));
  }
  std::wstring block;
  for (const auto& entry : entries) block += entry + L'\0';
  // This NUL ends the block after the last entry's own terminator.
  block += L'\0';
  return block;
}

HANDLE open_output(const std::filesystem::path& path) {
  // Inheritable, so the child can receive the handle through STARTUPINFO; an empty path writes to
  // NUL, and CREATE_ALWAYS empties an existing file.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return ::CreateFileW(path.empty() ? L"NUL" : path.wstring().c_str(), GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Skips null and INVALID_HANDLE_VALUE, which CreateFileW returns on failure.
struct OwnedHandle {
  HANDLE handle = nullptr;
  ~OwnedHandle() {
    if (handle && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
};

}  // namespace

struct ChildProcess::Handles {
  OwnedHandle process;
  // Closing the job ends every process in it: the child and whatever it started.
  OwnedHandle job;
};

ChildProcess::ChildProcess(const ChildOptions& options) {
  if (options.argv.empty()) throw std::invalid_argument("no program");
  std::wstring line;
  // Each argument is quoted on its own and joined with single spaces into the one string
  // CreateProcessW takes.
  for (const auto& argument : options.argv) {
    if (!line.empty()) line += L' ';
    platform::append_quoted_argument(line, platform::wide_from_utf8(argument));
  }
  std::wstring block = environment_block(options.env);

  auto handles = std::make_shared<Handles>();
  handles->job.handle = ::CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  // Without this limit, closing the job handle would leave its processes running.
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!handles->job.handle ||
      !::SetInformationJobObject(handles->job.handle, JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits))
    throw std::runtime_error("CreateJobObjectW failed");

  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // Standard input reads from NUL.
  OwnedHandle in{::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr)};
  OwnedHandle out{open_output(options.stdout_file)};
  OwnedHandle err{open_output(options.stderr_file)};
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // These handles reach the child only because they are inheritable and inheritance is passed as
  // TRUE below; the parent's copies close when the constructor returns.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in.handle;
  startup.hStdOutput = out.handle;
  startup.hStdError = err.handle;

  PROCESS_INFORMATION info{};
  const std::wstring cwd = options.cwd.wstring();
  // Suspended until it is in the job, so nothing it starts can escape the job.
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                        CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW,
                        block.data(), cwd.empty() ? nullptr : cwd.c_str(), &startup, &info))
    throw std::runtime_error("CreateProcessW failed for " + options.argv[0] + ": error " +
                             std::to_string(::GetLastError()));
  // Stored at once, so the process handle is closed even if a later step throws.
  handles->process.handle = info.hProcess;
  OwnedHandle thread{info.hThread};
  // A process that cannot join the job is ended while still suspended, before it can start
  // anything.
  if (!::AssignProcessToJobObject(handles->job.handle, info.hProcess)) {
    ::TerminateProcess(info.hProcess, 1);
    throw std::runtime_error("AssignProcessToJobObject failed");
  }
  ::ResumeThread(info.hThread);
  // pid_ and handles_ are set only after every step has succeeded.
  pid_ = int(info.dwProcessId);
  handles_ = std::move(handles);
}

ChildProcess::~ChildProcess() { stop(); }

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
  // After stop there are no handles, and the cached status, or none, is returned.
  if (status_ || !handles_) return status_;
  // The time-out in milliseconds is passed straight to WaitForSingleObject.
  const DWORD waited = ::WaitForSingleObject(handles_->process.handle, DWORD(timeout.count()));
  if (waited == WAIT_TIMEOUT) return std::nullopt;
  DWORD code = 0;
  // A failed wait or an unreadable exit code is cached as -1.
  status_ = waited == WAIT_OBJECT_0 && ::GetExitCodeProcess(handles_->process.handle, &code)
                ? int(code)
                : -1;
  return status_;
}

void ChildProcess::stop() {
  if (!handles_) return;
  // The job may hold grandchildren (a browser, a game) even after the child has ended.
  ::TerminateJobObject(handles_->job.handle, 1);
  // Waits up to 10 s so the exit code is cached before the handles are dropped.
  wait(std::chrono::seconds(10));
  handles_.reset();
  pid_ = -1;
}

void kill_process(int pid) {
  // Opened with terminate rights only; an id that cannot be opened is ignored.
  OwnedHandle process{::OpenProcess(PROCESS_TERMINATE, FALSE, DWORD(pid))};
  if (process.handle) ::TerminateProcess(process.handle, 1);
}

Reaper::~Reaper() {
  if (pid_ <= 0) return;
  OwnedHandle process{::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, DWORD(pid_))};
  // A null handle or a signalled one means the process is gone or out of reach; only a running
  // process is terminated and then waited for.
  if (!process.handle || ::WaitForSingleObject(process.handle, 0) != WAIT_TIMEOUT) return;
  ::TerminateProcess(process.handle, 1);
  ::WaitForSingleObject(process.handle, INFINITE);
}

}  // namespace qv::test
