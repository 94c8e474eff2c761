#include "demo_archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <memory>
#include <system_error>

#include "platform/crypto.h"

namespace qv::assets::data {
extern const unsigned char demo_game_script[];
extern const std::size_t demo_game_script_size;
}  // namespace qv::assets::data

namespace qv::devgate {
namespace {

using ArchivePtr = std::unique_ptr<archive, decltype(&archive_write_free)>;
using EntryPtr = std::unique_ptr<archive_entry, decltype(&archive_entry_free)>;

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
  return size == 0 || archive_write_data(out, data, size) == static_cast<la_ssize_t>(size);
}

// Random bytes, so that gzip cannot shrink them and the archive really is that much bigger.
bool add_padding(archive* out, std::uint64_t size) {
  if (size == 0) return true;
  if (!add_header(out, "quarnvale-demo/padding.bin", AE_IFREG, size)) return false;
  std::array<unsigned char, 64 * 1024> block;
  for (std::uint64_t left = size; left > 0;) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
    platform::random_bytes(std::span(block.data(), n));
    if (archive_write_data(out, block.data(), n) != static_cast<la_ssize_t>(n)) return false;
    left -= n;
  }
  return true;
}

}  // namespace

bool write_demo_archive(const std::filesystem::path& path, std::string& error,
                        std::uint64_t padding) {
  ArchivePtr out(archive_write_new(), &archive_write_free);
  const bool ok = archive_write_add_filter_gzip(out.get()) == ARCHIVE_OK &&
                  archive_write_set_format_pax_restricted(out.get()) == ARCHIVE_OK &&
                  archive_write_open_filename(out.get(), path.c_str()) == ARCHIVE_OK &&
                  add_entry(out.get(), "quarnvale-demo/", AE_IFDIR, nullptr, 0) &&
                  add_entry(out.get(), "quarnvale-demo/quarnvale.exe", AE_IFREG,
                            assets::data::demo_game_script, assets::data::demo_game_script_size) &&
                  add_padding(out.get(), padding) && archive_write_close(out.get()) == ARCHIVE_OK;
  if (!ok)
    error = "cannot pack the demo game into " + path.string() + ": " +
            (archive_error_string(out.get()) ? archive_error_string(out.get()) : "unknown");
  return ok;
}

std::filesystem::path padded_demo_archive(const std::filesystem::path& demo, std::uint64_t padding,
                                          std::string& error) {
  if (padding == 0) return demo;
  const auto dir = demo.parent_path() / ("padded-" + std::to_string(padding));
  const auto path = dir / demo.filename();
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return path;
  // Packed under another name and renamed, so a download never meets half an archive.
  const auto partial = dir / (demo.filename().string() + ".partial");
  std::filesystem::create_directories(dir, ec);
  if (ec || !write_demo_archive(partial, error, padding)) {
    if (ec) error = "cannot make " + dir.string() + ": " + ec.message();
    return {};
  }
  std::filesystem::rename(partial, path, ec);
  if (ec) error = "cannot rename " + partial.string() + ": " + ec.message();
  return ec ? std::filesystem::path() : path;
}

}  // namespace qv::devgate
