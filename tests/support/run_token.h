#pragma once
// Landing names of a run's own for hostile archives whose escaping entry would land outside the
// test's folder (a drive's root, /tmp). A committed archive spells the varying part of such a name
// as RUN_MARK; each run writes a copy with its own token there, so a file that an earlier, broken
// run left behind can never be taken for one of this run.
#include <filesystem>
#include <string>
#include <string_view>

namespace qv::test {

// What a committed hostile archive holds in place of the run's own part of a landing name.
inline constexpr std::string_view RUN_MARK = "XXXXXXXXXXXX";

// As many lowercase hexadecimal digits as RUN_MARK has letters, drawn once per test program.
const std::string& run_token();

// `text` with every RUN_MARK replaced by run_token(). Pure after the first call.
[[nodiscard]] std::string for_this_run(std::string text);

// Copies the committed zip or .tar.gz `fixture` to `copy` with every RUN_MARK among its names
// replaced by run_token(): the fixture's own bytes but for those letters (and, for a tar, the
// checksums of the headers that changed, in a gzip stream made anew). Adds a test failure when
// the fixture holds no RUN_MARK or cannot be read or written.
void copy_for_this_run(const std::filesystem::path& fixture, const std::filesystem::path& copy);

}  // namespace qv::test
