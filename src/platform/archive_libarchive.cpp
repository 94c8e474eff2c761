#include "platform/archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "platform/archive_entry_path.h"
#include "platform/file_system.h"
#include "platform/os_string.h"
#include "platform/read_descriptor.h"
#include "platform/safe_name.h"

namespace qv::platform {
namespace {

// Big reads keep the decompressor and the disk writer busy on multi-gigabyte game archives.
constexpr std::size_t kBlockSize = 1 << 20;

// Paths are absolute (see unpack), so libarchive's absolute-path check cannot be used; entries
// are checked for that before the target is put in front of them. Modes are kept as packed so
// the game's executables run; owners are not (and with them set-id bits of foreign owners).
constexpr int kExtractFlags =
    ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS;

// Only ARCHIVE_OK lets an unpack go on. libarchive answers ARCHIVE_WARN for what leaves a file
// other than the archive declares it: its disk writers when write() fails ("Write failed"), when
// more data comes than the entry's size, or when a mode cannot be set; its zip reader for a bad
// CRC or an entry of the wrong size; and its tar reader answers ARCHIVE_RETRY for a damaged
// header. The warnings that concern only what is not restored here (owners, times, ACLs, file
// flags) are not given with these options, so no warning is one to let pass.

struct ReadFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteFree {
  void operator()(archive* a) const { archive_write_free(a); }
};
using Reader = std::unique_ptr<archive, ReadFree>;
using Writer = std::unique_ptr<archive, WriteFree>;

// `reason`, followed by the entry it concerns where there is one: the archive's maker, or the
// player with a full disk, learns which file is at fault.
ArchiveError make_error(const std::string& reason, int code, const std::string& entry = {}) {
  std::string text = reason;
  std::string detail = "ArchiveError { code: " + std::to_string(code) + ", message: \"" + reason;
  if (!entry.empty()) {
    text += ": " + entry;
    detail += "\", entry: \"" + entry;
  }
  detail += "\" }";
  return ArchiveError{{std::move(text), std::move(detail)}};
}

ArchiveError library_error(archive* a, const std::string& entry = {}) {
  const char* text = archive_error_string(a);
  std::string reason = text != nullptr ? text : "unknown archive error";
  // Some of its texts end in a line break.
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
  return make_error(reason, archive_errno(a), entry);
}

// A write of an entry's data that failed: the system's reason, which the disk writers keep as the
// failed call's errno (a full disk reads "No space left on device"), else the library's.
ArchiveError write_error(archive* writer, const std::string& entry) {
  const int code = archive_errno(writer);
  if (code <= 0) return library_error(writer, entry);
  return make_error(std::generic_category().message(code), code, entry);
}

// The entry's name as the archive gives it, for the player; empty when it has none.
std::string shown_name(archive_entry* entry) {
  const auto path = entry_name(entry);
  return path ? os_from_path(*path) : "";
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

// The sign Windows' writer takes for a link is its target; the type is what Linux's takes.
bool is_symbolic_link(archive_entry* entry) {
  return archive_entry_filetype(entry) == AE_IFLNK || archive_entry_symlink_w(entry) != nullptr;
}

// Puts `target` in front of the entry's name (and of a hard link's target), refusing names that
// could lead outside it on either system: libarchive's Windows writer lets absolute names and
// drive letters through. Symbolic link targets stay as they are: they are read relative to the
// link, and where links are unpacked at all, nothing is written through one.
Expected<void, ArchiveError> place_under(archive_entry* entry,
                                         const std::filesystem::path& target) {
  const auto name = entry_name(entry);
  if (!name) return std::unexpected(make_error("Pathname cannot be converted", 0));
  const std::string shown = os_from_path(*name);
  if (const NameVerdict verdict = judge_relative_name(shown); verdict != NameVerdict::Safe) {
    return std::unexpected(make_error(verdict_text(verdict), 0, shown));
  }
  if (!unpacks_symbolic_links() && is_symbolic_link(entry)) {
    return std::unexpected(make_error("Symbolic links are not unpacked on Windows", 0, shown));
  }
  // Windows' long-name form ("\\?\C:\...") takes no "/" as a separator.
  set_entry_name(entry, (target / *name).make_preferred());
  if (const auto link = entry_hardlink(entry)) {
    const std::string shown_link = os_from_path(*link);
    const NameVerdict verdict = judge_relative_name(shown_link);
    if (verdict == NameVerdict::Absolute) {
      return std::unexpected(make_error("Link target is absolute", 0, shown_link));
    }
    if (verdict != NameVerdict::Safe) {
      return std::unexpected(make_error(verdict_text(verdict), 0, shown_link));
    }
    set_entry_hardlink(entry, (target / *link).make_preferred());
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
    if (status != ARCHIVE_OK) return std::unexpected(library_error(reader, name));
    if (archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK) {
      return std::unexpected(write_error(writer, name));
    }
  }
}

Expected<void, ArchiveError> extract_entry(archive* reader, archive* writer, archive_entry* entry,
                                           const std::filesystem::path& target) {
  const std::string name = shown_name(entry);
  if (auto placed = place_under(entry, target); !placed) return placed;
  if (archive_write_header(writer, entry) != ARCHIVE_OK) {
    return std::unexpected(library_error(writer, name));
  }
  if (auto copied = copy_data(reader, writer, name); !copied) return copied;
  if (archive_write_finish_entry(writer) != ARCHIVE_OK) {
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
// change; so the target is made full (on Linux free of links, which the writer refuses to write
// through), and each entry is placed under it.
Expected<std::filesystem::path, ArchiveError> prepare_target(const std::filesystem::path& target) {
  const auto as_archive_error = [](const IoError& io) {
    return std::unexpected(ArchiveError{{io.message, io.detail}});
  };
  if (auto made = platform::create_directories(target); !made)
    return as_archive_error(made.error());
  auto resolved = platform::full_path(target);
  if (!resolved) return as_archive_error(resolved.error());
  return std::move(*resolved);
}

}  // namespace

struct ArchiveFile::Impl {
  int fd = -1;
  std::filesystem::path path;
  ~Impl() { close_descriptor(fd); }
};

Expected<ArchiveFile, IoError> ArchiveFile::open(const std::filesystem::path& path) {
  auto fd = open_read_descriptor(path);
  if (!fd) return std::unexpected(std::move(fd.error()));
  return ArchiveFile(std::make_unique<Impl>(*fd, path));
}

ArchiveFile::ArchiveFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ArchiveFile::ArchiveFile(ArchiveFile&& other) noexcept = default;
ArchiveFile& ArchiveFile::operator=(ArchiveFile&& other) noexcept = default;
ArchiveFile::~ArchiveFile() = default;

Expected<void, ArchiveError> ArchiveFile::unpack(ArchiveFormat format,
                                                 const std::filesystem::path& target) {
  if (!impl_) return std::unexpected(make_error("the archive file is not open", 0));
  auto base = prepare_target(target);
  if (!base) return std::unexpected(std::move(base.error()));
  if (auto rewound = rewind_descriptor(impl_->fd, impl_->path); !rewound) {
    return std::unexpected(ArchiveError{{rewound.error().message, rewound.error().detail}});
  }
  const Utf8Names utf8_names;
  Reader reader = open_reader(format);
  if (archive_read_open_fd(reader.get(), impl_->fd, kBlockSize) != ARCHIVE_OK) {
    return std::unexpected(library_error(reader.get()));
  }
  if (auto checked = check_compression(reader.get(), format); !checked) return checked;
  Writer writer(archive_write_disk_new());
  archive_write_disk_set_options(writer.get(), kExtractFlags);
  for (;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    // A warning comes with the entry it read; a damaged header has none.
    if (status != ARCHIVE_OK) {
      return std::unexpected(
          library_error(reader.get(), status == ARCHIVE_WARN ? shown_name(entry) : ""));
    }
    if (auto done = extract_entry(reader.get(), writer.get(), entry, *base); !done) return done;
  }
  // Closing sets the folders' deferred modes, but the disk writers drop how that went: the answer
  // is that of finishing an entry still open, and each was finished above. Still, no answer but
  // ARCHIVE_OK is taken for one.
  if (archive_write_close(writer.get()) != ARCHIVE_OK) {
    return std::unexpected(library_error(writer.get()));
  }
  return {};
}

}  // namespace qv::platform
