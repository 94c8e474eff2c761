// The launcher's entry point: run the launcher, report a start error in one line.
#include <string>

#include "core/launcher_main.h"
#include "platform/library_search.h"
#include "platform/process.h"
#include "platform/start_error.h"
#include "window/run_window.h"

// The process ends through exit_process, not by returning: detached workers may still be inside a
// transfer or a digest, and static destructors and exit handlers (OpenSSL's among them) must not
// run under them.
//
// Windows enters a program linked with -municode at the wide entry point. Neither entry takes the
// arguments: the launcher reads them through the platform layer, as OS strings. Nothing that runs
// before the entry loads a library by name, so limiting the search here comes first.
#ifdef _WIN32
int wmain() {
#else
int main() {
#endif
  qv::platform::load_libraries_from_system_folder_only();
  qv::Result<void> outcome = qv::launcher_main(qv::run_window);
  if (outcome) qv::platform::exit_process(0);
  qv::platform::report_start_error("Error: " + outcome.error()->debug());
  qv::platform::exit_process(1);
}
