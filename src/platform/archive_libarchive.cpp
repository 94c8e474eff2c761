#include "platform/archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <utility>

namespace qv::platform {
namespace {

// Big reads keep the decompressor and the disk writer busy on multi-gigabyte game archives.
constexpr std::size_t kBlockSize = 1 << 20;

// Paths are absolute (see unpack), so libarchive's absolute-path check cannot be used; entries
// are checked for that before the target is put in front of them. Modes are kept as packed so
// the game's executables run; owners are not (and with them set-id bits of foreign owners).
constexpr int kExtractFlags =
    ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS;

struct ReadFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteFree {
  void operator()(archive* a) const { archive_write_free(a); }
};
using Reader = std::unique_ptr<archive, ReadFree>;
using Writer = std::unique_ptr<archive, WriteFree>;

ArchiveError make_error(std::string text, int code, const std::string& entry = {}) {
  std::string detail =
      "ArchiveError { code: " + std::to_string(code) + ", message: \"" + text + "\"";
  if (!entry.empty()) detail += ", entry: \"" + entry + "\"";
  detail += " }";
  return ArchiveError{{std::move(text), std::move(detail)}};
}

ArchiveError library_error(archive* a, const std::string& entry = {}) {
  const char* text = archive_error_string(a);
  return make_error(text != nullptr ? text : "unknown archive error", archive_errno(a), entry);
}

Reader open_reader(ArchiveFormat format) {
  Reader reader(archive_read_new());
  if (format == ArchiveFormat::TarGzip) {
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
  } else {
    archive_read_support_format_zip(reader.get());
  }
  return reader;
}

// Puts `target` in front of the entry's name (and of a hard link's target), refusing absolute
// names. Symbolic link targets stay as they are: they are read relative to the link.
Expected<void, ArchiveError> place_under(archive_entry* entry, const std::string& target) {
  const char* name = archive_entry_pathname(entry);
  if (name == nullptr) return std::unexpected(make_error("Pathname cannot be converted", 0));
  if (name[0] == '/') return std::unexpected(make_error("Path is absolute", 0, name));
  const std::string full = target + "/" + name;
  archive_entry_copy_pathname(entry, full.c_str());
  if (const char* link = archive_entry_hardlink(entry); link != nullptr) {
    if (link[0] == '/') return std::unexpected(make_error("Link target is absolute", 0, link));
    const std::string full_link = target + "/" + link;
    archive_entry_copy_hardlink(entry, full_link.c_str());
  }
  return {};
}

Expected<void, ArchiveError> copy_data(archive* reader, archive* writer, const std::string& name) {
  const void* block = nullptr;
  std::size_t size = 0;
  la_int64_t offset = 0;
  for (;;) {
    const int status = archive_read_data_block(reader, &block, &size, &offset);
    if (status == ARCHIVE_EOF) return {};
    if (status < ARCHIVE_WARN) return std::unexpected(library_error(reader, name));
    if (archive_write_data_block(writer, block, size, offset) < ARCHIVE_WARN) {
      return std::unexpected(library_error(writer, name));
    }
  }
}

Expected<void, ArchiveError> extract_entry(archive* reader, archive* writer, archive_entry* entry,
                                           const std::string& target) {
  const std::string name = archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "";
  if (auto placed = place_under(entry, target); !placed) return placed;
  if (archive_write_header(writer, entry) < ARCHIVE_WARN) {
    return std::unexpected(library_error(writer, name));
  }
  if (auto copied = copy_data(reader, writer, name); !copied) return copied;
  if (archive_write_finish_entry(writer) < ARCHIVE_WARN) {
    return std::unexpected(library_error(writer, name));
  }
  return {};
}

// Without this a plain tar named ".gz" would be read, since libarchive falls back to no filter.
Expected<void, ArchiveError> check_compression(archive* reader, ArchiveFormat format) {
  if (format != ArchiveFormat::TarGzip || archive_filter_code(reader, 0) == ARCHIVE_FILTER_GZIP) {
    return {};
  }
  return std::unexpected(make_error("the archive is not compressed with gzip", 0));
}

// The writer resolves names against the working directory, which a multi-threaded program cannot
// change; so the target is made absolute and free of links, and each entry is placed under it.
Expected<std::string, ArchiveError> prepare_target(const std::filesystem::path& target) {
  std::error_code ec;
  std::filesystem::create_directories(target, ec);
  if (!ec) {
    auto canonical = std::filesystem::canonical(target, ec);
    if (!ec) return canonical.string();
  }
  const IoError io = io_error(ec, target);
  return std::unexpected(ArchiveError{{io.message, io.detail}});
}

}  // namespace

Expected<ArchiveFile, IoError> ArchiveFile::open(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno_error(errno, path));
  return ArchiveFile(fd, path);
}

ArchiveFile::ArchiveFile(ArchiveFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

ArchiveFile& ArchiveFile::operator=(ArchiveFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

ArchiveFile::~ArchiveFile() {
  if (fd_ >= 0) ::close(fd_);
}

Expected<void, ArchiveError> ArchiveFile::unpack(ArchiveFormat format,
                                                 const std::filesystem::path& target) {
  auto base = prepare_target(target);
  if (!base) return std::unexpected(std::move(base.error()));
  if (::lseek(fd_, 0, SEEK_SET) < 0) {
    const IoError io = errno_error(errno, path_);
    return std::unexpected(ArchiveError{{io.message, io.detail}});
  }
  Reader reader = open_reader(format);
  if (archive_read_open_fd(reader.get(), fd_, kBlockSize) != ARCHIVE_OK) {
    return std::unexpected(library_error(reader.get()));
  }
  if (auto checked = check_compression(reader.get(), format); !checked) return checked;
  Writer writer(archive_write_disk_new());
  archive_write_disk_set_options(writer.get(), kExtractFlags);
  for (;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    if (status < ARCHIVE_WARN) return std::unexpected(library_error(reader.get()));
    if (auto done = extract_entry(reader.get(), writer.get(), entry, *base); !done) return done;
  }
  // Closing applies deferred directory permissions, which can still fail.
  if (archive_write_close(writer.get()) != ARCHIVE_OK) {
    return std::unexpected(library_error(writer.get()));
  }
  return {};
}

}  // namespace qv::platform
