/*
 * Builds the gzip-compressed tar archives of the demo game that the devgate serves.
 * write_demo_archive packs a directory entry and the game executable, taken either from a given
 * file or from a built-in script. padded_demo_archive copies an existing archive's entries into a
 * sibling "padded-N" directory and appends N random bytes. A finished padded archive is reused
 * rather than packed again. Both go through open_writer and the header helpers, and both report
 * failure through the error string plus a false or empty result.
 */
#include "demo_archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

#include "platform/crypto.h"

namespace qv::assets::data {
// The built-in script, which read_game uses when no game file is given.
extern const unsigned char demo_game_script[];
extern const std::size_t demo_game_script_size;
}  // namespace qv::assets::data

namespace qv::devgate {
namespace {

using ArchivePtr = std::unique_ptr<archive, decltype(&archive_write_free)>;
using ReaderPtr = std::unique_ptr<archive, decltype(&archive_read_free)>;
using EntryPtr = std::unique_ptr<archive_entry, decltype(&archive_entry_free)>;

// Every entry gets mode 0755 and the current time, so two packings made at different times differ
// in their bytes.
bool add_header(archive* out, const char* name, mode_t type, std::uint64_t size) {
  EntryPtr entry(archive_entry_new(), &archive_entry_free);
  archive_entry_set_pathname(entry.get(), name);
  archive_entry_set_filetype(entry.get(), type);
  archive_entry_set_perm(entry.get(), 0755);
  archive_entry_set_size(entry.get(), static_cast<la_int64_t>(size));
  archive_entry_set_mtime(entry.get(), std::time(nullptr), 0);
  return archive_write_header(out, entry.get()) == ARCHIVE_OK;
}

bool add_entry(archive* out, const char* name, mode_t type, const unsigned char* data,
               std::size_t size) {
  if (!add_header(out, name, type, size)) return false;
  // An entry of size zero, such as the directory, gets a header and no data call.
  return size == 0 || archive_write_data(out, data, size) == static_cast<la_ssize_t>(size);
}

// Random bytes, so that gzip cannot shrink them and the archive really is that much bigger.
bool add_padding(archive* out, std::uint64_t size) {
  // The header promises the full size up front, so the loop below must write exactly that many
  // bytes.
  if (!add_header(out, "quarnvale-demo/padding.bin", AE_IFREG, size)) return false;
  std::array<unsigned char, 64 * 1024> block;
  for (std::uint64_t left = size; left > 0;) {
    // Each pass fills and writes at most one 64 KiB block. For 100,000 bytes that is 65,536 and
    // then 34,464.
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
    platform::random_bytes(std::span(block.data(), n));
    if (archive_write_data(out, block.data(), n) != static_cast<la_ssize_t>(n)) return false;
    left -= n;
  }
  return true;
}

// Every entry of the .tar.gz `from`, written to `out` unchanged.
bool copy_entries(const std::filesystem::path& from, archive* out, std::string& error) {
  ReaderPtr in(archive_read_new(), &archive_read_free);
  archive_read_support_filter_gzip(in.get());
  archive_read_support_format_tar(in.get());
  // Only gzip-compressed tar input is accepted.
  if (archive_read_open_filename(in.get(), from.c_str(), 64 * 1024) != ARCHIVE_OK) {
    // libarchive may have no message to give, hence the fallback text.
    error = archive_error_string(in.get()) ? archive_error_string(in.get()) : "cannot read";
    return false;
  }
  archive_entry* entry = nullptr;
  int status = ARCHIVE_OK;
  while ((status = archive_read_next_header(in.get(), &entry)) == ARCHIVE_OK) {
    // The reader's entry header is written unchanged. A failed write returns without an error
    // text, and the caller then takes the text from the writer.
    if (archive_write_header(out, entry) != ARCHIVE_OK) return false;
    std::array<char, 64 * 1024> block;
    la_ssize_t n = 0;
    while ((n = archive_read_data(in.get(), block.data(), block.size())) > 0) {
      if (archive_write_data(out, block.data(), static_cast<std::size_t>(n)) != n) return false;
    }
    // A negative read marks the copy fatal. Only a clean end of archive counts as success
    // afterwards.
    if (n < 0) status = ARCHIVE_FATAL;
    if (status != ARCHIVE_OK) break;
  }
  if (status != ARCHIVE_EOF) {
    error = archive_error_string(in.get()) ? archive_error_string(in.get()) : "cannot read";
    return false;
  }
  return true;
}

// The game executable's bytes: the file `game`, or the built-in script when `game` is empty.
bool read_game(const std::filesystem::path& game, std::string& bytes, std::string& error) {
  if (game.empty()) {
    bytes.assign(reinterpret_cast<const char*>(assets::data::demo_game_script),
                 assets::data::demo_game_script_size);
    return true;
  }
  std::ifstream in(game, std::ios::binary);
  // A file that cannot be opened leaves bytes empty, and success is judged only by whether error
  // is empty.
  if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in || in.bad()) error = "cannot read the game " + game.string();
  return error.empty();
}

// A failure at any step yields a null pointer, which the callers test before use.
ArchivePtr open_writer(const std::filesystem::path& path) {
  ArchivePtr out(archive_write_new(), &archive_write_free);
  if (archive_write_add_filter_gzip(out.get()) != ARCHIVE_OK ||
      archive_write_set_format_pax_restricted(out.get()) != ARCHIVE_OK ||
      archive_write_open_filename(out.get(), path.c_str()) != ARCHIVE_OK) {
    return ArchivePtr(nullptr, &archive_write_free);
  }
  return out;
}

}  // namespace

