/*
 * Packs by running Python's zipfile module or tar in the source folder, so the entry names stay
 * relative, and reports a non-zero exit together with the tool's standard error.
 */
#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/pack.h"

namespace qv::test {

void pack(const std::filesystem::path& source, const std::filesystem::path& archive,
          const std::vector<std::string>& entries) {
  ChildOptions options;
  options.cwd = source;
  if (archive.extension() == ".zip") {
    options.argv = {"/usr/bin/python3", "-m", "zipfile", "-c", archive.string()};
  } else {
    options.argv = {"tar", archive.extension() == ".tar" ? "-cf" : "-czf", archive.string()};
    // With no entries, tar gets its name list from /dev/null, an empty list, instead of being
    // given no names.
    if (entries.empty()) options.argv.insert(options.argv.end(), {"-T", "/dev/null"});
  }
  options.argv.insert(options.argv.end(), entries.begin(), entries.end());
  // Created first, so the child's working folder exists even when the test made nothing in it.
  std::filesystem::create_directories(source);
  const auto result = run_program(options, std::chrono::seconds(30));
  EXPECT_EQ(result.exit_code, 0) << options.argv[0] << ": " << result.err;
}

}  // namespace qv::test
