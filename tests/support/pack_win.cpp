/*
 * Windows pack writes archives through libarchive: zip, or restricted pax tar with gzip added
 * unless the name ends in ".tar", opened by its wide file name. Each entry name is stored as
 * UTF-8, and add walks folders recursively, so naming a folder brings its whole tree. The first
 * failure stops all further writing, and the single test failure carries libarchive's error
 * string.
 */
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/file_system.h"
#include "support/pack.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// Goes through u8string, so names are read as UTF-8 and do not depend on the ANSI code page.
fs::path from_utf8(const std::string& name) {
  return fs::path(std::u8string(name.begin(), name.end()));
}

// The reverse of from_utf8, for names stored in the archive.
std::string utf8(const fs::path& name) {
  const std::u8string text = name.u8string();
  return std::string(text.begin(), text.end());
}

using Writer = std::unique_ptr<struct archive, decltype(&archive_write_free)>;
using Entry = std::unique_ptr<struct archive_entry, decltype(&archive_entry_free)>;

// Writes `name` (as stored, with "/") from `path`, and a folder's contents after it in name order,
// as tar and zipfile list them.
bool add(struct archive* writer, const fs::path& path, const std::string& name) {
  Entry entry(archive_entry_new(), archive_entry_free);
  const bool folder = platform::entry_kind(path) == platform::EntryKind::Directory;
  std::string data;
  if (!folder) {
    // A file is read whole before its header is written, so its size is known; a file that cannot
    // be read gives an empty body.
    std::ifstream in(path, std::ios::binary);
    data.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Folders are stored with a trailing "/", e.g. "data/".
  archive_entry_set_pathname_utf8(entry.get(), (folder ? name + "/" : name).c_str());
  archive_entry_set_filetype(entry.get(), folder ? AE_IFDIR : AE_IFREG);
  archive_entry_set_perm(entry.get(), folder ? 0755 : 0644);
  archive_entry_set_size(entry.get(), folder ? 0 : la_int64_t(data.size()));
  if (archive_write_header(writer, entry.get()) != ARCHIVE_OK) return false;
  // An empty file gets a header only.
  if (!data.empty() && archive_write_data(writer, data.data(), data.size()) < 0) return false;
  if (!folder) return true;
  // The platform's listing, which also reads folders deeper than 260 characters.
  std::vector<fs::path> children = platform::list_directory(path).value_or(std::vector<fs::path>{});
  // Sorting the full paths of one folder's children puts them in file name order.
  std::sort(children.begin(), children.end());
  for (const auto& child : children) {
    if (!add(writer, child, name + "/" + utf8(child.filename()))) return false;
  }
  return true;
}

}  // namespace

void pack(const fs::path& source, const fs::path& archive,
          const std::vector<std::string>& entries) {
  fs::create_directories(source);
  Writer writer(archive_write_new(), archive_write_free);
  if (archive.extension() == ".zip") {
    archive_write_set_format_zip(writer.get());
  } else {
    archive_write_set_format_pax_restricted(writer.get());
    if (archive.extension() != ".tar") archive_write_add_filter_gzip(writer.get());
  }
  bool ok = archive_write_open_filename_w(writer.get(), archive.c_str()) == ARCHIVE_OK;
  for (const auto& name : entries) {
    // After the first failure the remaining entries are skipped, so the error string still
    // describes that failure.
    if (ok) ok = add(writer.get(), source / from_utf8(name), name);
  }
  // Closing finishes the archive, and its failure counts as well.
  if (ok) ok = archive_write_close(writer.get()) == ARCHIVE_OK;
  EXPECT_TRUE(ok) << "packing " << archive.string() << ": "
                  << (archive_error_string(writer.get()) ? archive_error_string(writer.get())
                                                         : "no message");
}

}  // namespace qv::test