bool write_demo_archive(const std::filesystem::path& path, const std::filesystem::path& game,
                        std::string& error) {
  std::string bytes;
  if (!read_game(game, bytes, error)) return false;
  ArchivePtr out = open_writer(path);
  // The steps stop at the first failure. Closing the writer finishes the gzip stream, so its
  // result counts too.
  const bool ok = out && add_entry(out.get(), "quarnvale-demo/", AE_IFDIR, nullptr, 0) &&
                  add_entry(out.get(), "quarnvale-demo/quarnvale.exe", AE_IFREG,
                            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) &&
                  archive_write_close(out.get()) == ARCHIVE_OK;
  if (!ok) {
    // When the writer was never opened there is no message to ask for, so "unknown" is used.
    const char* why =
        out && archive_error_string(out.get()) ? archive_error_string(out.get()) : "unknown";
    error = "cannot pack the demo game into " + path.string() + ": " + why;
  }
  return ok;
}

std::filesystem::path padded_demo_archive(const std::filesystem::path& demo, std::uint64_t padding,
                                          std::string& error) {
  // With no padding the original archive itself is served, and no copy is made.
  if (padding == 0) return demo;
  // For example, a demo at d/demo.tar.gz with a padding of 1000 becomes d/padded-1000/demo.tar.gz.
  const auto dir = demo.parent_path() / ("padded-" + std::to_string(padding));
  const auto path = dir / demo.filename();
  std::error_code ec;
  // An error from this check is not reported; the archive is simply packed again.
  if (std::filesystem::exists(path, ec)) return path;
  // Packed under another name and renamed, so a download never meets half an archive.
  const auto partial = dir / (demo.filename().string() + ".partial");
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    error = "cannot make " + dir.string() + ": " + ec.message();
    return {};
  }
  ArchivePtr out = open_writer(partial);
  // The padding is appended after all copied entries, so it is the last entry.
  const bool ok = out && copy_entries(demo, out.get(), error) && add_padding(out.get(), padding) &&
                  archive_write_close(out.get()) == ARCHIVE_OK;
  if (!ok) {
    // copy_entries fills in the error for read failures. Writer failures leave it empty, so the
    // writer's message is taken here.
    if (error.empty()) {
      error = out && archive_error_string(out.get()) ? archive_error_string(out.get()) : "unknown";
    }
    error = "cannot pack " + partial.string() + ": " + error;
    return {};
  }
  std::filesystem::rename(partial, path, ec);
  // On a failed rename an empty path is returned, and the partial file is left in place.
  if (ec) error = "cannot rename " + partial.string() + ": " + ec.message();
  return ec ? std::filesystem::path() : path;
}

}  // namespace qv::devgate
