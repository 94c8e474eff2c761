#pragma once
// Plain files: a write-only handle that writes straight to the file (no buffer of its own), and
// whole-file reads and writes. All of these do I/O on the calling thread.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace qv::platform {

class File {
 public:
  // Creates `path` or truncates it, and opens it for writing. `mode` gives the permission bits
  // of a new file; an existing file keeps its own unless `enforce_mode` is set (secrets). On
  // Windows `mode` has no bits to give; `enforce_mode` there gives the file an access list that
  // lets only the current user in, inheriting nothing from its folder.
  [[nodiscard]] static Expected<File, IoError> create(const std::filesystem::path& path,
                                                      unsigned mode = 0644,
                                                      bool enforce_mode = false);
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // Appends every byte, retrying short writes.
  [[nodiscard]] Expected<void, IoError> write_all(std::span<const std::byte> bytes);
  [[nodiscard]] Expected<void, IoError> write_all(std::string_view text);
  // Closes the handle; reports the error that closing found (deferred write errors).
  [[nodiscard]] Expected<void, IoError> close();
  // Whether the handle is still open (not closed, not moved from). No I/O.
  bool is_open() const;

 private:
  struct Impl;  // the OS's own handle, kept by each OS's sibling file
  explicit File(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Reads the whole file as bytes.
[[nodiscard]] Expected<std::string, IoError> read_file(const std::filesystem::path& path);
// Creates or truncates `path`, writes every byte and closes it.
[[nodiscard]] Expected<void, IoError> write_file(const std::filesystem::path& path,
                                                 std::string_view bytes, unsigned mode = 0644,
                                                 bool enforce_mode = false);

}  // namespace qv::platform
