#pragma once
// `quarnvale-bench rss COMMAND...`: the peak resident memory of a command, for bench/run.sh.
#include <vector>

// Runs `command` (argv, without the closing null) to its end and prints its peak resident memory
// in KiB on standard output; 0 on success, 1 when it could not run or failed.
int peak_rss(std::vector<char*> command);
