// The demo game as a real Windows program, published by the devgate (--game) for the launcher's
// end-to-end tests under Wine. Like the shell-script demo game it writes where it was started,
// its arguments and the data directory it was given into "demo-game.log" in that directory,
// then stays up for a while so the launcher can show "Playing".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

std::string utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

std::wstring current_directory() {
  std::wstring dir(GetCurrentDirectoryW(0, nullptr), L'\0');
  dir.resize(GetCurrentDirectoryW(static_cast<DWORD>(dir.size()), dir.data()));
  return dir;
}

// QUARNVALE_DEMO_SECONDS when it is a plain number, else 20.
DWORD seconds_to_stay() {
  const wchar_t* text = _wgetenv(L"QUARNVALE_DEMO_SECONDS");
  if (text == nullptr || *text == L'\0') return 20;
  for (const wchar_t* c = text; *c != L'\0'; ++c) {
    if (*c < L'0' || *c > L'9') return 20;
  }
  return static_cast<DWORD>(std::wcstoul(text, nullptr, 10));
}

std::string utc_now() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_s(&utc, &now);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const wchar_t* data_dir = _wgetenv(L"QUARNVALE_DATA_DIR");
  if (data_dir == nullptr || *data_dir == L'\0') {
    std::fputs("quarnvale demo: QUARNVALE_DATA_DIR is not set\n", stderr);
    return 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(data_dir, ec);
  std::string record = "pid=" + std::to_string(GetCurrentProcessId()) + "\n";
  record += "cwd=" + utf8(current_directory()) + "\n";
  record += "data_dir=" + utf8(data_dir) + "\n";
  record += "arguments=" + std::to_string(argc - 1) + "\n";
  for (int i = 1; i < argc; ++i) record += "argument=" + utf8(argv[i]) + "\n";
  record += "started=" + utc_now() + "\n";

  const std::wstring log = std::wstring(data_dir) + L"\\demo-game.log";
  std::FILE* out = _wfopen(log.c_str(), L"ab");
  if (out == nullptr) {
    std::fputs("quarnvale demo: cannot open demo-game.log\n", stderr);
    return 1;
  }
  const bool written = std::fwrite(record.data(), 1, record.size(), out) == record.size();
  if (std::fclose(out) != 0 || !written) return 1;

  Sleep(seconds_to_stay() * 1000);
  return 0;
}
