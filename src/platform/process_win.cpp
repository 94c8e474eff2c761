#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "platform/argument_quoting.h"
#include "platform/environment_block.h"
#include "platform/os_string.h"
#include "platform/process.h"
#include "platform/wide.h"

namespace qv::platform {
namespace {

// Closes a handle when dropped; null and INVALID_HANDLE_VALUE are left alone.
struct OwnedHandle {
  HANDLE handle = nullptr;
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE h) : handle(h) {}
  OwnedHandle(OwnedHandle&& other) noexcept : handle(std::exchange(other.handle, nullptr)) {}
  OwnedHandle& operator=(OwnedHandle&&) = delete;
  ~OwnedHandle() {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

// The program name is read by other rules (up to the next quote, no escapes); a Windows path
// holds no quote, so quoting it whole is always right.
std::wstring command_line_for(const std::filesystem::path& program,
                              const std::vector<std::string>& arguments) {
  std::wstring line = L"\"" + program.native() + L"\"";
  for (const auto& argument : arguments) {
    line += L' ';
    append_quoted_argument(line, wide_from_utf8(argument));
  }
  return line;
}

std::wstring environment_value(const wchar_t* name) {
  std::wstring value(256, L'\0');
  for (;;) {
    const DWORD needed =
        GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (needed < value.size()) {
      value.resize(needed);
      return value;
    }
    value.resize(needed);
  }
}

// A name without a folder is looked up on PATH only (not in the working folder, as
// CreateProcessW would), with ".exe" added when it has no extension.
std::optional<std::filesystem::path> find_on_path(const std::filesystem::path& name) {
  const std::wstring path = environment_value(L"PATH");
  std::filesystem::path file = name;
  if (!file.has_extension()) file += L".exe";
  std::wstring_view rest = path;
  while (!rest.empty()) {
    const auto end = rest.find(L';');
    const std::wstring_view folder = rest.substr(0, end);
    rest = end == std::wstring_view::npos ? std::wstring_view() : rest.substr(end + 1);
    if (folder.empty()) continue;
    std::filesystem::path candidate = std::filesystem::path(folder) / file;
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

// The child's standard handles: inheritable copies of ours, so that no other handle of ours needs
// to be inheritable, and the list that keeps CreateProcessW from passing on anything else.
class StandardHandles {
 public:
  StandardHandles() {
    const DWORD ids[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (int i = 0; i < 3; ++i) {
      const HANDLE ours = GetStdHandle(ids[i]);
      HANDLE copy = nullptr;
      if (ours != nullptr && ours != INVALID_HANDLE_VALUE &&
          DuplicateHandle(GetCurrentProcess(), ours, GetCurrentProcess(), &copy, 0, TRUE,
                          DUPLICATE_SAME_ACCESS)) {
        copies_[i].handle = copy;
        list_.push_back(copy);
      }
    }
  }
  HANDLE get(int i) const { return copies_[i].handle; }
  std::vector<HANDLE>& list() { return list_; }

 private:
  OwnedHandle copies_[3];
  std::vector<HANDLE> list_;
};

class AttributeList {
 public:
  AttributeList() = default;
  AttributeList(const AttributeList&) = delete;
  AttributeList& operator=(const AttributeList&) = delete;
  ~AttributeList() {
    if (ready_) DeleteProcThreadAttributeList(get());
  }
  // Holds one attribute: the handle list, which must outlive the list.
  bool init(std::vector<HANDLE>& handles) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    if (!InitializeProcThreadAttributeList(get(), 1, 0, &size)) return false;
    ready_ = true;
    return UpdateProcThreadAttribute(get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                     handles.size() * sizeof(HANDLE), nullptr, nullptr);
  }
  LPPROC_THREAD_ATTRIBUTE_LIST get() {
    return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
  }

 private:
  std::vector<unsigned char> storage_;
  bool ready_ = false;
};

}  // namespace

struct Process::Impl {
  OwnedHandle process;
  OwnedHandle thread;  // the main thread's, kept as long as the process's
  DWORD id = 0;
  std::optional<int> status;

  Expected<std::optional<int>, IoError> reap(DWORD timeout) {
    if (status) return status;
    const DWORD waited = WaitForSingleObject(process.handle, timeout);
    if (waited == WAIT_TIMEOUT) return std::nullopt;
    if (waited != WAIT_OBJECT_0) return std::unexpected(last_os_error());
    DWORD code = 0;
    if (!GetExitCodeProcess(process.handle, &code)) return std::unexpected(last_os_error());
    // Exception codes such as 0xC0000005 read as negative numbers.
    status = static_cast<int>(code);
    return status;
  }
};

Process::Process(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Process::Process(Process&& other) noexcept = default;
Process& Process::operator=(Process&& other) noexcept = default;
// Closing the handles leaves the child running.
Process::~Process() = default;

int Process::id() const { return impl_ ? static_cast<int>(impl_->id) : -1; }

Expected<std::optional<int>, IoError> Process::poll() {
  if (!impl_) return std::unexpected(io_error(std::make_error_code(std::errc::no_child_process)));
  return impl_->reap(0);
}

Expected<int, IoError> Process::wait() {
  if (!impl_) return std::unexpected(io_error(std::make_error_code(std::errc::no_child_process)));
  auto status = impl_->reap(INFINITE);
  if (!status) return std::unexpected(std::move(status.error()));
  return status->value_or(-1);
}

Expected<Process, IoError> spawn(const SpawnOptions& options) {
  std::filesystem::path program = options.program;
  if (!program.has_parent_path()) {
    auto found = find_on_path(program);
    if (!found) {
      return std::unexpected(io_error(system_error_code(ERROR_FILE_NOT_FOUND), program));
    }
    program = std::move(*found);
  }
  // A relative path means relative to our folder, not to the child's new one.
  std::error_code ec;
  program = std::filesystem::absolute(program, ec);
  if (ec) return std::unexpected(io_error(ec, options.program));
  program.make_preferred();

  std::wstring line = command_line_for(program, options.arguments);
  std::wstring environment = environment_block(inherited_environment(), options.environment);
  const std::wstring directory =
      options.working_directory ? options.working_directory->native() : std::wstring();

  StandardHandles standard;
  AttributeList attributes;
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  const bool inherit = !standard.list().empty();
  if (inherit) {
    if (!attributes.init(standard.list())) return std::unexpected(last_os_error(program));
    startup.lpAttributeList = attributes.get();
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = standard.get(0);
    startup.StartupInfo.hStdOutput = standard.get(1);
    startup.StartupInfo.hStdError = standard.get(2);
  }
  PROCESS_INFORMATION started{};
  const DWORD flags = CREATE_UNICODE_ENVIRONMENT | (inherit ? EXTENDED_STARTUPINFO_PRESENT : 0);
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, inherit ? TRUE : FALSE, flags,
                      environment.data(), directory.empty() ? nullptr : directory.c_str(),
                      &startup.StartupInfo, &started)) {
    // Name the folder when it is the folder that is missing.
    if (options.working_directory && GetLastError() == ERROR_DIRECTORY) {
      return std::unexpected(last_os_error(*options.working_directory));
    }
    return std::unexpected(last_os_error(options.program));
  }
  auto impl = std::make_unique<Process::Impl>();
  impl->process.handle = started.hProcess;
  impl->thread.handle = started.hThread;
  impl->id = started.dwProcessId;
  return Process(std::move(impl));
}

Expected<std::filesystem::path, IoError> current_exe() {
  // The length is not bounded by MAX_PATH; a full buffer means the name was cut.
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return std::unexpected(last_os_error());
    if (length < name.size()) {
      name.resize(length);
      return std::filesystem::path(name);
    }
    name.resize(name.size() * 2);
  }
}

std::vector<std::string> command_line() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr) return {};
  std::vector<std::string> result;
  for (int i = 0; i < count; ++i) result.push_back(utf8_from_wide(arguments[i]));
  LocalFree(arguments);
  return result;
}

void exit_process(int code) {
  std::fflush(nullptr);
  // Unlike ExitProcess this neither waits for other threads to stop nor runs the libraries'
  // detach handlers, which could block on a lock a worker thread holds.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  std::_Exit(code);
}

}  // namespace qv::platform
