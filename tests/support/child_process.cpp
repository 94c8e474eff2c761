/*
 * Runs a program to its end with both output streams sent to files in a temporary folder, then
 * reads them back as text.
 */
#include "support/child_process.h"

#include "support/temp_dir.h"

namespace qv::test {

RunResult run_program(ChildOptions options, std::chrono::milliseconds timeout) {
  TempDir dir;
  options.stdout_file = dir / "stdout";
  options.stderr_file = dir / "stderr";
  RunResult result;
  {
    ChildProcess child(options);
    // A child still running at the time-out gives -1, and leaving the block stops its group before
    // the files are read.
    result.exit_code = child.wait(timeout).value_or(-1);
  }
  result.out = read_text(dir / "stdout");
  result.err = read_text(dir / "stderr");
  return result;
}

}  // namespace qv::test
