/*
 * Feeds a VerifiedWriter the pieces of a download and checks, case by case, which bytes reach the
 * file, what the progress callback hears, and whether the writer refuses during write() or leaves
 * the verdict to finish(). The writer wraps an open file and a release's size and SHA-256 digest.
 * write() may refuse on the spot; otherwise finish() decides, and either refusal reads "the
 * download is corrupt". Each case runs in its own temporary directory, and the file is closed
 * before it is read back.
 */
#include "gate/verified_writer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "gate/download.h"
#include "platform/crypto.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

// The SHA-256 of the bytes in hex, as given to the release in the accepting cases.
std::string digest_of(const std::string& bytes) {
  std::string hex;
  hex_lower(platform::sha256(std::as_bytes(std::span(bytes.data(), bytes.size()))), hex);
  return hex;
}

// Casting to unsigned char first keeps std::toupper defined for bytes above 127.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(VerifiedWriter, WritesUpToTheSizeAndAcceptsOnlyTheRelease) {
  const std::string abc = "abcdefgh";
  const std::string right = digest_of(abc);
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::uint64_t size;
    std::string sha256;
    std::string expected_file;
    std::vector<std::uint64_t> expected_progress;
    bool refused_while_writing;  // else the verdict comes from finish()
    bool accepted;
  };
  // Progress lists running totals, so "abc" then "defgh" report 3 then 8. A piece that would pass
  // the size is refused whole: in the crossing case 3 + 6 = 9 > 8, so the file stays "abc" and
  // progress stays {3}.
  const Case cases[] = {
      {"whole", {"abc", "defgh"}, 8, right, abc, {3, 8}, false, true},
      {"empty release", {}, 0, digest_of(""), "", {}, false, true},
      {"one byte too many", {"abc", "defgh", "i"}, 8, right, abc, {3, 8}, true, false},
      {"a piece that crosses the size", {"abc", "defghi"}, 8, right, "abc", {3}, true, false},
      {"any byte for an empty release", {"a"}, 0, digest_of(""), "", {}, true, false},
      {"short", {"abc", "defg"}, 8, right, "abcdefg", {3, 7}, false, false},
      {"other bytes", {"abcdefgX"}, 8, right, "abcdefgX", {8}, false, false},
      {"digest in upper case", {"abcdefgh"}, 8, upper(right), abc, {8}, false, false},
      {"digest with a blank", {"abcdefgh"}, 8, right + " ", abc, {8}, false, false},
      // Equal means equal: the digest less its last digit, or none at all, is no match.
      {"digest cut short", {"abcdefgh"}, 8, right.substr(0, 63), abc, {8}, false, false},
      {"empty digest", {"abcdefgh"}, 8, "", abc, {8}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    auto file = platform::File::create(dir / "archive");
    ASSERT_TRUE(file) << file.error().message;
    std::vector<std::uint64_t> progress;
    const ProgressCallback record = [&](std::uint64_t n) { progress.push_back(n); };
    VerifiedWriter writer(*file, Release{"1.0", "archive", c.size, c.sha256}, record);

    ErrorPtr refused;
    for (const std::string& piece : c.pieces) {
      refused = writer.write(std::as_bytes(std::span(piece.data(), piece.size())));
      // No piece is offered after a refusal, and finish() is reached only when every piece was
      // taken.
      if (refused) break;
    }
    ASSERT_EQ(refused != nullptr, c.refused_while_writing);
    if (refused) {
      EXPECT_EQ(refused->display(), "the download is corrupt");
    } else {
      Result<void> verdict = writer.finish();
      ASSERT_EQ(verdict.has_value(), c.accepted);
      if (!verdict) {
        EXPECT_EQ(verdict.error()->display(), "the download is corrupt");
      }
    }
    // Closing before the read-back means the comparison sees what the writer put in the file.
    ASSERT_TRUE(file->close());
    EXPECT_EQ(test::read_text(dir / "archive"), c.expected_file);
    EXPECT_EQ(progress, c.expected_progress);
    // written() counts only the bytes that reached the file, never those of a refused piece.
    EXPECT_EQ(writer.written(), c.expected_file.size());
  }
}

}  // namespace
}  // namespace qv
