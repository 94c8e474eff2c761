#include "support/run_token.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <random>

#include "support/temp_dir.h"

namespace qv::test {
namespace {

using Reader = std::unique_ptr<struct archive, decltype(&archive_read_free)>;
using Writer = std::unique_ptr<struct archive, decltype(&archive_write_free)>;
using Entry = std::unique_ptr<struct archive_entry, decltype(&archive_entry_free)>;

constexpr std::size_t kBlock = 512;

// Replaces every RUN_MARK in `bytes`; the number replaced.
int mark(std::string& bytes) {
  int count = 0;
  for (auto at = bytes.find(RUN_MARK); at != std::string::npos;
       at = bytes.find(RUN_MARK, at + RUN_MARK.size())) {
    bytes.replace(at, RUN_MARK.size(), run_token());
    ++count;
  }
  return count;
}

// The tar inside a gzip stream; none when it cannot be read.
std::optional<std::string> gunzip(const std::string& bytes) {
  Reader reader(archive_read_new(), archive_read_free);
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_raw(reader.get());
  struct archive_entry* entry = nullptr;
  if (archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK ||
      archive_read_next_header(reader.get(), &entry) != ARCHIVE_OK) {
    return std::nullopt;
  }
  std::string out;
  char buffer[65536];
  for (la_ssize_t n; (n = archive_read_data(reader.get(), buffer, sizeof buffer)) != 0;) {
    if (n < 0) return std::nullopt;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

la_ssize_t append(struct archive*, void* out, const void* bytes, std::size_t length) {
  static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), length);
  return static_cast<la_ssize_t>(length);
}

// `bytes` in a gzip stream; none when it cannot be written.
std::optional<std::string> gzip(const std::string& bytes) {
  std::string out;
  Writer writer(archive_write_new(), archive_write_free);
  archive_write_set_format_raw(writer.get());
  archive_write_add_filter_gzip(writer.get());
  // Nothing may follow the stream: no padding to a whole block.
  archive_write_set_bytes_in_last_block(writer.get(), 1);
  if (archive_write_open(writer.get(), &out, nullptr, append, nullptr) != ARCHIVE_OK) {
    return std::nullopt;
  }
  Entry entry(archive_entry_new(), archive_entry_free);
  archive_entry_set_pathname(entry.get(), "tar");
  archive_entry_set_filetype(entry.get(), AE_IFREG);
  archive_entry_set_size(entry.get(), static_cast<la_int64_t>(bytes.size()));
  if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK ||
      archive_write_data(writer.get(), bytes.data(), bytes.size()) !=
          static_cast<la_ssize_t>(bytes.size()) ||
      archive_write_close(writer.get()) != ARCHIVE_OK) {
    return std::nullopt;
  }
  return out;
}

// A tar header's size field, in octal.
std::size_t entry_size(const std::string& tar, std::size_t header) {
  return std::stoull("0" + tar.substr(header + 124, 12), nullptr, 8);
}

// Writes the checksum of every header of `tar` that differs from `before`, as tar does: the
// bytes' sum with the field itself read as blanks, in six octal digits, a NUL and a blank.
void fix_checksums(std::string& tar, const std::string& before) {
  for (std::size_t header = 0; header + kBlock <= tar.size();) {
    const std::string block = tar.substr(header, kBlock);
    if (block == std::string(kBlock, '\0')) break;
    if (block != before.substr(header, kBlock)) {
      tar.replace(header + 148, 8, 8, ' ');
      unsigned sum = 0;
      for (std::size_t i = 0; i < kBlock; ++i) sum += static_cast<unsigned char>(tar[header + i]);
      char field[9];
      std::snprintf(field, sizeof field, "%06o", sum);
      tar.replace(header + 148, 8, std::string(field, 6) + '\0' + ' ');
    }
    header += kBlock + (entry_size(tar, header) + kBlock - 1) / kBlock * kBlock;
  }
}

}  // namespace

const std::string& run_token() {
  static const std::string token = [] {
    std::random_device seed;
    std::mt19937_64 random(seed());
    std::string digits;
    while (digits.size() < RUN_MARK.size()) digits += "0123456789abcdef"[random() % 16];
    return digits;
  }();
  return token;
}

std::string for_this_run(std::string text) {
  mark(text);
  return text;
}

void copy_for_this_run(const std::filesystem::path& fixture, const std::filesystem::path& copy) {
  const std::string bytes = read_text(fixture);
  if (fixture.extension() == ".zip") {
    // A zip's checksums cover the data alone, so its names can change in place.
    std::string marked = bytes;
    EXPECT_GT(mark(marked), 0) << fixture.string() << " holds no " << RUN_MARK;
    write_text(copy, marked);
    EXPECT_EQ(read_text(copy), marked) << copy.string();
    return;
  }
  const std::optional<std::string> tar = gunzip(bytes);
  ASSERT_TRUE(tar.has_value()) << fixture.string() << " is no gzip stream";
  std::string marked = *tar;
  EXPECT_GT(mark(marked), 0) << fixture.string() << " holds no " << RUN_MARK;
  fix_checksums(marked, *tar);
  const std::optional<std::string> packed = gzip(marked);
  ASSERT_TRUE(packed.has_value()) << "gzip for " << copy.string();
  write_text(copy, *packed);
  EXPECT_EQ(read_text(copy), *packed) << copy.string();
}

}  // namespace qv::test
