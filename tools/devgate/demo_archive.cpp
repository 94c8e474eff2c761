#include "demo_archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <ctime>
#include <memory>

namespace qv::assets::data {
extern const unsigned char demo_game_script[];
extern const std::size_t demo_game_script_size;
}  // namespace qv::assets::data

namespace qv::devgate {
namespace {

using ArchivePtr = std::unique_ptr<archive, decltype(&archive_write_free)>;
using EntryPtr = std::unique_ptr<archive_entry, decltype(&archive_entry_free)>;

bool add_entry(archive* out, const char* name, mode_t type, const unsigned char* data,
               std::size_t size) {
  EntryPtr entry(archive_entry_new(), &archive_entry_free);
  archive_entry_set_pathname(entry.get(), name);
  archive_entry_set_filetype(entry.get(), type);
  archive_entry_set_perm(entry.get(), 0755);
  archive_entry_set_size(entry.get(), static_cast<la_int64_t>(size));
  archive_entry_set_mtime(entry.get(), std::time(nullptr), 0);
  if (archive_write_header(out, entry.get()) != ARCHIVE_OK) return false;
  return size == 0 ||
         archive_write_data(out, data, size) == static_cast<la_ssize_t>(size);
}

}  // namespace

bool write_demo_archive(const std::filesystem::path& path, std::string& error) {
  ArchivePtr out(archive_write_new(), &archive_write_free);
  const bool ok =
      archive_write_add_filter_gzip(out.get()) == ARCHIVE_OK &&
      archive_write_set_format_pax_restricted(out.get()) == ARCHIVE_OK &&
      archive_write_open_filename(out.get(), path.c_str()) == ARCHIVE_OK &&
      add_entry(out.get(), "quarnvale-demo/", AE_IFDIR, nullptr, 0) &&
      add_entry(out.get(), "quarnvale-demo/quarnvale.exe", AE_IFREG,
                assets::data::demo_game_script, assets::data::demo_game_script_size) &&
      archive_write_close(out.get()) == ARCHIVE_OK;
  if (!ok) error = "cannot pack the demo game into " + path.string() + ": " +
                   (archive_error_string(out.get()) ? archive_error_string(out.get()) : "unknown");
  return ok;
}

}  // namespace qv::devgate
