#pragma once
// Errors that the platform layer hands back: a component's own words, never rephrased above.
// Each component has its own type, so a caller can tell them apart without reading texts.
#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

namespace qv::platform {

struct Error {
  std::string message;  // the component's own text, shown to the player
  std::string detail;   // its debug form, written when the start fails
};

struct IoError : Error {};       // the operating system: files, processes, threads, sockets
struct HttpError : Error {};     // the HTTPS client (transport failures, body reads)
struct JsonError : Error {};     // the JSON reader; message already starts with "json: "
struct ArchiveError : Error {};  // the archive readers
struct UriError : Error {};      // the URI parser
struct ServerError : Error {};   // the loopback HTTP server
struct ImageError : Error {};    // the image decoders
struct ShellError : Error {};    // the GUI shell: window, event loop, graphics

template <class T, class E = Error>
using Expected = std::expected<T, E>;

// An operating-system error in the form every layer shows it. `path`, when given, is named in
// the message so the player can see which file is at fault. Does no I/O.
IoError io_error(std::error_code code, const std::filesystem::path& path = {});
// The same for an operation on two paths, a rename: both are named, `from` first.
IoError io_error(std::error_code code, const std::filesystem::path& from,
                 const std::filesystem::path& to);
// The same from errno.
IoError errno_error(int err, const std::filesystem::path& path = {});
// A code of the system's own (a Win32 error code on Windows, an errno value elsewhere) in the
// form io_error takes, so that its message is the system's. Pure.
inline std::error_code system_error_code(unsigned long code) {
  return std::error_code(static_cast<int>(code), std::system_category());
}
// The calling thread's last system error (GetLastError on Windows, errno elsewhere), as above.
IoError last_os_error(const std::filesystem::path& path = {});
// The system's own text for an error code of std::system_category (on Windows a Win32 code,
// which the standard library of mingw describes poorly). Does no I/O.
std::string system_message(int code);

}  // namespace qv::platform
